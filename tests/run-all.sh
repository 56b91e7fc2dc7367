#!/bin/bash
# Installs what the tests need, builds with g++ and clang, runs every test,
# checks the benchmark's builds, runs the tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each fuzz
# target for a minute.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

if [ -z "${TOVAL_SKIP_SETUP:-}" ]; then
  bash tests/setup.sh
fi

jobs=$(nproc)

# g++: unit tests and end-to-end tests.
cmake -S . -B build -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON
cmake --build build -j"$jobs"
(cd build && ctest -j8 --output-on-failure)

# clang: the same code must build cleanly; its unit tests run too (the
# package is made from the g++ build).
cmake -S . -B build-clang -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j"$jobs"
(cd build-clang && ctest -j8 --output-on-failure -E '^(e2e|package)\.')

# clang-tidy: the checks of .clang-tidy on every source file of the program.
cmake -S . -B build-tidy -DTOVAL_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
run-clang-tidy -quiet -p build-tidy -j "$jobs" \
  "$repo/(announce|config|core|fidonet|platform|run|support)/" >build-tidy/report.txt ||
  { grep -E "warning:|error:" build-tidy/report.txt; exit 1; }

# The benchmark's builds (the package's, a static one, the floor and limit
# programs built alike): one checked run of each of its cases.
TOVAL_BENCH_BUILD="$repo/build-bench" bash bench/run.sh --smoke \
  --root "$repo/build-bench/root"

# g++ with AddressSanitizer and UndefinedBehaviorSanitizer: unit and
# end-to-end tests; any report fails its test. The package is made from the
# plain build above, not from this one.
cmake -S . -B build-asan -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON -DTOVAL_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest -j8 --output-on-failure -E '^package\.')

# clang with libFuzzer: every target for 60 seconds, all at once.
cmake -S . -B build-fuzz -DTOVAL_WERROR=ON -DTOVAL_TESTS=OFF -DTOVAL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
BUILD="$repo/build-fuzz" bash fuzz/run-long.sh 60 1

# The Windows build: cross-built with mingw-w64, its tests run under Wine.
bash tests/run-windows.sh
