#!/usr/bin/env bash
# Soak: runs the headless tour (menu, the press of the first world button, the scene change into
# the world, the world drawn offscreen, its sound rendered to a WAV file) for a short and for the
# given simulated time, and fails if the peak resident memory grew by more than a fifth between
# the two, or if the long run logged more warnings or any error.
#   scripts/soak.sh [SECONDS=600] [PROGRAM=build/release/src/app/fernway]
# With --worlds it changes worlds instead: menu, the meadow, its pause menu, back to the menu,
# CYCLES times, drawn offscreen, and fails if the resident memory at the end of the run grew by
# more than 3 MB between 4 cycles and CYCLES, or if anything was logged as an error.
#   scripts/soak.sh --worlds [CYCLES=20] [PROGRAM=build/release/src/app/fernway]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=time
if [ "${1:-}" = --worlds ]; then
  mode=worlds
  shift
fi
seconds=${1:-600}
[ "$mode" = worlds ] && seconds=${1:-20}
program=${2:-build/release/src/app/fernway}
[ -x "$program" ] || { echo "soak: no program at $program (build the release preset)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The runs keep their preferences, analytics and caches here, not in the user's folders.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

if [ "$mode" = worlds ]; then
  # One cycle every 11 s: point at the middle of the menu's first world card and pull the
  # trigger; in the world (loaded 2 s after the click, faded in 2 s later) open the pause menu
  # with button Two and press its menu button. 20 frames a second keep it short; the loads are what is measured.
  script() {
    echo "steps:"
    for ((c = 0; c < $1; c++)); do
      local t=$((c * 11))
      echo "  - {at: $t.5, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.25, 1.62, 1.4]}"
      echo "  - {at: $((t + 1)).0, hold: PrimaryIndexTrigger, for: 0.2}"
      echo "  - {at: $((t + 6)).0, hold: Two, for: 0.1}"
      echo "  - {at: $((t + 6)).5, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.34, 1.3]}"
      echo "  - {at: $((t + 6)).7, hold: PrimaryIndexTrigger, for: 0.1}"
    done
  }
  # Prints "resident-at-end-KB world-loads errors" of a run of that many cycles.
  cycles() {
    local out="$work/cycles-$1.txt"
    script "$1" >"$work/cycles-$1.yaml"
    "$program" --headless --seed 1 --fps 20 --script "$work/cycles-$1.yaml" --seconds $(($1 * 11)) \
      --screenshot "$work/last-$1.png" --stats >"$out" 2>&1 ||
      { echo "soak: the run of $1 cycles failed:" >&2; tail -20 "$out" >&2; exit 1; }
    local end loads errors
    end=$(sed -nE 's/^stats: peak RSS [0-9.]+ MB, at the end ([0-9.]+) MB.*/\1/p' "$out")
    loads=$(grep -c "scene   'Meadow' loaded" "$out" || true)
    errors=$(sed -nE 's/^summary:.* ([0-9]+) errors.*/\1/p' "$out")
    echo "$(awk -v mb="$end" 'BEGIN {printf "%d", mb * 1024}') $loads $errors"
  }
  read -r shortEnd shortLoads shortErrors < <(cycles 4)
  read -r longEnd longLoads longErrors < <(cycles "$seconds")
  echo "soak: 4 cycles: ${shortLoads} world loads, ${shortEnd} KB resident at the end, ${shortErrors} errors"
  echo "soak: ${seconds} cycles: ${longLoads} world loads, ${longEnd} KB resident at the end, ${longErrors} errors"
  status=0
  if [ "$shortLoads" -ne 4 ] || [ "$longLoads" -ne "$seconds" ]; then
    echo "soak: a cycle did not reach the world" >&2
    status=1
  fi
  if [ "$longEnd" -gt $((shortEnd + 3072)) ]; then
    echo "soak: resident memory grew from ${shortEnd} KB to ${longEnd} KB over the world changes" >&2
    status=1
  fi
  if [ "$longErrors" -gt 0 ] || [ "$shortErrors" -gt 0 ]; then
    echo "soak: errors were logged" >&2
    status=1
  fi
  exit $status
fi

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
