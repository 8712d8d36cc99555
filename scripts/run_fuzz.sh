#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (address and undefined-behaviour
# sanitizers) and runs each for a bounded time on a corpus seeded with the
# test images and databases. Not part of CI.
#   scripts/run_fuzz.sh [seconds per target] [target...]     (default 120, all)
# Targets: pdb_container and cv_records (the decompiler's own program database
# readers), standin_pe (the stand-in host's image loader), standin_pdb (the
# stand-in host's program database reading, through the analysis of an image).
# Findings are written to <build>/artifacts; reproduce one with
#   <build>/fuzz_<target> <artifact>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pdb_container cv_records standin_pe standin_pdb)
build=${QUARNIX_FUZZ_BUILD:-build-fuzz}

# Only what the chosen targets need is built: the readers' own seeds come
# from the tests' container writer.
build_targets=()
for target in "${targets[@]}"; do
  case $target in
    pdb_container|cv_records) build_targets+=("fuzz_$target" make_pdb_seeds) ;;
    standin_pe|standin_pdb) build_targets+=("fuzz_$target") ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
done
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j2 --target "${build_targets[@]}"
mkdir -p "$build/artifacts"

# seeds NAME FILE...: a folder of seeds for one target.
seeds() {
  local folder="$build/seeds_$1"
  shift
  mkdir -p "$folder"
  cp "$@" "$folder"/
  echo "$folder"
}

# run TARGET SEEDS [libFuzzer options]: each target keeps its own corpus.
run() {
  local target=$1 seeds=$2
  shift 2
  mkdir -p "$build/corpus_$target"
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/" "$@" "$build/corpus_$target" "$seeds"
}

pdbs=(tests/data/corpus/msvc/*.pdb tests/data/corpus/malformed/pdb_fuzzed.pdb)
for target in "${targets[@]}"; do
  case $target in
    pdb_container|cv_records)
      folder=$(seeds readers "${pdbs[@]}")
      "$build/make_pdb_seeds" tests/data/corpus/msvc/SimplePDB.pdb "$folder"
      if [ "$target" = pdb_container ]; then
        run pdb_container "$folder" -dict=fuzz/pdb.dict
      else
        # The record fuzzer reads whole databases after a first byte of 4
        # (0x84 for the 2.00 layout); the other first bytes choose a single reader.
        mkdir -p "$build/seeds_records"
        for seed in "$folder"/*.pdb; do
          name=$(basename "$seed")
          { printf '\x04'; cat "$seed"; } > "$build/seeds_records/whole_$name"
          { printf '\x84'; cat "$seed"; } > "$build/seeds_records/old_$name"
        done
        # In-image CodeView data is recognised by its own signature.
        { printf '\x00'; cat "$folder/old_codeview.cv"; } > "$build/seeds_records/old_codeview"
        run cv_records "$build/seeds_records"
      fi ;;
    standin_pe)
      run standin_pe "$(seeds images tests/data/corpus/msvc/*.exe tests/data/corpus/msvc/*.dll \
        tests/data/corpus/malformed/pe_* tests/data/programs/*.exe)" ;;
    # The target analyses SimplePDB.exe; its own database and the others seed it.
    standin_pdb)
      run standin_pdb "$(seeds pdbs "${pdbs[@]}" tests/data/programs/*.pdb)" -dict=fuzz/pdb.dict ;;
  esac
done
