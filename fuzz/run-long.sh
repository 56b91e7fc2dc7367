#!/bin/bash
# Runs every fuzz target, several processes each, and sums their executions.
#
#   fuzz/run-long.sh [SECONDS [WORKERS]]   run (default 3600 s, nproc/4 each)
#   fuzz/run-long.sh --report              executions so far of a run
#
# BUILD names a build made with -DTOVAL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
# (default build-fuzz/); WORK holds the grown corpora, logs and findings
# (default BUILD/fuzz-work). WORKERS_<target> overrides the process count of
# one target. Exits non-zero when any target found something.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$repo/build-fuzz}
work=${WORK:-$build/fuzz-work}
targets="config_reader sda_reader tic_reader dos_names writers"

# The executions each log reached: its final count, or its latest status line.
executions() {
  local log=$1 final
  final=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ -n "$final" ]; then echo "$final"; return; fi
  grep -ao '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true
}

report() {
  for target in $targets; do
    local total=0 count
    for log in "$work/$target".*.log; do
      [ -e "$log" ] || continue
      count=$(executions "$log")
      total=$((total + ${count:-0}))
    done
    local findings
    findings=$(find "$work" -maxdepth 1 -name "$target-*" -type f | wc -l)
    printf '%-14s %12d executions, %d findings\n' "$target" "$total" "$findings"
  done
}

if [ "${1:-}" = "--report" ]; then
  report
  exit 0
fi

seconds=${1:-3600}
default_workers=$(( $(nproc) / 4 ))
[ "$default_workers" -ge 1 ] || default_workers=1
workers=${2:-$default_workers}

mkdir -p "$work"
pids=()
for target in $targets; do
  mkdir -p "$work/$target"
  rm -f "$work/$target".*.log
  override=WORKERS_$target
  for worker in $(seq 1 "${!override:-$workers}"); do
    # New inputs go to the first directory; the seeds in the repository
    # stay as they are.
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$work/$target-" \
      "$work/$target" "$repo/fuzz/corpus/$target" \
      > "$work/$target.$worker.log" 2>&1 &
    pids+=($!)
  done
done

failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
report
if [ "$failed" -ne 0 ]; then
  echo "a fuzz target found a fault: see $work" >&2
  grep -l -E 'ERROR|fuzz check failed' "$work"/*.log >&2 || true
fi
exit "$failed"
