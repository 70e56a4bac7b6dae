#pragma once
// A smoke run (FERNWAY_BENCH_SMOKE set, as scripts/bench-smoke.sh does) only checks that every
// benchmark still runs to its end and measures something: each takes the least time and the
// fewest iterations it can, whatever it asks for when it measures.

#include <algorithm>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace fernway::bench {

inline bool smokeRun() {
  static const bool smoke = std::getenv("FERNWAY_BENCH_SMOKE") != nullptr;
  return smoke;
}
inline double minTime(double seconds) { return smokeRun() ? 0.01 : seconds; }
inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return smokeRun() ? 1 : n; }
// Frames (or rounds) a benchmark runs before or around what it measures: at most 20 in a smoke run.
inline int frames(int n) { return smokeRun() ? std::min(n, 20) : n; }

}  // namespace fernway::bench
