#!/usr/bin/env bash
# Sets up the machine, builds an optimised Quarnix and runs it on the bundled
# example program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=${QUARNIX_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quarnix
"$build"/app/quarnix --version
"$build"/app/quarnix functions tests/data/programs/shapes.exe
