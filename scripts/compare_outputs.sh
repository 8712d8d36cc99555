#!/usr/bin/env bash
# Records what `quarnix functions` and `quarnix decompile --at` write for every
# function of every program under tests/data/programs and tests/data/corpus,
# so that two builds can be compared byte for byte.
#
#   scripts/compare_outputs.sh record QUARNIX_BINARY OUT_FOLDER
#   scripts/compare_outputs.sh compare FOLDER_A FOLDER_B
#
# `record` works on copies of the images in a temporary folder (loading an
# image writes its .map beside it) and stores, per program, the function
# table (stdout, stderr, exit status) and, per function, the decompiled text
# on stdout and stderr, the exit status and the .cpp file written into Temp/
# (the temporary folder's path reads WORK).
# `compare` answers 0 when both folders hold the same files with the same bytes.
set -euo pipefail

usage() {
    echo "usage: $0 record QUARNIX_BINARY OUT_FOLDER | compare FOLDER_A FOLDER_B" >&2
    exit 2
}

root="$(cd "$(dirname "$0")/.." && pwd)"

record() {
    local quarnix out
    quarnix="$(realpath "$1")"
    out="$2"
    [ -x "$quarnix" ] || { echo "$0: $quarnix is not a program" >&2; exit 2; }
    mkdir -p "$out"
    out="$(realpath "$out")"
    work="$(mktemp -d)"  # global: the exit trap removes it
    trap 'rm -rf "$work"' EXIT

    local image
    while IFS= read -r image; do
        local rel name copy result
        rel="${image#"$root"/tests/data/}"
        name="$(basename "$image")"
        copy="$work/${rel//\//_}"
        mkdir -p "$copy"
        cp "$image" "$copy/"
        # The program database beside the image, when there is one.
        local pdb="${image%.*}.pdb"
        [ -f "$pdb" ] && [ "$pdb" != "$image" ] && cp "$pdb" "$copy/"
        result="$out/${rel//\//_}"
        mkdir -p "$result/functions" "$result/decompile"

        local status=0
        "$quarnix" functions "$copy/$name" --out "$copy/out" \
            >"$result/functions/stdout" 2>"$result/functions/stderr" || status=$?
        echo "$status" >"$result/functions/status"

        # Every function start of the table (its first column).
        local start
        while IFS= read -r start; do
            local dir="$result/decompile/$start"
            mkdir -p "$dir"
            rm -rf "$copy/out/Temp"
            status=0
            "$quarnix" decompile "$copy/$name" --at "0x$start" --out "$copy/out" \
                >"$dir/stdout" 2>"$dir/stderr" || status=$?
            echo "$status" >"$dir/status"
            if [ -d "$copy/out/Temp" ]; then
                find "$copy/out/Temp" -name '*.cpp' -exec cp {} "$dir/" \;
            fi
        done < <(grep -oE '^[0-9A-F]{8}' "$result/functions/stdout" || true)
        # The temporary folder differs between runs.
        find "$result" -type f \( -name stdout -o -name stderr \) -exec sed -i "s|$work|WORK|g" {} +
    done < <(find "$root/tests/data/programs" "$root/tests/data/corpus" -type f \
                 \( -name '*.exe' -o -name '*.dll' -o -path '*/malformed/*' \) \
                 ! -name '*.md' ! -name '*.pdb' | sort)
}

case "${1:-}" in
    record) [ $# -eq 3 ] || usage; record "$2" "$3" ;;
    compare)
        [ $# -eq 3 ] || usage
        if diff -r "$2" "$3" >/dev/null; then
            echo "same: $(find "$2" -type f | wc -l) files"
        else
            diff -r "$2" "$3" | head -40
            exit 1
        fi
        ;;
    *) usage ;;
esac
