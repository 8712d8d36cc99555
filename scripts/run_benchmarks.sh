#!/usr/bin/env bash
# Builds the benchmarks optimised and runs every one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUARNIX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNIX_BUILD_TESTS=OFF -DQUARNIX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build"
for b in $(find "$build/bench" -type f -executable -name 'bench_*' | sort); do
  echo "== $(basename "$b")"
  "$b" "$@"
done
