// The teleport arc's worst case against the ray tests it is made of, and the meadow's
// navigation-mesh build at load.
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "locomotion/arc_teleport.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {
namespace {

// The meadow, loaded and started, with its rig's teleport.
struct Meadow {
  Engine engine{1};
  VROculusTeleport* teleport = nullptr;
  Ref<Transform> hand;

  bool load(benchmark::State& state) {
    setUpEngine(engine);
    if (auto loaded = loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content"); !loaded) {
      state.SkipWithError(loaded.error().c_str());
      return false;
    }
    if (auto scene = engine.loadSceneNow("Meadow"); !scene) {
      state.SkipWithError(scene.error().c_str());
      return false;
    }
    for (int i = 0; i < 3; ++i) engine.runFrame(1.0f / 72.0f);
    // The teleport and the movement core it serves sit together below the rig.
    SceneObject* rig = engine.scene().findWithTag("Player");
    teleport = rig ? rig->getComponentInChildren<VROculusTeleport>() : nullptr;
    const VRMovementOculus* core = teleport ? teleport->getComponent<VRMovementOculus>() : nullptr;
    if (!teleport || !core || !core->rightController) {
      state.SkipWithError("the meadow's rig has no teleport");
      return false;
    }
    hand = core->rightController;
    return true;
  }
  // Aims the teleport on a layer nothing is on and casts once: the worst case's points.
  std::vector<Vec3> worstCaseArc() {
    teleport->myLayers = LayerMask::of(4);
    teleport->CastArc(hand);
    return teleport->arcPoints();
  }
};

// An arc on a layer nothing is on: every one of its 1000 segments is a ray test that misses.
void BM_WorstCaseArc(benchmark::State& state) {
  Meadow meadow;
  if (!meadow.load(state)) return;
  VROculusTeleport& teleport = *meadow.teleport;
  teleport.myLayers = LayerMask::of(4);
  for (auto _ : state) teleport.CastArc(meadow.hand);
  if (teleport.arcPoints().size() != VROculusTeleport::kMaxArcSegments + 1)
    state.SkipWithError("the arc hit something");
  state.counters["segments"] = static_cast<double>(teleport.arcPoints().size() - 1);
}
BENCHMARK(BM_WorstCaseArc)->Unit(benchmark::kMicrosecond);

// The same segments as plain Bullet closest-hit ray tests in the same world; the hits.
int rawRayTests(btCollisionWorld& world, const std::vector<Vec3>& points) {
  int hits = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const btVector3 from(points[i].x, points[i].y, points[i].z);
    const btVector3 to(points[i + 1].x, points[i + 1].y, points[i + 1].z);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    // Bullet filters both ways: with its default group of 1 the ray would pass over the
    // statics, kinematic bodies, character and triggers that fernway's rays test.
    result.m_collisionFilterGroup = -1;
    world.rayTest(from, to, result);
    hits += result.hasHit() ? 1 : 0;
  }
  return hits;
}

void BM_RawBulletRayTests(benchmark::State& state) {
  Meadow meadow;
  if (!meadow.load(state)) return;
  const std::vector<Vec3> points = meadow.worstCaseArc();
  btDiscreteDynamicsWorld& world = meadow.engine.system<PhysicsWorld>().bulletWorld();
  int hits = 0;
  for (auto _ : state) hits += rawRayTests(world, points);
  benchmark::DoNotOptimize(hits);
  state.counters["segments"] = static_cast<double>(points.size() - 1);
}
BENCHMARK(BM_RawBulletRayTests)->Unit(benchmark::kMicrosecond);

// The two alternately in each iteration, so that both meet the same machine load: the ratio is
// the figure to read.
void BM_WorstCaseArcPaired(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Meadow meadow;
  if (!meadow.load(state)) return;
  const std::vector<Vec3> points = meadow.worstCaseArc();
  VROculusTeleport& teleport = *meadow.teleport;
  btDiscreteDynamicsWorld& world = meadow.engine.system<PhysicsWorld>().bulletWorld();
  double arc = 0.0, raw = 0.0;
  int hits = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    teleport.CastArc(meadow.hand);
    const auto b = Clock::now();
    hits += rawRayTests(world, points);
    const auto c = Clock::now();
    arc += std::chrono::duration<double, std::micro>(b - a).count();
    raw += std::chrono::duration<double, std::micro>(c - b).count();
  }
  benchmark::DoNotOptimize(hits);
  const auto n = static_cast<double>(state.iterations());
  state.counters["arc_us"] = arc / n;
  state.counters["raw_us"] = raw / n;
  state.counters["ratio"] = arc / raw;
}
BENCHMARK(BM_WorstCaseArcPaired)->Unit(benchmark::kMicrosecond);

void BM_MeadowNavMeshBuild(benchmark::State& state) {
  Meadow meadow;
  if (!meadow.load(state)) return;
  NavMesh& nav = meadow.engine.system<NavMesh>();
  for (auto _ : state) {
    if (!nav.build(meadow.engine.scene())) state.SkipWithError("the meadow's mesh did not build");
  }
  state.counters["polygons"] = static_cast<double>(nav.polygonCount());
}
BENCHMARK(BM_MeadowNavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
