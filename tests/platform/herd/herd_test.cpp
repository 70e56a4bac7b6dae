/*
 * Puts sheep on a flat walkable field and checks how they graze, wander, walk to food, eat and
 * keep apart as the engine runs. Field installs the physics, navigation and herd services, lays
 * the ground and builds the mesh, then hands out sheep one by one. A test places sheep and food,
 * runs frames and reads back positions, states and velocities, mostly as bounds, since the exact
 * paths are not fixed here. Two tests use an engine of their own: one to compare seeds, one to
 * start without a mesh.
 */
#include "platform/herd/herd.hpp"

#include <memory>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// Distance over the ground only. Height is left out, so small differences in y don't count.
float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// A flat 30 m field with a navigation mesh, and sheep with four legs and a head.
struct Field {
  Engine& engine;
  explicit Field(Engine& e, bool withMesh = true) : engine(e) {
    engine.install<PhysicsWorld>();
    NavMesh& nav = engine.install<NavMesh>();
    engine.install<Herd>();
    SceneObject& ground = engine.scene().createObject("Ground");
    // The box is 1 m high and centred at -0.5, so its top lies at y = 0, where the sheep are
    // placed.
    ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    BoxCollider& box = ground.addComponent<BoxCollider>();
    box.size = Vec3(30.0f, 1.0f, 30.0f);
    // Follows the change of size and comes before the mesh is built from the scene, which has to
    // find the ground at its full 30 m.
    box.refresh();
    if (withMesh) {
      EXPECT_TRUE(nav.build(engine.scene()));
    }
  }
  HerdAgent& sheep(const std::string& name, const Vec3& at) {
    SceneObject& o = engine.scene().createObject(name);
    o.transform().setPosition(at);
    HerdAgent& agent = o.addComponent<HerdAgent>();
    // The order matters to the tests: legs[0] and legs[3] are FL and BR, a diagonal pair. The legs
    // and the head are filled in before the next frame runs.
    for (const char* leg : {"FL", "FR", "BL", "BR"}) {
      agent.legs.emplace_back(engine.scene().createObject(leg, &o.transform()).transform());
    }
    agent.head = engine.scene().createObject("Neck", &o.transform()).transform();
    return agent;
  }
};

class HerdTest : public EngineFixture {
 protected:
  // Must stay ahead of `herd`: its constructor installs the service that the next member looks up,
  // and looking up a missing service throws.
  Field field{engine};
  Herd& herd = engine.system<Herd>();
};

TEST_F(HerdTest, WithoutFoodASheepGrazesThenWandersOnTheMeshSwingingItsLegs) {
  HerdAgent& a = field.sheep("A", Vec3(0.0f, 0.0f, 0.0f));
  // Both ends are 1, so the first graze lasts a second and leaves most of the run for wandering.
  a.grazeTime = Vec2(1.0f, 1.0f);
  runFrames(2);
  EXPECT_EQ(a.state(), HerdAgent::State::Grazing);
  EXPECT_EQ(herd.agentCount(), 1u);
  const Vec3 start = a.transform().position();
  bool swung = false, wandered = false;
  float farthest = 0.0f;
  for (int i = 0; i < 64 * 8; ++i) {
    runFrames(1);
    wandered = wandered || a.state() == HerdAgent::State::Wandering;
    // The legs are looked at only while the sheep really moves; a standing one has no swing to
    // compare.
    if (glm::length(herd.velocity(a)) > 0.5f) {
      swung = swung || glm::angle(a.legs[0]->localRotation()) > glm::radians(5.0f);
      // The diagonal legs swing together, the others against them.
      EXPECT_NEAR(glm::dot(a.legs[0]->localRotation(), a.legs[3]->localRotation()), 1.0f, 1e-4f);
    }
    farthest = std::max(farthest, flat(a.transform().position(), start));
    EXPECT_NEAR(a.transform().position().y, 0.0f, 0.15f) << "on the ground";
  }
  EXPECT_TRUE(wandered);
  EXPECT_TRUE(swung);
  EXPECT_GT(farthest, 0.5f);
  EXPECT_LE(farthest, a.wanderRadius * 2.0f + 1.0f);
}

TEST_F(HerdTest, SheepWalkToTheirFoodWithoutOverlappingStopBesideItAndEat) {
  HerdAgent& a = field.sheep("A", Vec3(-6.0f, 0.0f, -4.0f));
  HerdAgent& b = field.sheep("B", Vec3(-6.0f, 0.0f, 4.0f));
  HerdAgent& c = field.sheep("C", Vec3(-7.0f, 0.0f, 0.0f));
  SceneObject& food = scene().createObject("Food");
  food.transform().setPosition(Vec3(6.0f, 0.0f, 0.0f));
  runFrames(1);
  for (HerdAgent* s : {&a, &b, &c}) s->foodTarget = food.transform();
  // Starts above any distance possible on the field, whose diagonal is about 42 m, so the first
  // frame replaces it.
  float closest = 100.0f;
  runFrames(1);
  for (HerdAgent* s : {&a, &b, &c}) EXPECT_EQ(s->state(), HerdAgent::State::Walking);
  for (int i = 0; i < 64 * 12; ++i) {
    runFrames(1);
    // Takes the nearest that any two of the three come in any frame, not just at the end, so a
    // brief overlap on the way would show too.
    closest = std::min({closest, flat(a.transform().position(), b.transform().position()),
                        flat(a.transform().position(), c.transform().position()),
                        flat(b.transform().position(), c.transform().position())});
  }
  EXPECT_GT(closest, 0.5f) << "they steer around each other";
  int eating = 0;
  for (HerdAgent* s : {&a, &b, &c}) {
    EXPECT_LT(flat(s->transform().position(), food.transform().position()), 3.0f) << s->object().name();
    eating += s->state() == HerdAgent::State::Eating ? 1 : 0;
  }
  // One is enough: the sheep share a single food, and the others may have to stand behind, within
  // the 3 m checked above.
  EXPECT_GE(eating, 1);
  EXPECT_LT(glm::length(herd.velocity(a)) + glm::length(herd.velocity(b)) + glm::length(herd.velocity(c)), 1.0f)
      << "they stand and eat";

  // The food is eaten up: they wander again.
  engine.destroy(food);
  // The food is torn down at the end of the first frame; in the second the sheep find their target
  // gone.
  runFrames(2);
  for (HerdAgent* s : {&a, &b, &c}) {
    EXPECT_NE(s->state(), HerdAgent::State::Eating);
    EXPECT_NE(s->state(), HerdAgent::State::Walking);
  }
}

// Left to wander, free sheep drift across the field; one with a home radius keeps to its
// pasture, while food outside it still draws it out.
TEST_F(HerdTest, AHomeRadiusKeepsWanderingSheepOnTheirPasture) {
  HerdAgent& free = field.sheep("Free", Vec3(-5.0f, 0.0f, 0.0f));
  HerdAgent& kept = field.sheep("Kept", Vec3(5.0f, 0.0f, 0.0f));
  kept.homeRadius = 2.5f;
  for (HerdAgent* s : {&free, &kept}) {
    s->wanderRadius = 4.0f;
    // Short grazes fit many wanders into the run, so that a drift has time to build up.
    s->grazeTime = Vec2(0.2f, 0.5f);
  }
  runFrames(1);
  const Vec3 freeStart = free.transform().position(), keptStart = kept.transform().position();
  float freeFarthest = 0.0f, keptFarthest = 0.0f;
  for (int i = 0; i < 64 * 90; ++i) {
    runFrames(1);
    freeFarthest = std::max(freeFarthest, flat(free.transform().position(), freeStart));
    keptFarthest = std::max(keptFarthest, flat(kept.transform().position(), keptStart));
  }
  // 5 m is more than the wander radius of 4, so the free sheep can't get there by a single wander
  // from its start.
  EXPECT_GT(freeFarthest, 5.0f) << "without a home a wander starts from wherever the sheep stands";
  EXPECT_GT(keptFarthest, 1.0f) << "it still wanders";
  // With a radius of 2.5 the kept sheep may stray up to 3.3 m from its start, the 0.8 being a
  // margin.
  EXPECT_LT(keptFarthest, kept.homeRadius + 0.8f);

  SceneObject& food = scene().createObject("Food");
  // 9 m from where the kept sheep started, far outside its radius of 2.5. Food takes precedence
  // over the pasture.
  food.transform().setPosition(Vec3(5.0f, 0.0f, 9.0f));
  kept.foodTarget = food.transform();
  runFor(10.0);
  EXPECT_EQ(kept.state(), HerdAgent::State::Eating);
}

TEST_F(HerdTest, FoodThatMovesIsFollowed) {
  HerdAgent& a = field.sheep("A", Vec3(0.0f, 0.0f, 0.0f));
  SceneObject& food = scene().createObject("Food");
  food.transform().setPosition(Vec3(4.0f, 0.0f, 0.0f));
  a.foodTarget = food.transform();
  runFor(5.0);
  EXPECT_LT(flat(a.transform().position(), food.transform().position()), a.eatDistance + 0.1f);
  // Only the food's transform moves and the target isn't set again, so the sheep has to notice the
  // new place by itself and leave the old one.
  food.transform().setPosition(Vec3(-6.0f, 0.0f, 5.0f));
  runFor(10.0);
  EXPECT_LT(flat(a.transform().position(), food.transform().position()), a.eatDistance + 0.1f);
  EXPECT_EQ(a.state(), HerdAgent::State::Eating);
}

TEST_F(HerdTest, AHerdThatOutgrowsItsCrowdKeepsEveryAnimalWalkingWhereItWent) {
  // The crowd is made for the first ones; as many again join while they walk to their food.
  const Vec3 foodAt(0.0f, 0.0f, 12.0f);
  SceneObject& food = scene().createObject("Food");
  food.transform().setPosition(foodAt);
  std::vector<HerdAgent*> sheep;
  const auto flockOf = [&](int count, float z) {
    for (int i = 0; i < count; ++i) {
      // Rows of ten, 2.5 m apart: x runs from -11 to 11.5, and each further row lies 2.5 m further
      // from the food.
      const Vec3 at(static_cast<float>(i % 10) * 2.5f - 11.0f, 0.0f, z - static_cast<float>(i / 10) * 2.5f);
      sheep.push_back(&field.sheep(fmt::format("Sheep{}", sheep.size()), at));
      sheep.back()->foodTarget = food.transform();
    }
  };
  flockOf(Herd::kFewestAgents, -2.0f);
  runFrames(2);
  const int first = herd.capacity();
  ASSERT_EQ(first, Herd::kFewestAgents);
  std::vector<float> before;
  runFor(1.0);
  // Measured just before the second group joins, so the progress checked at the end spans the
  // moment when the crowd is remade.
  for (const HerdAgent* s : sheep) before.push_back(flat(s->transform().position(), foodAt));
  flockOf(Herd::kFewestAgents, -8.0f);
  runFrames(2);
  // One group fills the first crowd exactly, and the second needs twice the room.
  EXPECT_EQ(herd.capacity(), 2 * first);
  EXPECT_EQ(herd.agentCount(), sheep.size());
  runFor(1.0);
  for (std::size_t i = 0; i < sheep.size(); ++i) {
    EXPECT_TRUE(sheep[i]->walking()) << sheep[i]->object().name();
    // The first ones go on towards the food without stopping where the crowd was remade.
    if (i < before.size()) {
      EXPECT_LT(flat(sheep[i]->transform().position(), foodAt), before[i] - 0.5f) << i;
    }
  }
}

TEST(HerdDeterminism, TheSameSeedWalksTheSameWay) {
  auto run = [](std::uint64_t seed) {
    Engine engine(seed);
    Field field(engine);
    std::vector<HerdAgent*> sheep;
    // They have no food, so where they go is left to their own wandering, the part that depends on
    // the seed.
    for (int i = 0; i < 6; ++i) sheep.push_back(&field.sheep(fmt::format("S{}", i), Vec3(i * 1.5f - 4.0f, 0.0f, 0.0f)));
    for (int i = 0; i < 64 * 20; ++i) engine.runFrame(1.0f / 64.0f);
    std::vector<Vec3> at;
    for (HerdAgent* s : sheep) at.push_back(s->transform().position());
    return at;
  };
  const auto first = run(9), again = run(9), other = run(10);
  EXPECT_EQ(first, again);
  // Without this, a herd that ignored the seed, or never moved, would pass the check above.
  EXPECT_NE(first, other);
}

TEST(HerdWithoutMesh, ASheepWithNoMeshStandsStillAndSaysSoOnce) {
  Engine engine(1);
  // The navigation service is installed but its mesh is left unbuilt.
  Field field(engine, false);
  HerdAgent& a = field.sheep("Lonely", Vec3(1.0f, 0.0f, 1.0f));
  SceneObject& food = engine.scene().createObject("Food");
  food.transform().setPosition(Vec3(5.0f, 0.0f, 5.0f));
  a.foodTarget = food.transform();
  for (int i = 0; i < 64 * 3; ++i) engine.runFrame(1.0f / 64.0f);
  EXPECT_EQ(a.transform().position(), Vec3(1.0f, 0.0f, 1.0f));
  // 192 frames have run, so a count of 1 shows that the message isn't repeated each frame.
  EXPECT_EQ(engine.log().count(LogLevel::Info, "HerdAgent on 'Lonely': no navigation mesh under it"), 1u);
  // A mesh built later is found.
  ASSERT_TRUE(engine.system<NavMesh>().build(engine.scene()));
  // Six seconds for a walk of about 5.7 m less the eating distance. The sheep keeps its food
  // target from before and isn't added again.
  for (int i = 0; i < 64 * 6; ++i) engine.runFrame(1.0f / 64.0f);
  EXPECT_LT(flat(a.transform().position(), food.transform().position()), a.eatDistance + 0.1f);
}

}  // namespace
}  // namespace fernway::testing
