#!/usr/bin/env bash
# Prints the tables of docs/performance.md on costs that grow with the world (trigger pairs, the
# pointer, flocks, scene teardown, herds, rays): this release build beside another, round by
# round, so that both meet the same load. Build the other from the revision before, e.g.
#   mkdir -p /tmp/before && git archive REV | tar -x -C /tmp/before
#   cmake -S /tmp/before --preset release && cmake --build /tmp/before/build/release -j4
#   scripts/performance-figures.sh /tmp/before/build/release
# A benchmark the other build lacks shows only this build's figures (run with one argument: "-").
set -euo pipefail
cd "$(dirname "$0")/.."
before=${1:?usage: scripts/performance-figures.sh BEFORE_BUILD [AFTER_BUILD]}
after=${2:-build/release}
figures() {
  if [ "$before" = - ]; then
    python3 scripts/bench-figures.py --after "$after" "$@"
  else
    python3 scripts/bench-figures.py --before "$before" --after "$after" "$@"
  fi
}

echo "### The worlds' simulation frames"
figures --rounds 2 bench/worlds/bench_worlds 'BM_WorldSimulation' real_time
echo
echo "### The app loop, first world, and with 10,000 more objects"
figures bench/app/bench_app 'BM_AppLoopFirstWorld' real_time
echo
echo "### Rays against raw Bullet"
figures --min-time 1 bench/physics/bench_physics 'BM_RaysPaired' ratio fernway_us raw_us
figures --min-time 1 bench/locomotion/bench_locomotion 'BM_WorstCaseArcPaired' ratio arc_us raw_us
echo
echo "### Flocks"
figures --rounds 2 bench/flock/bench_flock 'BM_FlockSizes' real_time per_bird
echo
echo "### Scene teardown"
figures bench/physics/bench_physics 'BM_SceneTeardown' real_time per_collider
echo
echo "### Herds"
figures bench/herd/bench_herd 'BM_HerdSizes' real_time per_animal 'in the crowd'
