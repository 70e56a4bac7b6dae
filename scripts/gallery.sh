#!/usr/bin/env bash
# Writes the menu, a day and a night picture of each world, and close views (hands, a tree, a
# rock, the waterfall, a sheep, basalt, a crab, the moon), headless, into docs/gallery/ (or the
# folder given). The day picture is the view from the start after the fade-in; the night one is
# the last frame of the world's seed tour, which plants ahead and then fires the time-of-day seed.
#   scripts/gallery.sh [OUT_DIR] [FERNWAY]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/gallery}"
fernway="${2:-$root/build/release/src/app/fernway}"
[ -x "$fernway" ] || { echo "gallery: no fernway at '$fernway' (build the release preset first)" >&2; exit 1; }
mkdir -p "$out"
# scene name, picture name, seed tour
worlds=(
  "Meadow meadow meadow-seeds"
  "ForestLake lake lake-seeds"
  "NightShore shore shore-seeds"
  "MountainValley valley valley-seeds"
)
# The menu as the user finds it, nothing pressed (a script with no steps stops the built-in tour).
still="$(mktemp)"
trap 'rm -f "$still"' EXIT
echo "steps: []" >"$still"
"$fernway" --scene Menu --headless --seed 1 --seconds 3 --script "$still" --screenshot "$out/menu.png" >/dev/null
echo "gallery: $out/menu.png"
for world in "${worlds[@]}"; do
  read -r scene picture tour <<<"$world"
  "$fernway" --scene "$scene" --headless --seed 1 --seconds 3 --screenshot "$out/$picture-day.png" >/dev/null
  "$fernway" --tour "$tour" --headless --seed 1 --screenshot "$out/$picture-night.png" >/dev/null
  echo "gallery: $out/$picture-day.png, $out/$picture-night.png"
done
# Close views: the head (and hands) placed by a script of scripts/gallery/. Picture name, scene,
# seconds, then any further options.
closes=(
  "hands ForestLake 2"
  "tree Meadow 3.5"
  "rock Meadow 3.5"
  "waterfall Meadow 3.5"
  "sheep Meadow 3"
  "basalt NightShore 3.5"
  "crab NightShore 2.5"
  "moon Meadow 13 --headset go"
)
for close in "${closes[@]}"; do
  read -r picture scene seconds extra <<<"$close"
  # shellcheck disable=SC2086 # the further options are words
  "$fernway" --scene "$scene" --headless --seed 1 --seconds "$seconds" $extra \
    --script "$root/scripts/gallery/$picture.yaml" --screenshot "$out/close-$picture.png" >/dev/null
  echo "gallery: $out/close-$picture.png"
done
