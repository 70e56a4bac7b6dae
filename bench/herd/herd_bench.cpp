// The meadow's herd at work: 30 sheep (and none, for the meadow's own cost) on the navigation
// mesh beside 9 high-budget and 29 low-budget seeded objects, wandering and grazing, or following
// food that moves. CPU time per frame of the whole simulation, and heap allocations (malloc
// included) per frame. The second argument 0 takes the meadow's toys away (the stones, ball,
// stick, lantern and buoy near the start): the physics' trigger test against their bodies
// allocates in Bullet every step, which would hide what the herd costs.

#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/asset_library.hpp"
#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/herd/herd.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "seeds/grabbable_seeds.hpp"
#include "support/allocation_counter.hpp"

namespace fernway {
namespace {

constexpr float kDt = 1.0f / 72.0f;
const Quat kUnrotated(1.0f, 0.0f, 0.0f, 0.0f);

struct Meadow {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(3);
  SceneObject* food = nullptr;
  bool ready = false;

  SceneObject& place(const char* name, const Vec3& at) {
    return engine->instantiate(engine->system<AssetLibrary>().get<Template>(name)->root(), at, kUnrotated);
  }

  Meadow(int sheep, bool toys, bool withFood) {
    setUpEngine(*engine);
    if (!loadContent(*engine, std::string(FERNWAY_SOURCE_DIR) + "/content") || !engine->loadSceneNow("Meadow")) return;
    // The meadow's five sheep and more, in rows ahead of the start; none for the baseline.
    if (!toys) {
      for (const char* name : {"Stone", "Stone2", "Stone3", "Stone4", "Ball", "Stick", "Lantern", "Buoy", "Branch",
                               "BallDispenser", "GardenGate", "Chest"}) {
        if (SceneObject* toy = engine->scene().find(name)) engine->destroy(*toy);
      }
    }
    if (sheep == 0) {
      for (HerdAgent* agent : engine->scene().findAll<HerdAgent>()) engine->destroy(agent->object());
    }
    for (int i = static_cast<int>(engine->scene().findAll<HerdAgent>().size()); i < sheep; ++i) {
      place("Sheep", Vec3(static_cast<float>(i % 6) * 1.6f - 4.0f, 0.0f, 10.0f + static_cast<float>(i / 6) * 1.6f));
    }
    engine->runFrame(kDt);
    SpawnedObjectSystem* budgets = engine->scene().findFirst<SpawnedObjectSystem>();
    if (!budgets) return;
    for (int i = 0; i < 10; ++i) budgets->AddHighAsset(place("Wildflower", Vec3(-8.0f + i * 0.8f, 0.0f, 3.0f)));
    for (int i = 0; i < 30; ++i) budgets->AddLowAsset(place("Wildflower", Vec3(-12.0f + i * 0.8f, 0.0f, 2.0f)));
    if (withFood) food = &engine->scene().createObject("Food");
    // Let the first paths be planned and the growth of the start settle.
    for (int i = 0; i < 72 * 3; ++i) step();
    ready = budgets->highAssetList.size() == 9 && budgets->lowAssetList.size() == 29 &&
            engine->system<Herd>().agentCount() == static_cast<std::size_t>(sheep);
  }

  void step() {
    if (food) {
      // Food that circles 6 m around a point ahead: the herd keeps walking after it.
      const double t = engine->time().time * 0.15;
      food->transform().setPosition(Vec3(6.0f * std::cos(t), 0.0f, 12.0f + 6.0f * std::sin(t)));
      for (HerdAgent* agent : agents) agent->foodTarget = food->transform();
    }
    engine->runFrame(kDt);
  }

  std::vector<HerdAgent*> agents;
};

void runHerd(benchmark::State& state, bool withFood) {
  Meadow meadow(static_cast<int>(state.range(0)), state.range(1) != 0, withFood);
  if (!meadow.ready) {
    state.SkipWithError("the meadow, its sheep or its budgets did not come up");
    return;
  }
  meadow.agents = meadow.engine->scene().findAll<HerdAgent>();
  meadow.agents.reserve(meadow.agents.size());
  long allocations = 0, frames = 0, worst = 0, allocating = 0;
  double walking = 0.0;
  for (auto _ : state) {
    const long before = bench::Allocations::now().mallocs;
    meadow.step();
    const long made = bench::Allocations::now().mallocs - before;
    allocations += made;
    worst = std::max(worst, made);
    allocating += made > 0 ? 1 : 0;
    ++frames;
    state.PauseTiming();
    const Herd& herd = meadow.engine->system<Herd>();
    for (const HerdAgent* agent : meadow.agents) walking += glm::length(herd.velocity(*agent)) > 0.2f ? 1.0 : 0.0;
    state.ResumeTiming();
  }
  state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["most allocs in a frame"] = static_cast<double>(worst);
  // Without the toys these are the frames of the usage event sent every 15 s.
  state.counters["frames that allocated"] = static_cast<double>(allocating);
  state.counters["walking sheep"] = frames ? walking / static_cast<double>(frames) : 0.0;
}

void BM_SheepWanderingBesideTheBudgets(benchmark::State& state) { runHerd(state, false); }
BENCHMARK(BM_SheepWanderingBesideTheBudgets)
    ->Args({0, 1})
    ->Args({30, 1})
    ->Args({0, 0})
    ->Args({30, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_SheepFollowingMovingFood(benchmark::State& state) { runHerd(state, true); }
BENCHMARK(BM_SheepFollowingMovingFood)->Args({30, 1})->Args({30, 0})->Unit(benchmark::kMicrosecond);

// Herds of four sizes wandering a flat field that grows with them (one animal per 25 m²), with
// food appearing for a fifth of them: the frame's time per animal, which should stay flat.
void BM_HerdSizes(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Engine engine{5};
  engine.install<PhysicsWorld>();
  NavMesh& nav = engine.install<NavMesh>();
  engine.install<Herd>();
  const float side = 5.0f * std::sqrt(static_cast<float>(count));
  auto& ground = engine.scene().createObject("Ground").addComponent<BoxCollider>();
  ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
  ground.size = Vec3(side + 4.0f, 1.0f, side + 4.0f);
  ground.refresh();
  if (!nav.build(engine.scene())) {
    state.SkipWithError("the field's mesh did not build");
    return;
  }
  std::vector<HerdAgent*> herd;
  for (int i = 0; i < count; ++i) {
    const Vec2 at = (Vec2(engine.random().value(), engine.random().value()) - 0.5f) * side;
    SceneObject& sheep = engine.scene().createObject("Sheep");
    sheep.transform().setPosition(Vec3(at.x, 0.0f, at.y));
    herd.push_back(&sheep.addComponent<HerdAgent>());
    herd.back()->grazeTime = Vec2(0.5f, 2.0f);
  }
  for (int i = 0; i < count / 5; ++i) {
    SceneObject& food = engine.scene().createObject("Food");
    food.transform().setPosition(herd[static_cast<std::size_t>(i)]->transform().position() + Vec3(4.0f, 0.0f, 0.0f));
    herd[static_cast<std::size_t>(i)]->foodTarget = food.transform();
  }
  for (int i = 0; i < 72 * 3; ++i) engine.runFrame(kDt);
  double walking = 0.0;
  for (auto _ : state) {
    engine.runFrame(kDt);
    state.PauseTiming();
    for (const HerdAgent* agent : herd) walking += agent->walking() ? 1.0 : 0.0;
    state.ResumeTiming();
  }
  state.counters["in the crowd"] = walking / static_cast<double>(state.iterations());
  state.counters["per_animal"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HerdSizes)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
