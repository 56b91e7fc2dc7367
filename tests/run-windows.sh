#!/bin/bash
# Cross-builds toval.exe and toval_tests.exe for 64-bit Windows with
# mingw-w64 into build-win/, and runs under Wine: the unit tests, the
# end-to-end tests that need no POSIX permissions, and the bundled example
# against the Linux build. Exits non-zero on any failure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

if [ -z "${TOVAL_SKIP_SETUP:-}" ]; then
  bash tests/setup.sh windows
fi

jobs=$(nproc)
build="$repo/build-win"

# The Windows build, with warnings as errors as on Linux.
cmake -S . -B "$build" -DTOVAL_WERROR=ON -DTOVAL_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j"$jobs"

# The Linux program that the example is compared with.
cmake -S . -B "$build/linux" -DTOVAL_WERROR=ON -DTOVAL_TESTS=OFF >/dev/null
cmake --build "$build/linux" -j"$jobs" --target toval

# A Wine prefix of its own, and one server for all runs, started without
# the frozen clock that the tests give the program.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 || true

status=0

# Unit tests. Left out: checks that no second file of another spelling was
# made, which only a file system that tells case apart can pass.
case_blind="StoredNumberingTest.NamesTakenDuringTheRunArePassedOver"
case_blind+=":PacketWriterTest.NameTakenLeavesTheFileAlone"
case_blind+=":LogLineTest.AppendsBehindEarlierLinesAndFindsNameInAnyCase"
case_blind+=":Kinds/ProbePathTest.PassesOnlyUsablePaths/ExistingFileInOtherCaseIsLeftUnchanged"
echo "== unit tests under Wine"
wine "$build/tests/toval_tests.exe" --gtest_filter="-$case_blind" || status=1

echo "== end-to-end tests under Wine"
python3 tests/windows/wine_e2e.py "$build/toval.exe" || status=1

echo "== the bundled example: Linux and Windows builds"
python3 tests/windows/compare_example.py "$build/linux/toval" \
  "$build/toval.exe" || status=1

exit "$status"
