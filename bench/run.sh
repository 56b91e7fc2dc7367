#!/bin/sh
# Builds a Release binary of toval, the floor and limit programs and the
# launcher, then runs the benchmark. Options go to bench.py: --full for the
# large growth sizes, --rounds N, --root DIR (default /tmp/TVBENCH),
# --smoke.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${TOVAL_BENCH_BUILD:-${TMPDIR:-/tmp}/toval-bench-build}
# The machine's cores are shared: no more than six compile jobs.
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
# Linked wholly statically, as the README suggests for a mailer's system.
cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAL_TESTS=OFF \
  -DTOVAL_STATIC=ON >/dev/null
cmake --build "$build" --target toval -j"$jobs" >/dev/null
for program in launch floor limit; do
  cc -O2 -Wall -Wextra -o "$build/bench-$program" "$here/$program.c"
done
exec python3 "$here/bench.py" --toval "$build/toval" \
  --floor "$build/bench-floor" --limit "$build/bench-limit" \
  --launch "$build/bench-launch" "$@"
