#!/usr/bin/env bash
# Writes the picture on each world's card in the menu into content/pictures/ (or the folder
# given): the world's view from its start after the fade-in, rendered headless by fernway itself.
# Run it after changing how a world looks, look at the pictures and commit them with the change;
# the menu reads them as textures (content/assets/menu.yaml) and a test checks their size.
#   scripts/menu-cards.sh [OUT_DIR] [FERNWAY]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/content/pictures}"
fernway="${2:-$root/build/release/src/app/fernway}"
[ -x "$fernway" ] || { echo "menu-cards: no fernway at '$fernway' (build the release preset first)" >&2; exit 1; }
mkdir -p "$out"
# scene name, picture name
worlds=(
  "Meadow meadow"
  "ForestLake lake"
  "NightShore shore"
  "MountainValley valley"
)
for world in "${worlds[@]}"; do
  read -r scene picture <<<"$world"
  "$fernway" --scene "$scene" --headless --seed 1 --seconds 3 --size 640x360 --screenshot "$out/$picture.png" >/dev/null
  echo "menu-cards: $out/$picture.png"
done
