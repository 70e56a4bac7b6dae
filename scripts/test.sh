#!/usr/bin/env bash
# Sets up (Debian packages, as root), builds the sanitizer and release presets and runs every test
# in each (Monado built first for the headset tests), soaks the release program briefly and over
# world changes, runs every benchmark once, fuzzes, builds the program in the other build types, checks
# the formatting, and checks that none of it changed the user's own fernway files. Every step
# runs even when one before it failed; the last line is the verdict, with what each step gave.
# Each step's output is also kept in build/test-sh/.
set -uo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
logs=build/test-sh
mkdir -p "$logs"
# JOBS=N limits the parallel compiles and tests (default: one per processor).
jobs=${JOBS:-$(nproc)}
failed=0
report=()

elapsed() {
  local s=$((SECONDS - start))
  echo "$((s / 60)) min $((s % 60)) s"
}

# The user's fernway files (preferences and analytics), as fernway finds them, with a checksum
# each: the tests run as a user of their own (CMakeLists.txt) and must leave these as they were.
userFolder() {
  local variable=$1 underHome=$2
  if [[ "${!variable:-}" == /* ]]; then echo "${!variable}/fernway"; else echo "${HOME:-/nonexistent}/$underHome/fernway"; fi
}
userFiles() {
  local dir
  for dir in "$(userFolder XDG_CONFIG_HOME .config)" "$(userFolder XDG_STATE_HOME .local/state)"; do
    [ -d "$dir" ] && find "$dir" -type f -exec sha256sum {} + 2>/dev/null
  done | sort
}

# step NAME COMMAND...: runs the command with its output shown and kept in $logs/NAME.log.
step() {
  local name=$1
  shift
  echo "test.sh: $name: $*"
  "$@" 2>&1 | tee "$logs/$name.log"
  return "${PIPESTATUS[0]}"
}

# The tests of one preset: "N of M tests passed" or what went wrong.
testPreset() {
  local preset=$1
  if ! step "$preset-configure" cmake --preset "$preset" || ! step "$preset-build" cmake --build --preset "$preset" -j "$jobs"; then
    failed=1
    report+=("$preset did not build (see $logs/$preset-build.log)")
    return
  fi
  step "$preset-tests" ctest --preset "$preset" -j "$jobs"
  local status=$? summary
  summary=$(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$logs/$preset-tests.log" | tail -1)
  if [ -z "$summary" ]; then
    failed=1
    report+=("$preset tests did not run (see $logs/$preset-tests.log)")
    return
  fi
  read -r failures total <<<"$summary"
  if [ "$status" -ne 0 ] || [ "$failures" -ne 0 ]; then
    failed=1
    report+=("$preset: $failures of $total tests failed")
  else
    report+=("$preset: $total of $total tests passed")
  fi
}

userBefore=$(userFiles)
if [ "$(id -u)" = 0 ] && ! step setup bash scripts/install-deps.sh; then
  echo "test.sh: FAILED after $(elapsed): the Debian packages could not be installed (see $logs/setup.log)"
  exit 1
fi
# Monado, the real OpenXR runtime the headset tests run on (built once; they skip without it).
step monado bash scripts/build-monado.sh
for preset in dev release; do testPreset "$preset"; done
# A short soak of the release program: memory and logged problems must not grow with time.
if [ -x build/release/src/app/fernway ] && step soak bash scripts/soak.sh 20; then
  report+=("soak passed")
else
  failed=1
  report+=("soak failed (see $logs/soak.log)")
fi
# Memory over world changes (menu, world, pause, menu, again and again) must stay flat too.
if [ -x build/release/src/app/fernway ] && step soak-worlds bash scripts/soak.sh --worlds 12; then
  report+=("world-change soak passed")
else
  failed=1
  report+=("world-change soak failed (see $logs/soak-worlds.log)")
fi
# Every benchmark program once, briefly: each still runs to its end and measures something.
if [ -d build/release/bench ] && step bench-smoke bash scripts/bench-smoke.sh build/release; then
  report+=("every benchmark ran")
else
  failed=1
  report+=("a benchmark failed (see $logs/bench-smoke.log)")
fi
# The fuzz targets, built with clang, on their seed corpus and regressions for a short time each.
if step fuzz env FERNWAY_JOBS="$jobs" bash scripts/fuzz.sh 10; then
  report+=("fuzzing found nothing")
else
  failed=1
  report+=("fuzzing failed (see $logs/fuzz.log)")
fi
built=()
for preset in relwithdebinfo minsizerel; do
  if step "$preset-configure" cmake --preset "$preset" && step "$preset-build" cmake --build --preset "$preset" -j "$jobs"; then
    built+=("$preset")
  else
    failed=1
    report+=("$preset did not build (see $logs/$preset-build.log)")
  fi
done
((${#built[@]})) && report+=("${built[*]} built")
if step format bash scripts/check-format.sh; then
  report+=("formatting clean")
else
  failed=1
  report+=("formatting differs (see $logs/format.log; fix with scripts/check-format.sh --fix)")
fi
if [ "$(userFiles)" = "$userBefore" ]; then
  report+=("your own fernway files unchanged")
else
  failed=1
  report+=("your own fernway files changed (in $(userFolder XDG_CONFIG_HOME .config) or $(userFolder XDG_STATE_HOME .local/state))")
fi

verdict=passed
((failed)) && verdict=FAILED
summary=$(printf '%s; ' "${report[@]}")
echo "test.sh: $verdict in $(elapsed): ${summary%; }"
exit "$failed"
