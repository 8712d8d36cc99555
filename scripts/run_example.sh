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
# The loader writes a dump beside the image it reads, so the example runs on a
# copy in the build folder; the output goes to $build/example/shapes.
example="$build/example"
mkdir -p "$example"
cp tests/data/programs/shapes.exe tests/data/programs/shapes.pdb "$example/"
"$build"/app/quarnix functions "$example/shapes.exe"
# A method that reads members through `this`; `main` calls virtual methods,
# whose call targets are not resolved yet.
"$build"/app/quarnix decompile "$example/shapes.exe" --name Rectangle::Area
echo "Output folder: $example/shapes"
# The whole program: shapes' main calls virtual methods, so the run uses the
# three-module test program, which decompiles whole.
cp tests/data/programs/modules.exe tests/data/programs/modules.pdb "$example/"
"$build"/app/quarnix decompile-all "$example/modules.exe"
cat "$example/modules/geometry.h" "$example/modules/main.cpp"
