#!/bin/bash
# Installs what the tests need, builds with g++ and clang, runs every test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y cmake g++ clang googletest libgtest-dev faketime \
  libfaketime attr python3 crashmail

jobs=$(nproc)

# g++: unit tests and end-to-end tests.
cmake -S . -B build -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON
cmake --build build -j"$jobs"
(cd build && ctest -j8 --output-on-failure)

# clang: the same code must build cleanly; its unit tests run too.
cmake -S . -B build-clang -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j"$jobs"
(cd build-clang && ctest -j8 --output-on-failure -E '^e2e\.')
