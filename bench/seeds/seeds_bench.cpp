// The meadow with the seeds: a frame of the whole simulation with 1,000 grown plants registered
// under their limits and 50 seeds in flight, and the number of grown objects over a 30-minute
// planting session, which the limits must keep bounded.

#include <algorithm>
#include <string>

#include <benchmark/benchmark.h>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/xr/headset.hpp"
#include "seeds/growth.hpp"
#include "seeds/lifetimes.hpp"
#include "seeds/seed_choice.hpp"
#include "support/smoke.hpp"

namespace fernway {
namespace {

// Measures what a meadow full of plants costs per frame, and whether planting stays bounded over a
// long session. Both benchmarks build their own engine through the same loader and skip with an
// error when it fails. The first fills the scene before its timed loop and times single frames;
// the second plays a whole session inside its loop, load included. Both report the count of grown
// objects as a counter, taken by walking the scene.
constexpr float kDt = 1.0f / 72.0f;

// Null when the content or the scene fails to load, so callers check it before use. The content
// loads first, as the scene is only tried once that succeeded.
std::unique_ptr<Engine> meadow() {
  auto engine = std::make_unique<Engine>(3);
  setUpEngine(*engine);
  if (!loadContent(*engine, std::string(FERNWAY_SOURCE_DIR) + "/content") || !engine->loadSceneNow("Meadow")) {
    return nullptr;
  }
  return engine;
}

const Template& templateNamed(Engine& engine, const char* name) {
  return *engine.system<AssetLibrary>().get<Template>(name);
}

int grownObjects(Scene& scene) {
  int n = 0;
  for (const auto& o : scene.objects()) {
    // Each object adds 0 or 1, so one with several of these components still counts once, and one
    // already waiting to be destroyed doesn't count.
    n += !o->destroyPending() &&
         (o->getComponent<KOVA_GrowObject_Large>() || o->getComponent<KOVA_GrowObject_Medium>() ||
          o->getComponent<KOVA_GrowObject_Small>() || o->getComponent<KOVA_ObjectCountSmall>() ||
          o->getComponent<KOVA_ObjectCountSpecial>());
  }
  return n;
}

void BM_MeadowFrameWithAThousandPlantsAndFiftySeedsInFlight(benchmark::State& state) {
  auto engine = meadow();
  if (!engine) {
    state.SkipWithError("the meadow did not load");
    return;
  }
  // The loop below plants 334, 333 and 333 of the three kinds, so no kind alone reaches 400.
  KOVA_LimitLarge::instance->maxObjects = 400;
  KOVA_LimitMedium::instance->maxObjects = 400;
  KOVA_LimitSmall::instance->maxObjects = 400;
  const char* kinds[] = {"Fern", "Bush", "Daisy"};
  for (int i = 0; i < 1000; ++i) {
    // A grid of 40 columns and 25 rows, one unit apart: i = 85 gives column 5 and row 2, so x =
    // -15 and z = -3.
    const Vec3 at(static_cast<float>(i % 40) - 20.0f, 0.0f, static_cast<float>(i / 40) - 5.0f);
    engine->instantiate(templateNamed(*engine, kinds[i % 3]).root(), at, Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  // Let them grow and their effects end.
  for (int i = 0; i < bench::frames(72 * 5); ++i) engine->runFrame(kDt);
  for (int i = 0; i < 50; ++i) {
    SceneObject& seed = engine->instantiate(templateNamed(*engine, "Seed").root(),
                                            Vec3(static_cast<float>(i) - 25.0f, 30.0f, 0.0f), Quat(1, 0, 0, 0));
    Rigidbody& body = *seed.getComponent<Rigidbody>();
    // Without gravity the seeds don't drop to the ground and leave flight while frames are timed.
    body.useGravity = false;
    body.setVelocity(Vec3(0.0f, 0.0f, 0.5f));
    if (auto* timer = seed.getComponent<KOVA_KillTimer>()) timer->killDelay = 1e6f;
  }
  // The first frame after the seeds are made stays out of the timing.
  engine->runFrame(kDt);
  for (auto _ : state) engine->runFrame(kDt);
  state.counters["grown"] = grownObjects(engine->scene());
  state.counters["registered"] = static_cast<double>(
      KOVA_LimitLarge::instance->count() + KOVA_LimitMedium::instance->count() + KOVA_LimitSmall::instance->count());
}
BENCHMARK(BM_MeadowFrameWithAThousandPlantsAndFiftySeedsInFlight)->Unit(benchmark::kMicrosecond);

// Half an hour of planting at the meadow's limits: a plant seed every second and a flower burst
// every ten, fired from the hand towards the ground ahead.
void BM_ThirtyMinutesOfPlanting(benchmark::State& state) {
  constexpr float kStep = 1.0f / 30.0f;
  // 30 min x 60 s x 30 frames is 54,000 steps; a smoke run takes 20.
  const int kFrames = bench::frames(30 * 60 * 30);
  int most = 0, last = 0;
  for (auto _ : state) {
    auto engine = meadow();
    if (!engine) {
      state.SkipWithError("the meadow did not load");
      return;
    }
    SimulatedHeadset& device = engine->system<Headset>().simulated();
    device.setConnected(Controller::RightPad);
    const std::string kit = "PlayerRig/TrackingSpace/RightHandAnchor/SeedKit/Launchers/";
    SceneObject* plantKind = engine->scene().findPath(kit + "Plants");
    SceneObject* flowerKind = engine->scene().findPath(kit + "Flowers");
    plantKind->setActive(true);
    engine->runFrame(kStep);
    KOVA_GO_FireSeed& plants = *plantKind->getComponent<KOVA_GO_FireSeed>();
    KOVA_GO_FireSeed& flowers = *flowerKind->getComponent<KOVA_GO_FireSeed>();
    most = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Frame 0 fires flowers, frames 30 to 270 plants, frame 300 flowers again: nine plant shots
      // between bursts.
      if (frame % 30 == 0) {
        const float x = engine->random().range(-4.0f, 4.0f);
        device.setHandPose(Controller::RightPad, Vec3(0.2f, 1.1f, 0.3f), lookRotation(Vec3(x, 0.3f, 6.0f)));
        // The new hand pose gets a frame to take effect before the shot.
        engine->runFrame(kStep);
        (frame % 300 == 0 ? flowers : plants).btnFireSeed();
        continue;
      }
      engine->runFrame(kStep);
      // Sampled half a second after each shot, which also falls within a smoke run's 20 frames.
      if (frame % 30 == 15) most = std::max(most, grownObjects(engine->scene()));
    }
    last = grownObjects(engine->scene());
  }
  state.counters["most grown"] = most;
  state.counters["grown at the end"] = last;
}
BENCHMARK(BM_ThirtyMinutesOfPlanting)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
