#!/usr/bin/env bash
# Builds the fuzz preset (clang) and runs each libFuzzer target for a short time on a corpus
# seeded from every shipped scene, template, assets file, scene list, script and tour, the seeds
# in fuzz/ and the inputs kept in fuzz/regressions/. Fails on a crash, a hang or a leak; the input
# that found it is kept in build/fuzz/findings/ (fix it, then add it to fuzz/regressions/TARGET/).
#   bash scripts/fuzz.sh [SECONDS per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
jobs=${FERNWAY_JOBS:-4}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
mkdir -p "$findings"

# Scenes as they are; each template placed alone in a scene.
seeds=$work/scene_loader
mkdir -p "$seeds"
for f in content/scenes/*.yaml; do cp "$f" "$seeds/scene-$(basename "$f")"; done
for f in content/templates/*.yaml; do
  { printf 'objects:\n  - name: Placed\n'; sed 's/^/    /' "$f"; } >"$seeds/template-$(basename "$f")"
done
for f in fuzz/seeds/*.yaml; do cp "$f" "$seeds/seed-$(basename "$f")"; done

# The other files, behind the byte that picks their reader: 0 assets, 1 scene list, 2 script, 3 tour.
files=$work/content_files
mkdir -p "$files"
prefixed() { { printf "\\x$1"; cat "$2"; } >"$files/$3"; }
prefixed 00 content/assets.yaml assets.yaml
for f in content/assets/*.yaml; do prefixed 00 "$f" "assets-$(basename "$f")"; done
prefixed 01 content/scenes.yaml scenes.yaml
for f in content/scripts/*.yaml; do prefixed 02 "$f" "script-$(basename "$f")"; done
for f in content/tours/*.yaml; do prefixed 03 "$f" "tour-$(basename "$f")"; done
cp fuzz/seeds-files/* "$files/"

fonts=$work/font
mkdir -p "$fonts"
cp content/fonts/*.ttf "$fonts/"

models=$work/gltf
mkdir -p "$models"
cp content/models/*.glb "$models/"

status=0
for target in scene_loader content_files font gltf; do
  mkdir -p "$work/new-$target"
  echo "fuzz: $target for ${seconds} s"
  if ! build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$work/new-$target" "$work/$target" "fuzz/regressions/$target" \
    >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "fuzz: $target failed; the input is in $findings/" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" | sed "s/^/fuzz: $target: /"
  fi
done
exit "$status"
