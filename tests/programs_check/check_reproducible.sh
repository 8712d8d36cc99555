#!/usr/bin/env bash
# Rebuilds the test programs into a temporary folder and compares the result
# with the committed images and PDBs: the same files, the same bytes.
#
#   check_reproducible.sh [REPOSITORY_ROOT]
set -euo pipefail

repo=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
committed=$repo/tests/data/programs
rebuilt=$(mktemp -d)
trap 'rm -rf "$rebuilt"' EXIT

"$repo/scripts/build_test_programs.sh" "$rebuilt" >/dev/null

status=0
for file in "$committed"/*.exe "$committed"/*.pdb; do
  name=$(basename "$file")
  if [ ! -f "$rebuilt/$name" ]; then
    echo "check_reproducible: $name is committed but the build does not make it"
    status=1
  elif ! cmp -s "$file" "$rebuilt/$name"; then
    echo "check_reproducible: $name differs from the rebuilt file"
    status=1
  fi
done
for file in "$rebuilt"/*; do
  name=$(basename "$file")
  if [ ! -f "$committed/$name" ]; then
    echo "check_reproducible: the build makes $name, which is not committed"
    status=1
  fi
done

if [ "$status" -ne 0 ]; then
  echo "check_reproducible: the committed files were built with clang, lld and llvm 14.0.6;"
  echo "check_reproducible: this machine has $(clang-14 --version | head -n 1)."
  echo "check_reproducible: after changing a program, rebuild with scripts/build_test_programs.sh"
  echo "check_reproducible: and commit the images and PDBs with the change."
else
  echo "check_reproducible: $(ls "$committed" | wc -l) files reproduced"
fi
exit "$status"
