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

# Prints "peak-KB warnings errors" of one run of that many seconds.
run() {
  local out="$work/run-$1.txt"
  /usr/bin/time -f "peak %M" -o "$work/time-$1.txt" \
    "$program" --headless --seed 1 --seconds "$1" --audio-out "$work/sound-$1.wav" --screenshot "$work/last-$1.png" \
    >"$out" 2>&1 ||
    { echo "soak: the $1 s run failed:" >&2; tail -20 "$out" >&2; exit 1; }
  local peak summary
  peak=$(awk '/^peak/ {print $2}' "$work/time-$1.txt")
  summary=$(grep '^summary:' "$out")
  echo "$peak $(sed -E 's/.* ([0-9]+) warnings, ([0-9]+) errors.*/\1 \2/' <<<"$summary")"
}

short=$(awk -v s="$seconds" 'BEGIN {print (s / 4 > 10) ? s / 4 : 10}')
read -r shortPeak shortWarnings shortErrors < <(run "$short")
read -r longPeak longWarnings longErrors < <(run "$seconds")
echo "soak: ${short} s: peak ${shortPeak} KB, ${shortWarnings} warnings, ${shortErrors} errors"
echo "soak: ${seconds} s: peak ${longPeak} KB, ${longWarnings} warnings, ${longErrors} errors"
status=0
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
