#!/bin/sh
# Builds toval as the Debian package ships it, a wholly static toval for an
# extra column, the floor and limit programs with the same compiler flags
# as the shipped build, and the launcher; then runs the benchmark. Options
# go to bench.py: --full for the large growth sizes, --rounds N, --root DIR
# (default /tmp/TVBENCH), --smoke.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${TOVAL_BENCH_BUILD:-${TMPDIR:-/tmp}/toval-bench-build}
# The machine's cores are shared: no more than six compile jobs.
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
# The package's build: the README's configure line (the default build type,
# Debian's hardening flags, the shared C library), installed stripped as
# cpack installs it into the package.
cmake -S "$here/.." -B "$build/shipped" -DTOVAL_TESTS=OFF >/dev/null
cmake --build "$build/shipped" -j"$jobs" >/dev/null
cmake --install "$build/shipped" --strip --prefix "$build/shipped/root" \
  >/dev/null
# Linked wholly statically, for a system where start-up counts most.
cmake -S "$here/.." -B "$build/static" -DCMAKE_BUILD_TYPE=Release \
  -DTOVAL_TESTS=OFF -DTOVAL_STATIC=ON >/dev/null
cmake --build "$build/static" --target toval -j"$jobs" >/dev/null
# The yardsticks get what the shipped program gets: -O2, Debian's hardening
# (a position-independent program bound at start-up, fortified calls, the
# stack protector) and the shared C library, stripped likewise.
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
  flags="$flags $(dpkg-buildflags --get LDFLAGS)"
  flags=$(echo "$flags" | sed -e 's/ -g / /g' -e 's/-O[0-9s]*//g')
else
  flags="-fPIE -pie"
fi
for program in launch floor limit; do
  # shellcheck disable=SC2086
  cc -O2 $flags -Wall -Wextra -s -o "$build/bench-$program" \
    "$here/$program.c"
done
exec python3 "$here/bench.py" --toval "$build/shipped/root/bin/toval" \
  --toval-static "$build/static/toval" \
  --floor "$build/bench-floor" --limit "$build/bench-limit" \
  --launch "$build/bench-launch" "$@"
