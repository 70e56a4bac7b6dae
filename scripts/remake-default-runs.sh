#!/usr/bin/env bash
# Remakes the expected timelines and pictures of tests/app/default-runs/ (the runs that every
# comfort setting at its default must leave as they were). Run it after a change that is meant
# to alter those runs (new art, a changed scene), with the binary of that change, and look at the
# pictures and the timelines' diff before committing them.
#   scripts/remake-default-runs.sh [FERNWAY]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fernway="${1:-$root/build/release/src/app/fernway}"
[ -x "$fernway" ] || { echo "remake-default-runs: no fernway at '$fernway' (build the release preset first)" >&2; exit 1; }
data="$root/tests/app/default-runs"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$root"
grep -v '^#' "$data/cases.txt" | while read -r name args; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086 # the arguments are words of the cases file
  XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" \
    "$fernway" $args --screenshot "$data/$name.png" >"$data/$name.txt" </dev/null
  echo "remade: $data/$name.txt, $data/$name.png"
done
