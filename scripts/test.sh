#!/usr/bin/env bash
# Sets up (Debian packages), builds the sanitizer and release presets and runs every test in each,
# soaks the release program briefly, builds the program in the other build types, then checks
# the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash scripts/install-deps.sh; fi
jobs=$(nproc)
for preset in dev release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# A short soak of the release program: memory and logged problems must not grow with time, nor
# with world changes.
bash scripts/soak.sh 20
bash scripts/soak.sh --worlds 12
for preset in relwithdebinfo minsizerel; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done
bash scripts/check-format.sh
