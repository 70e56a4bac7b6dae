#!/usr/bin/env bash
# Soak: runs the headless tour (menu, the press of the first world button, the scene change into
# the world, the world drawn offscreen, its sound rendered to a WAV file) for a short and for the
# given simulated time, and fails if the peak resident memory grew by more than a fifth between
# the two, or if the long run logged more warnings or any error.
#   scripts/soak.sh [SECONDS=600] [PROGRAM=build/release/src/app/fernway]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
program=${2:-build/release/src/app/fernway}
[ -x "$program" ] || { echo "soak: no program at $program (build the release preset)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "peak-KB warnings errors news mallocs gl-objects" of one run of that many seconds (news
# and mallocs per steady frame, "-" where not counted).
run() {
  local out="$work/run-$1.txt"
  /usr/bin/time -f "peak %M" -o "$work/time-$1.txt" \
    "$program" --headless --seed 1 --seconds "$1" --audio-out "$work/sound-$1.wav" --screenshot "$work/last-$1.png" --stats \
    >"$out" 2>&1 ||
    { echo "soak: the $1 s run failed:" >&2; tail -20 "$out" >&2; exit 1; }
  local peak summary heap gl
  peak=$(awk '/^peak/ {print $2}' "$work/time-$1.txt")
  summary=$(grep '^summary:' "$out")
  heap=$(sed -nE 's/^stats: heap allocations per steady frame: ([0-9.]+) new, ([0-9.]+) malloc.*/\1 \2/p' "$out")
  gl=$(sed -nE 's/^stats: GL objects ([0-9]+).*/\1/p' "$out")
  echo "$peak $(sed -E 's/.* ([0-9]+) warnings, ([0-9]+) errors.*/\1 \2/' <<<"$summary") ${heap:-- -} ${gl:-0}"
}

# Whether the per-frame count $2 grew past $1 by more than a fifth and a tenth of one.
grew() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(b > a * 1.2 + 0.1)}'; }

short=$(awk -v s="$seconds" 'BEGIN {print (s / 4 > 10) ? s / 4 : 10}')
read -r shortPeak shortWarnings shortErrors shortNews shortMallocs shortGl < <(run "$short")
read -r longPeak longWarnings longErrors longNews longMallocs longGl < <(run "$seconds")
echo "soak: ${short} s: peak ${shortPeak} KB, ${shortWarnings} warnings, ${shortErrors} errors;" \
  "per steady frame ${shortNews} news, ${shortMallocs} mallocs; ${shortGl} GL objects"
echo "soak: ${seconds} s: peak ${longPeak} KB, ${longWarnings} warnings, ${longErrors} errors;" \
  "per steady frame ${longNews} news, ${longMallocs} mallocs; ${longGl} GL objects"
status=0
if [ "$shortNews" != - ] && [ "$longNews" != - ]; then
  if grew "$shortNews" "$longNews"; then
    echo "soak: news per steady frame grew from ${shortNews} to ${longNews}" >&2
    status=1
  fi
  if grew "$shortMallocs" "$longMallocs"; then
    echo "soak: mallocs per steady frame grew from ${shortMallocs} to ${longMallocs}" >&2
    status=1
  fi
fi
if [ "$longGl" -gt "$shortGl" ]; then
  echo "soak: GL objects grew from ${shortGl} to ${longGl}" >&2
  status=1
fi
if [ "$longPeak" -gt $((shortPeak * 6 / 5)) ]; then
  echo "soak: resident memory grew from ${shortPeak} KB to ${longPeak} KB" >&2
  status=1
fi
if [ "$longWarnings" -gt "$shortWarnings" ]; then
  echo "soak: warnings grew from ${shortWarnings} to ${longWarnings}" >&2
  status=1
fi
if [ "$longErrors" -gt 0 ] || [ "$shortErrors" -gt 0 ]; then
  echo "soak: errors were logged" >&2
  status=1
fi
exit $status
