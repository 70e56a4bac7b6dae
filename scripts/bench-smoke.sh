#!/usr/bin/env bash
# Runs every benchmark program of a release build once, briefly, and fails when one does not run
# to its end or a benchmark reports an error (a world that does not load, a rig without its
# teleport): the figures are not measured here, only that each benchmark still measures.
#   scripts/bench-smoke.sh [BUILD_DIR]     (default build/release)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ ! -d "$build/bench" ]; then
  echo "bench-smoke: no benchmarks under $build/bench (build the release preset first)" >&2
  exit 2
fi
mapfile -t programs < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench-smoke: no benchmark programs under $build/bench" >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
for program in "${programs[@]}"; do
  start=$SECONDS
  # A hundredth of a second each; FERNWAY_BENCH_SMOKE cuts the iteration counts, minimum times
  # and warm-up frames benchmarks set for themselves to the least.
  FERNWAY_BENCH_SMOKE=1 LP_NUM_THREADS=${LP_NUM_THREADS:-4} "$program" --benchmark_min_time=0.01 >"$log" 2>&1
  status=$?
  errors=$(grep -c 'ERROR OCCURRED' "$log")
  if [ "$status" -ne 0 ] || [ "$errors" -ne 0 ]; then
    echo "FAIL $program (exit $status, $errors benchmarks with an error, $((SECONDS - start)) s)"
    grep -E 'ERROR OCCURRED|error|Error' "$log" | head -20
    failed=$((failed + 1))
  else
    echo "ok   $program ($((SECONDS - start)) s)"
  fi
done
echo "bench-smoke: ${#programs[@]} programs, $failed failed, $SECONDS s"
[ "$failed" -eq 0 ]
