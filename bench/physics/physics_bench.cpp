// The physics layer against raw Bullet on one scene: a 32,000-triangle terrain, 1,000 static
// capsules and 50 dynamic spheres (1,000 and 10,000 in the paired step, spread wider). Measures
// one fixed step, and 1,000 ray casts; and the allocations of steady steps, with triggers too.
//
// BM_StepPaired and BM_RaysPaired alternate the two sides within each iteration and report
// their ratio: the figure to read on a loaded machine.
//
// Raw Bullet is built twice: with the configuration the layer uses (static objects asleep and
// kept out of the broadphase pairs among themselves, only active bounds updated each step), which
// isolates what the layer itself costs; and with Bullet's defaults, for reference.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/engine.hpp"
#include "platform/core/random.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"
#include "support/allocation_counter.hpp"

namespace fernway {
namespace {

constexpr float kStep = 0.02f;
constexpr int kStepsPerDrop = 200;  // the spheres are dropped again so that they never all sleep
constexpr int kCellsX = 160;
constexpr int kCellsZ = 100;  // 160 x 100 cells, two triangles each: 32,000 triangles
constexpr int kCapsules = 1000;
constexpr int kSpheres = 50;
constexpr int kRays = 1000;
constexpr float kCapsuleRadius = 0.3f;
constexpr float kCapsuleHeight = 2.0f;
constexpr float kSphereRadius = 0.5f;

float terrainHeight(float x, float z) {
  return 2.0f * std::sin(x * 0.15f) * std::cos(z * 0.2f) + 0.5f * std::sin(x * 0.5f + z * 0.3f);
}

struct SceneLayout {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<Vec3> capsules;
  std::vector<Vec3> spheres;
  std::vector<Vec3> rayOrigins;
  std::vector<Vec3> rayDirections;
};

SceneLayout makeLayout(int sphereCount) {
  SceneLayout out;
  for (int i = 0; i <= kCellsX; ++i) {
    for (int j = 0; j <= kCellsZ; ++j) {
      const float x = static_cast<float>(i - kCellsX / 2);
      const float z = static_cast<float>(j - kCellsZ / 2);
      out.vertices.push_back({x, terrainHeight(x, z), z});
    }
  }
  const auto at = [](int i, int j) { return i * (kCellsZ + 1) + j; };
  for (int i = 0; i < kCellsX; ++i) {
    for (int j = 0; j < kCellsZ; ++j) {
      // Both faces up: cross(b - a, c - a) points along +y.
      out.triangles.insert(out.triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      out.triangles.insert(out.triangles.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  Random random(2024);
  for (int k = 0; k < kCapsules; ++k) {
    const float x = random.range(-78.0f, 78.0f), z = random.range(-48.0f, 48.0f);
    out.capsules.push_back({x, terrainHeight(x, z) + kCapsuleHeight / 2, z});
  }
  // The drop area grows with the count, so that density (and each sphere's contacts) stays alike.
  const float spread = 15.0f * std::sqrt(static_cast<float>(sphereCount) / kSpheres);
  const float halfX = std::min(spread, 78.0f), halfZ = std::min(spread, 48.0f);
  for (int k = 0; k < sphereCount; ++k) {
    const float x = random.range(-halfX, halfX), z = random.range(-halfZ, halfZ);
    out.spheres.push_back({x, terrainHeight(x, z) + random.range(2.0f, 8.0f), z});
  }
  for (int k = 0; k < kRays; ++k) {
    out.rayOrigins.push_back({random.range(-70.0f, 70.0f), random.range(5.0f, 20.0f), random.range(-40.0f, 40.0f)});
    out.rayDirections.push_back(glm::normalize(Vec3(random.range(-1.0f, 1.0f), -1.0f, random.range(-1.0f, 1.0f))));
  }
  return out;
}

const SceneLayout& layout(int sphereCount = kSpheres) {
  static std::map<int, SceneLayout> layouts;
  auto it = layouts.find(sphereCount);
  if (it == layouts.end()) it = layouts.emplace(sphereCount, makeLayout(sphereCount)).first;
  return it->second;
}

constexpr float kRayLength = 200.0f;

// ---- The scene through fernway ----

struct FernwayScene {
  Engine engine{1};
  PhysicsWorld& world = engine.install<PhysicsWorld>();
  std::vector<Rigidbody*> spheres;
  const SceneLayout& places;
  int steps = 0;

  explicit FernwayScene(int sphereCount = kSpheres) : places(layout(sphereCount)) {
    engine.time().fixedDeltaTime = kStep;
    Scene& scene = engine.scene();
    auto& terrain = scene.createObject("Terrain").addComponent<MeshCollider>();
    terrain.vertices = layout().vertices;
    terrain.triangles = layout().triangles;
    terrain.refresh();
    for (const Vec3& p : layout().capsules) {
      SceneObject& o = scene.createObject("Post");
      o.transform().setPosition(p);
      auto& capsule = o.addComponent<CapsuleCollider>();
      capsule.radius = kCapsuleRadius;
      capsule.height = kCapsuleHeight;
      capsule.refresh();
    }
    for (const Vec3& p : places.spheres) {
      SceneObject& o = scene.createObject("Ball");
      o.transform().setPosition(p);
      o.addComponent<SphereCollider>().radius = kSphereRadius;
      spheres.push_back(&o.addComponent<Rigidbody>());
      spheres.back()->maxAngularVelocity = 1e6f;  // raw Bullet has no cap: keep the two scenes alike
    }
    for (Rigidbody* b : spheres) b->getComponent<SphereCollider>()->refresh();
  }

  void step() {
    if (++steps % kStepsPerDrop == 0) drop();
    world.physicsStep(engine, kStep);
  }
  void frame() {
    if (++steps % kStepsPerDrop == 0) drop();
    engine.runFrame(kStep);
  }
  void drop() {
    for (std::size_t k = 0; k < spheres.size(); ++k) {
      spheres[k]->transform().setPositionAndRotation(places.spheres[k], Quat(1.0f, 0.0f, 0.0f, 0.0f));
      spheres[k]->setVelocity(Vec3(0.0f));
      spheres[k]->setAngularVelocity(Vec3(0.0f));
      spheres[k]->wakeUp();
    }
  }
};

// ---- The same scene in raw Bullet ----

struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<Vec3> vertices = layout().vertices;
  std::vector<int> triangles = layout().triangles;
  btTriangleIndexVertexArray mesh{static_cast<int>(triangles.size() / 3), triangles.data(), 3 * sizeof(int),
                                  static_cast<int>(vertices.size()),      &vertices[0].x,   sizeof(Vec3)};
  btBvhTriangleMeshShape terrainShape{&mesh, true};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> spheres;
  const SceneLayout& places;
  int steps = 0;

  explicit RawScene(bool layerConfiguration, int sphereCount = kSpheres) : places(layout(sphereCount)) {
    world.setGravity(btVector3(0, -9.81f, 0));
    const auto addStatic = [&](btCollisionShape* shape, const btVector3& at) {
      std::unique_ptr<btCollisionObject> o;
      if (layerConfiguration) {
        o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->forceActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), 1, 2);
      } else {
        auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, shape));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addRigidBody(body.get());
        o = std::move(body);
      }
      statics.push_back(std::move(o));
    };
    if (layerConfiguration) world.setForceUpdateAllAabbs(false);
    addStatic(&terrainShape, btVector3(0, 0, 0));
    for (const Vec3& p : layout().capsules) {
      shapes.push_back(std::make_unique<btCapsuleShape>(kCapsuleRadius, kCapsuleHeight - 2 * kCapsuleRadius));
      addStatic(shapes.back().get(), btVector3(p.x, p.y, p.z));
    }
    for (const Vec3& p : places.spheres) {
      shapes.push_back(std::make_unique<btSphereShape>(kSphereRadius));
      btVector3 inertia(0, 0, 0);
      shapes.back()->calculateLocalInertia(1.0f, inertia);
      auto body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shapes.back().get(), inertia));
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      body->setDamping(0.0f, 1.0f - std::pow(1.0f / (1.0f + 0.05f * kStep), 1.0f / kStep));
      if (layerConfiguration) {
        world.addRigidBody(body.get(), 2, 1 | 2 | 4);
      } else {
        world.addRigidBody(body.get());
      }
      spheres.push_back(std::move(body));
    }
  }

  void step() {
    if (++steps % kStepsPerDrop == 0) drop();
    world.stepSimulation(kStep, 0);
  }
  void drop() {
    for (std::size_t k = 0; k < spheres.size(); ++k) {
      const Vec3& p = places.spheres[k];
      const btTransform pose(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
      spheres[k]->setWorldTransform(pose);
      spheres[k]->setInterpolationWorldTransform(pose);
      spheres[k]->setLinearVelocity(btVector3(0, 0, 0));
      spheres[k]->setAngularVelocity(btVector3(0, 0, 0));
      spheres[k]->activate(true);
    }
  }
};

// ---- Benchmarks ----

template <class S>
void settle(S& scene) {
  for (int i = 0; i < 50; ++i) scene.step();
}

void BM_StepFernway(benchmark::State& state) {
  FernwayScene scene(static_cast<int>(state.range(0)));
  settle(scene);
  for (auto _ : state) scene.step();
  // Heap allocations of steady steps, over a whole drop cycle (the spheres fall, meet, settle).
  const auto before = bench::Allocations::now();
  for (int i = 0; i < kStepsPerDrop; ++i) scene.step();
  const auto made = bench::Allocations::now() - before;
  state.counters["news/step"] = static_cast<double>(made.news) / kStepsPerDrop;
  state.counters["mallocs/step"] = static_cast<double>(made.mallocs) / kStepsPerDrop;
}
BENCHMARK(BM_StepFernway)->Arg(kSpheres)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Triggers as the worlds have them: two hands' trigger spheres on kinematic bodies over a trigger
// MeshCollider (the terrain's), and trigger zones that compound bodies rest in. Contact queries
// used to build (and allocate) a narrow-phase algorithm per pair per step.
void BM_StepWithTriggers(benchmark::State& state) {
  FernwayScene scene;
  Scene& s = scene.engine.scene();
  auto& ground = s.createObject("TerrainTrigger").addComponent<MeshCollider>();
  ground.vertices = layout().vertices;
  ground.triangles = layout().triangles;
  ground.isTrigger = true;
  ground.refresh();
  std::vector<Transform*> hands;
  for (float x : {-0.3f, 0.3f}) {
    SceneObject& hand = s.createObject("Hand");
    hand.transform().setPosition(Vec3(x, terrainHeight(x, 0.0f) + 0.05f, 0.0f));
    auto& palm = hand.addComponent<SphereCollider>();
    palm.radius = 0.1f;
    palm.isTrigger = true;
    palm.refresh();
    hand.addComponent<Rigidbody>().isKinematic = true;
    hands.push_back(&hand.transform());
  }
  for (int k = 0; k < 8; ++k) {
    // Away from where the spheres drop: a sphere meeting a compound has Bullet allocate (raw
    // Bullet as well), which is not what this measures.
    const float x = -20.0f + 5.0f * static_cast<float>(k), y = terrainHeight(x, 40.0f) + 1.0f;
    auto& zone = s.createObject("Zone").addComponent<BoxCollider>();
    zone.transform().setPosition(Vec3(x, y, 40.0f));
    zone.size = Vec3(3.0f);
    zone.isTrigger = true;
    zone.refresh();
    SceneObject& crate = s.createObject("Crate");
    crate.transform().setPosition(Vec3(x, y, 40.0f));
    for (float dx : {-0.3f, 0.3f}) {
      SceneObject& part = s.createObject("Part", &crate.transform());
      part.transform().setLocalPosition(Vec3(dx, 0.0f, 0.0f));
      part.addComponent<BoxCollider>().size = Vec3(0.5f);
    }
    crate.addComponent<Rigidbody>().useGravity = false;
  }
  for (int i = 0; i < 4; ++i) settle(scene);  // the crates fall asleep
  int frame = 0;
  const auto sway = [&] {
    // The hands sway a little each step, as tracked hands do.
    const float t = 0.02f * static_cast<float>(++frame);
    for (std::size_t h = 0; h < hands.size(); ++h) {
      const float x = (h == 0 ? -0.3f : 0.3f) + 0.05f * std::sin(t);
      hands[h]->setPosition(Vec3(x, terrainHeight(x, 0.0f) + 0.05f, 0.0f));
    }
  };
  for (auto _ : state) {
    sway();
    scene.step();
  }
  const auto before = bench::Allocations::now();
  for (int i = 0; i < kStepsPerDrop; ++i) {
    sway();
    scene.step();
  }
  const auto made = bench::Allocations::now() - before;
  state.counters["news/step"] = static_cast<double>(made.news) / kStepsPerDrop;
  state.counters["mallocs/step"] = static_cast<double>(made.mallocs) / kStepsPerDrop;
}
BENCHMARK(BM_StepWithTriggers)->Unit(benchmark::kMicrosecond);

void BM_StepRawSameConfiguration(benchmark::State& state) {
  RawScene scene(true, static_cast<int>(state.range(0)));
  settle(scene);
  for (auto _ : state) scene.step();
}
BENCHMARK(BM_StepRawSameConfiguration)->Arg(kSpheres)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StepRawBulletDefaults(benchmark::State& state) {
  RawScene scene(false);
  settle(scene);
  for (auto _ : state) scene.step();
}
BENCHMARK(BM_StepRawBulletDefaults)->Unit(benchmark::kMicrosecond);

// The whole engine frame around the step (components' hooks, time), for reference.
void BM_FrameFernway(benchmark::State& state) {
  FernwayScene scene;
  settle(scene);
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_FrameFernway)->Unit(benchmark::kMicrosecond);

void BM_RaysFernway(benchmark::State& state) {
  FernwayScene scene;
  settle(scene);
  const SceneLayout& s = layout();
  int hits = 0;
  for (auto _ : state) {
    for (int k = 0; k < kRays; ++k) {
      auto hit = scene.world.raycast(s.rayOrigins[k], s.rayDirections[k], kRayLength);
      hits += hit ? 1 : 0;
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["hits/cast"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
BENCHMARK(BM_RaysFernway)->Unit(benchmark::kMicrosecond);

void BM_RaysRaw(benchmark::State& state) {
  RawScene scene(true);
  settle(scene);
  const SceneLayout& s = layout();
  int hits = 0;
  for (auto _ : state) {
    for (int k = 0; k < kRays; ++k) {
      const Vec3 o = s.rayOrigins[k], e = o + s.rayDirections[k] * kRayLength;
      const btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
      btCollisionWorld::ClosestRayResultCallback result(from, to);
      // Bullet filters both ways: the ray's group must be in every object's mask.
      result.m_collisionFilterGroup = -1;
      scene.world.rayTest(from, to, result);
      hits += result.hasHit() ? 1 : 0;
      benchmark::DoNotOptimize(result.m_hitPointWorld);
    }
  }
  state.counters["hits/cast"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
BENCHMARK(BM_RaysRaw)->Unit(benchmark::kMicrosecond);

// The two scenes stepped alternately in each iteration, so that both meet the same machine load;
// the counters give each side's mean time and their ratio.
using Clock = std::chrono::steady_clock;

double micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

void BM_StepPaired(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  FernwayScene ours(count);
  RawScene raw(true, count);
  settle(ours);
  settle(raw);
  double oursTime = 0.0, rawTime = 0.0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ours.step();
    const auto b = Clock::now();
    raw.step();
    const auto c = Clock::now();
    oursTime += micros(a, b);
    rawTime += micros(b, c);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["fernway_us"] = oursTime / n;
  state.counters["raw_us"] = rawTime / n;
  state.counters["ratio"] = oursTime / rawTime;
}
BENCHMARK(BM_StepPaired)->Arg(kSpheres)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RaysPaired(benchmark::State& state) {
  FernwayScene ours;
  RawScene raw(true);
  settle(ours);
  settle(raw);
  const SceneLayout& s = layout();
  double oursTime = 0.0, rawTime = 0.0;
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int k = 0; k < kRays; ++k)
      benchmark::DoNotOptimize(ours.world.raycast(s.rayOrigins[k], s.rayDirections[k], kRayLength));
    const auto b = Clock::now();
    for (int k = 0; k < kRays; ++k) {
      const Vec3 o = s.rayOrigins[k], e = o + s.rayDirections[k] * kRayLength;
      const btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
      btCollisionWorld::ClosestRayResultCallback result(from, to);
      result.m_collisionFilterGroup = -1;
      raw.world.rayTest(from, to, result);
      benchmark::DoNotOptimize(result.m_hitPointWorld);
    }
    const auto c = Clock::now();
    oursTime += micros(a, b);
    rawTime += micros(b, c);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["fernway_us"] = oursTime / n;
  state.counters["raw_us"] = rawTime / n;
  state.counters["ratio"] = oursTime / rawTime;
}
BENCHMARK(BM_RaysPaired)->Unit(benchmark::kMicrosecond);

// A whole scene torn down (the engine loads an empty one): N balls at rest on a ground, each with
// its contact and Bullet's pair with the ground, and as many static posts beside them. The time
// of the teardown alone, per collider.
void BM_SceneTeardown(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Engine>(1);
    Engine& engine = *made;
    engine.install<PhysicsWorld>();
    engine.time().fixedDeltaTime = kStep;
    Scene& scene = engine.scene();
    auto& ground = scene.createObject("Ground").addComponent<BoxCollider>();
    ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground.size = Vec3(1000.0f, 1.0f, 1000.0f);
    ground.refresh();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int k = 0; k < count; ++k) {
      const float x = static_cast<float>(k % side) - side / 2.0f, z = static_cast<float>(k / side) - side / 2.0f;
      SceneObject& ball = scene.createObject("Ball");
      ball.transform().setPosition(Vec3(x, kSphereRadius * 0.5f, z));
      ball.addComponent<SphereCollider>().radius = kSphereRadius * 0.5f;
      ball.addComponent<Rigidbody>();
      SceneObject& post = scene.createObject("Post");
      post.transform().setPosition(Vec3(x + 0.5f, 1.0f, z + 0.5f));
      post.addComponent<CapsuleCollider>().radius = 0.1f;
    }
    for (int i = 0; i < 3; ++i) engine.runFrame(kStep);
    state.ResumeTiming();
    engine.resetScene("Empty");
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  state.counters["colliders"] = 2.0 * count + 1;
  state.counters["per_collider"] =
      benchmark::Counter(2.0 * count + 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneTeardown)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
