#!/usr/bin/env bash
# Sets up the machine, builds Quarnix with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the libraries and the program once more
# as a Release build that must stay free of warnings (the optimiser finds some
# the sanitizer build does not), then runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=${QUARNIX_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNIX_SANITIZE=ON -DQUARNIX_WERROR=ON >/dev/null
cmake --build "$build"

release=${QUARNIX_RELEASE_BUILD:-build-release}
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNIX_WERROR=ON -DQUARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$release"

ctest --test-dir "$build" --output-on-failure -j 2
