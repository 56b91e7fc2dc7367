#!/bin/sh
# Builds toval and runs it on a scratch copy of examples/ under /tmp.
set -eu
repo=$(cd "$(dirname "$0")" && pwd)

if ! command -v cmake >/dev/null 2>&1 || ! command -v g++ >/dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y cmake g++
fi

cmake -S "$repo" -B "$repo/build" -DTOVAL_TESTS=OFF >/dev/null
cmake --build "$repo/build" -j"$(nproc)" --target toval

# The program sees only 8.3 names, so the scratch directory gets one.
run_dir=$(mktemp -d /tmp/TVXXXXXX)
cp -R "$repo/examples/." "$run_dir/"
mkdir -p "$run_dir/ECHO"

status=0
(cd "$run_dir" && "$repo/build/toval") || status=$?

echo
echo "toval ended with exit code $status in $run_dir"
echo "  messages:     $run_dir/ECHO"
ls -l "$run_dir/ECHO"
echo "  activity log: $run_dir/TOVAL.LOG"
if [ -f "$run_dir/TOVAL.LOG" ]; then cat "$run_dir/TOVAL.LOG"; fi
exit "$status"
