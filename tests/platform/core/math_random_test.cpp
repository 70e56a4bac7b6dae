/*
 * Checks the random source, its repeatability and the engine's clock. The draws are tested against
 * their bounds, whole runs of moving objects are compared by seed, and game time is measured over
 * a long run, with scaling and with unusable frame times.
 */
#include <gmock/gmock.h>

#include "platform/core/random.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

TEST(RandomTest, WholeNumbersExcludeTheUpperBoundRealsIncludeBoth) {
  Random random(7);
  bool sawLow = false;
  // With 360 possible values, 20000 draws should hit 0 about 55 times, so sawLow staying false
  // means the lower bound is left out.
  for (int i = 0; i < 20000; ++i) {
    const int v = random.range(0, 360);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 360);
    sawLow |= v == 0;
    const float f = random.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    ASSERT_LE(glm::length(random.insideUnitSphere()), 1.0f + 1e-6f);
    ASSERT_NEAR(glm::length(random.rotation()), 1.0f, 1e-5f);
  }
  EXPECT_TRUE(sawLow);
  // An empty range gives its lower bound.
  EXPECT_EQ(random.range(5, 5), 5);
}

// A component whose frames draw random numbers and move its object.
class Wanderer : public Component {
  FERNWAY_COMPONENT(Wanderer)
 public:
  void onFrame() override {
    transform().translate(engine().random().insideUnitSphere() * engine().time().deltaTime);
    transform().rotateWorld({0, static_cast<float>(engine().random().range(0, 360)), 0});
  }
};

std::vector<Vec3> wander(std::uint64_t seed) {
  // A fresh engine for each run, so nothing but the seed can differ between two calls.
  Engine engine(seed);
  LogCheck check(engine.log());
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 5; ++i) {
    SceneObject& o = engine.scene().createObject("w");
    o.addComponent<Wanderer>();
    objects.push_back(&o);
  }
  for (int i = 0; i < 200; ++i) engine.runFrame(1.0f / 72.0f);
  std::vector<Vec3> out;
  for (SceneObject* o : objects) out.push_back(o->transform().position());
  return out;
}

// The positions are compared exactly, so even a change in the order of draws between components
// would show.
TEST(DeterminismTest, SameSeedAndInputsGiveTheSameResults) {
  EXPECT_EQ(wander(99), wander(99));
  EXPECT_NE(wander(99), wander(100));
}

TEST(TimeTest, GameTimeIsExactOverLongRuns) {
  Engine engine;
  // Ten minutes at 72 frames a second, 43200 frames.
  for (int i = 0; i < 72 * 600; ++i) engine.runFrame(1.0f / 72.0f);
  // Exact up to the float frame time itself: no drift from accumulating.
  EXPECT_NEAR(engine.time().time, 72.0 * 600.0 * static_cast<double>(1.0f / 72.0f), 1e-9);
  EXPECT_EQ(engine.time().frameCount, 72u * 600u);
}

TEST(TimeTest, TimeScaleAndBadFrameTimes) {
  Engine engine;
  engine.time().timeScale = 0.5f;
  engine.runFrame(0.25f);
  // Half speed turns a frame of 0.25 into 0.125 of game time, while real time keeps the full 0.25.
  EXPECT_DOUBLE_EQ(engine.time().time, 0.125);
  EXPECT_DOUBLE_EQ(engine.time().realtimeSinceStartup, 0.25);
  engine.runFrame(std::nanf(""));
  engine.runFrame(-1.0f);
  // The NaN and the negative frame moved game time neither forward nor back.
  EXPECT_DOUBLE_EQ(engine.time().time, 0.125);
}

}  // namespace
}  // namespace fernway::testing
