#!/bin/sh
# Builds a Release binary of toval, the floor program and the launcher,
# then runs the benchmark. Options go to bench.py: --full for the large
# growth sizes, --rounds N, --root DIR (default /tmp/TVBENCH), --smoke.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${TOVAL_BENCH_BUILD:-${TMPDIR:-/tmp}/toval-bench-build}
cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target toval -j"$(nproc)" >/dev/null
cc -O2 -o "$build/bench-launch" "$here/launch.c"
cc -O2 -o "$build/bench-floor" "$here/floor.c"
exec python3 "$here/bench.py" --toval "$build/toval" \
  --floor "$build/bench-floor" --launch "$build/bench-launch" "$@"
