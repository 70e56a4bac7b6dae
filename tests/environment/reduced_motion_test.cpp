// Reduced motion calms what the world does by itself, read from the one WorldMotion scale, and
// leaves the world exactly as authored while the scale is 1.
#include <algorithm>
#include <cmath>

#include "environment/ambient_motion.hpp"
#include "environment/environment_fixture.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/render/particles.hpp"

namespace fernway::testing {
namespace {

// Installing the service as a member puts it in the engine before the test body creates any
// object, so each test can set the scale first and have the whole run follow it.
class ReducedMotionTest : public EnvironmentTest {
 protected:
  WorldMotion& motion = engine.install<WorldMotion>();

  // Measures from y = 0, not from the grid's authored height of 5, and counts a trough as much as
  // a crest. An empty mesh gives 0.
  float highestWave(SceneObject& water) {
    float top = 0.0f;
    for (const Vec3& v : water.getComponent<MeshFilter>()->mesh().vertices) top = std::max(top, std::abs(v.y));
    return top;
  }
};

TEST(WorldMotionClock, IsGameTimeExactlyAtFullMotionAndGoesOnWithoutAJumpWhenCalmed) {
  Engine engine;
  WorldMotion& motion = engine.install<WorldMotion>();
  // The comparison is exact on purpose: 1/3 and 1234.5678 would change if the clock passed them
  // through a float.
  for (double t : {0.0, 1.0 / 3.0, 1234.5678, 86400.125}) EXPECT_EQ(motion.clock(t), t);
  // setScale is given no time, so the engine's own time must be set first to mark the moment of
  // the change.
  engine.time().time = 10.0;
  motion.setScale(WorldMotion::kReduced);
  EXPECT_DOUBLE_EQ(motion.clock(10.0), 10.0);
  EXPECT_DOUBLE_EQ(motion.clock(12.0), 10.0 + 2.0 * WorldMotion::kReduced);
  EXPECT_FALSE(motion.cameraEffects());
  engine.time().time = 12.0;
  motion.setScale(1.0f);
  // Time lost while calmed is not made up. With a scale of s the clock reads 10 + 2s at 12
  // seconds, then gains a full second by 13.
  EXPECT_DOUBLE_EQ(motion.clock(13.0), 10.0 + 2.0 * WorldMotion::kReduced + 1.0);
  motion.setScale(std::nanf(""));
  EXPECT_EQ(motion.scale(), 1.0f) << "a scale that is not a number is ignored";
}

TEST_F(ReducedMotionTest, WavesHeaveLowerAndLeavesAndCurrentsDriftSlower) {
  SceneObject& water = addDrawn("Water", std::make_shared<Material>(), grid(12));
  auto& waves = water.addComponent<KOVA_Waves>();
  auto leaves = std::make_shared<Material>();
  leaves->setVector("_WaveAndDistance", Vec4(0.0f, 0.0f, 0.3f, 2.0f));
  SceneObject& grass = addDrawn("Grass", leaves);
  grass.addComponent<KOVA_LeafWave>();
  SceneObject& stream = addDrawn("Stream");
  stream.addComponent<StandardWater>().currentSpeed = Vec2(1.0f, 0.0f);

  motion.setScale(WorldMotion::kReduced);
  float top = 0.0f;
  // Forty steps of 0.25 s make the 10 seconds used in the expected values below. Sampling after
  // each step catches crests that a single look at the end could miss.
  for (int i = 0; i < 40; ++i) {
    runFor(0.25);
    top = std::max(top, highestWave(water));
  }
  EXPECT_LE(top, waves.waveHeight * 0.5f * WorldMotion::kReduced + 1e-4f);
  EXPECT_GT(top, 0.0f) << "the water still moves";
  const Vec4 w = grass.getComponent<MeshRenderer>()->material().getVector("_WaveAndDistance");
  EXPECT_NEAR(w.x, 0.05f * 2.0f * 10.0f * WorldMotion::kReduced, 0.1f);
  // A current of 1 per second over 10 seconds gives an offset of 10 at full motion, so the offset
  // is expected to grow without wrapping into 0..1.
  EXPECT_NEAR(stream.getComponent<MeshRenderer>()->material().getTextureOffset("_MainTex").x,
              10.0f * WorldMotion::kReduced, 0.02f);
}

TEST_F(ReducedMotionTest, TheWorldsOwnWeatherFallsSlowerAndThinnerButABurstKeepsItsPace) {
  const auto emitter = [&](const char* name, bool loop, int burst, float rate) -> ParticleSystem& {
    ParticleSystem& p = scene().createObject(name).addComponent<ParticleSystem>();
    // With no starting speed, a particle's vertical velocity comes from gravity alone. The
    // one-second lifetime keeps the first particles alive for the check at half a second.
    p.loop = loop, p.burst = burst, p.rate = rate, p.lifetime = 1.0f, p.gravity = 9.0f, p.speed = 0.0f;
    // The cap lies far above the 400 drops expected at full motion, so it cannot be what thins the
    // drizzle.
    p.maxParticles = 2000, p.destroyWhenDone = false;
    return p;
  };
  motion.setScale(WorldMotion::kReduced);
  ParticleSystem& rain = emitter("Rain", true, 20, 0.0f);
  ParticleSystem& drizzle = emitter("Drizzle", true, 0, 400.0f);
  // Differs from the rain in `loop` alone, so that flag is what decides whether the scale applies.
  ParticleSystem& burst = emitter("Burst", false, 20, 0.0f);
  runFrames(1);
  runFor(0.5);
  // Half a second (and a frame) of falling under 9 m/s² at full motion is 4.5 m/s.
  EXPECT_NEAR(burst.particles().front().velocity.y, -4.5f, 0.2f) << "a burst answers the player at its own pace";
  EXPECT_NEAR(rain.particles().front().velocity.y, -4.5f * WorldMotion::kReduced, 0.1f);
  // Several lifetimes pass, so the count has settled at rate times lifetime. Were the lifetime
  // stretched as the rate falls, the two would cancel and leave 400 again.
  runFor(4.0);
  // 400 a second living a second: 400 drops at full motion.
  EXPECT_NEAR(static_cast<float>(drizzle.particles().size()), 400.0f * WorldMotion::kReduced, 30.0f);
}

}  // namespace
}  // namespace fernway::testing
