// A flock of 200 birds with 10 landing spots on a branch that sways as if held: every 12 s the
// spots call a bird each and 8 s later release them, so frames mix flocking, approaching,
// sitting and taking off. Measures the CPU time of a frame of the engine with the flock (its
// birds are scene objects: a body, a head and two wings each) and counts heap allocations
// (malloc and new) in the frames after start-up.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/flock/flock.hpp"
#include "support/allocation_counter.hpp"
#include "support/smoke.hpp"

namespace fernway {
namespace {

constexpr int kFps = 72;
constexpr float kDt = 1.0f / kFps;
constexpr int kBirds = 200;
constexpr int kSpots = 10;
constexpr int kCycle = 12 * kFps;
constexpr int kCallFrame = 0;
constexpr int kReleaseFrame = 8 * kFps;

struct FlockScene {
  Engine engine{7};
  BirdFlock* flock = nullptr;
  SceneObject* branch = nullptr;
  std::vector<LandingSpot*> spots;
  int frame = 0;

  // The home area grows with the count when `sameDensity`, so that each bird has as many
  // neighbours in every size of flock.
  explicit FlockScene(int birds = kBirds, bool sameDensity = false) {
    Scene& scene = engine.scene();
    SceneObject& home = scene.createObject("Flock");
    flock = &home.addComponent<BirdFlock>();
    flock->count = birds;
    flock->homeRadius = 20.0f * (sameDensity ? std::sqrt(static_cast<float>(birds) / kBirds) : 1.0f);
    branch = &scene.createObject("Branch");
    branch->transform().setPosition(Vec3(0.0f, 1.4f, 3.0f));
    for (int i = 0; i < kSpots; ++i) {
      SceneObject& perch = scene.createObject("Perch", &branch->transform());
      perch.transform().setLocalPosition(Vec3(0.0f, 0.03f, static_cast<float>(i) * 0.1f));
      spots.push_back(&perch.addComponent<LandingSpot>());
    }
    for (int i = 0; i < bench::frames(2 * kCycle); ++i) runFrame();
  }

  void runFrame() {
    const int f = frame % kCycle;
    for (LandingSpot* s : spots) {
      if (f == kCallFrame) s->CallBird();
      if (f == kReleaseFrame) s->ReleaseBird();
    }
    const float t = static_cast<float>(frame) * kDt;
    branch->transform().setPosition(Vec3(0.2f * std::sin(t), 1.4f + 0.1f * std::sin(2.0f * t), 3.0f));
    engine.runFrame(kDt);
    ++frame;
  }
};

void BM_FlockFrame(benchmark::State& state) {
  FlockScene scene;
  long allocations = 0, frames = 0, sittingFrames = 0;
  for (auto _ : state) {
    const long before = bench::Allocations::now().mallocs;
    scene.runFrame();
    allocations += bench::Allocations::now().mallocs - before;
    ++frames;
    for (LandingSpot* s : scene.spots) sittingFrames += s->occupied();
  }
  state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["sitting birds/frame"] =
      frames ? static_cast<double>(sittingFrames) / static_cast<double>(frames) : 0.0;
}

// Whole cycles, so every run sees the same mix of calls, landings and releases.
BENCHMARK(BM_FlockFrame)->Iterations(bench::iterations(kCycle * 10))->Unit(benchmark::kMicrosecond);

// Flocks of four sizes, in the same home area (more neighbours each as they grow) and at the
// same density (a home area that grows with them): the time of a frame and per bird.
void BM_FlockSizes(benchmark::State& state) {
  const auto birds = static_cast<int>(state.range(0));
  FlockScene scene(birds, state.range(1) != 0);
  for (auto _ : state) scene.runFrame();
  // Seconds of a frame per bird.
  state.counters["per_bird"] =
      benchmark::Counter(birds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlockSizes)
    ->ArgsProduct({{625, 1250, 2500, 5000}, {0, 1}})
    ->Iterations(bench::iterations(kCycle))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
