#!/usr/bin/env bash
# Builds the libFuzzer targets of the program database container and of the
# debug-information record readers with clang-14 (address and
# undefined-behaviour sanitizers) and runs each for a bounded time on a
# corpus seeded with the test databases. Not part of CI.
#   scripts/run_fuzz_pdb.sh [seconds per target]      (default 120)
# Findings are written to <build>/artifacts; reproduce one with
#   <build>/fuzz_pdb_container <artifact>   or   <build>/fuzz_cv_records <artifact>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
build=${QUARNIX_FUZZ_BUILD:-build-fuzz}

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts" "$build/records_corpus" "$build/records_seeds"
"$build/make_pdb_seeds" tests/data/corpus/msvc/SimplePDB.pdb "$build/seeds"
cp -n tests/data/corpus/msvc/*.pdb tests/data/corpus/malformed/pdb_fuzzed.pdb "$build/seeds"/

"$build/fuzz_pdb_container" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/pdb.dict -artifact_prefix="$build/artifacts/" "$build/corpus" "$build/seeds"

# The record fuzzer reads whole databases after a first byte of 4 (0x84 for
# the 2.00 layout); the other first bytes choose a single reader.
for seed in "$build/seeds"/*.pdb; do
  name=$(basename "$seed")
  { printf '\x04'; cat "$seed"; } > "$build/records_seeds/whole_$name"
  { printf '\x84'; cat "$seed"; } > "$build/records_seeds/old_$name"
done
"$build/fuzz_cv_records" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" "$build/records_corpus" "$build/records_seeds"
