#!/usr/bin/env bash
# Sets up (Debian packages), builds the sanitizer and release presets and runs every test in each,
# soaks the release program briefly, builds the program in the other build types, then checks
# the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash scripts/install-deps.sh; fi
jobs=$(nproc)
# Monado, the real OpenXR runtime the headset tests run on (built once; they skip without it).
bash scripts/build-monado.sh
for preset in dev release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# A short soak of the release program: memory and logged problems must not grow with time.
bash scripts/soak.sh 20
for preset in relwithdebinfo minsizerel; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done
bash scripts/check-format.sh
