#!/usr/bin/env bash
# Builds the libFuzzer target of the program database container with clang-14
# (address and undefined-behaviour sanitizers) and runs it for a bounded time
# on a corpus seeded with the test databases. Not part of CI.
#   scripts/run_fuzz_pdb.sh [seconds]      (default 120)
# Findings are written to <build>/artifacts; reproduce one with
#   <build>/fuzz_pdb_container <artifact>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
build=${QUARNIX_FUZZ_BUILD:-build-fuzz}

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j2

corpus="$build/corpus"
mkdir -p "$corpus" "$build/seeds" "$build/artifacts"
"$build/make_pdb_seeds" tests/data/corpus/msvc/SimplePDB.pdb "$build/seeds"
cp -n tests/data/corpus/msvc/*.pdb tests/data/corpus/malformed/pdb_fuzzed.pdb "$build/seeds"/

"$build/fuzz_pdb_container" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/pdb.dict -artifact_prefix="$build/artifacts/" "$corpus" "$build/seeds"
