/*
 * Renders particles and a lens flare against a black background and judges them by the centre
 * pixel and the renderer's counters. Each test places its effect on the camera's axis, draws a
 * frame, changes one thing and draws again, so the difference comes from that change.
 */
#include <gtest/gtest.h>

#include "gl_fixture.hpp"
#include "platform/render/lens_flare.hpp"
#include "platform/render/particles.hpp"

namespace fernway::testing {
namespace {

using EffectsTest = GlFixture;

// A still cloud of big particles straight ahead.
ParticleSystem& addCloud(Scene& scene, const Color& color, bool additive) {
  SceneObject& o = scene.createObject("Cloud");
  o.transform().setPosition({0, 0, 3});
  ParticleSystem& p = o.addComponent<ParticleSystem>();
  // With no burst, particles come only from the rate the caller sets.
  p.burst = 0;
  p.loop = true;
  p.lifetime = 10.0f;
  p.speed = 0.0f;
  p.startSize = p.endSize = 3.0f;
  p.startColor = p.endColor = color;
  p.additive = additive;
  return p;
}

TEST_F(EffectsTest, AParticleBurstIsDrawnWhereItIsAndEndsByItself) {
  addCamera();
  SceneObject& o = scene().createObject("Sparks");
  o.transform().setPosition({0, 0, 3});
  ParticleSystem& p = o.addComponent<ParticleSystem>();
  p.burst = 20, p.speed = 0.0f, p.startSize = 2.0f, p.lifetime = 0.5f, p.duration = 0.2f;
  p.startColor = {1, 0.5f, 0, 1}, p.endColor = {1, 0.5f, 0, 1};
  // A weak handle is needed because the plain reference would dangle once the system removes its
  // object.
  Ref<SceneObject> alive(o);
  frame();
  EXPECT_EQ(renderer->stats().particlesDrawn, 20);
  const auto c = centre();
  EXPECT_GT(c[0], 200);
  EXPECT_LT(c[2], 40);
  // Longer than both the 0.2 s of emission and the 0.5 s a particle lives.
  runFor(0.6);
  EXPECT_FALSE(alive) << "a burst that does not loop removes its object once it is over";
  frame();
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

TEST_F(EffectsTest, AdditiveParticlesAddLightAndAlphaBlendedOnesCoverWhatIsBehind) {
  addCamera();
  addQuad({0, 0, 5}, material("Unlit/Color", {0.0f, 0.0f, 0.5f}), 3.0f);
  ParticleSystem& p = addCloud(scene(), {0.5f, 0.0f, 0.0f, 1.0f}, true);
  // One particle is enough to cover the centre, and the cap stops overlapping ones from adding up.
  // At 1000 per second the first step already fills it.
  p.maxParticles = 1;
  p.rate = 1000.0f;
  runFrames(1);
  frame();
  const auto added = centre();
  EXPECT_GT(added[0], 60);
  // The quad alone gives about 128 in blue (0.5 of 255); adding red must leave that nearly
  // untouched.
  EXPECT_GT(added[2], 100) << "the blue behind still shows through added light";
  // The same particle is drawn again, since its 10 s life has barely begun.
  p.additive = false;
  frame();
  const auto blended = centre();
  EXPECT_LT(blended[2], added[2]) << "blending covers the blue";
}

TEST_F(EffectsTest, TheSunsFlareShowsOnlyWhenTheViewLooksTowardsIt) {
  addCamera();
  SceneObject& sun = scene().createObject("Sun");
  sun.transform().setRotation(lookRotation({0, 0, -1}));  // shining back at the camera
  Light& light = sun.addComponent<Light>();
  light.flare = std::make_shared<LensFlare>("Flare");
  frame();
  EXPECT_TRUE(renderer->stats().flareDrawn);
  EXPECT_GT(centre()[0], 100);
  sun.transform().setRotation(lookRotation({0, 0, 1}));  // from behind the camera
  frame();
  EXPECT_FALSE(renderer->stats().flareDrawn);
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
  light.flare.reset();
  // Back to the direction that drew a flare before, so only the missing flare asset can explain
  // its absence now.
  sun.transform().setRotation(lookRotation({0, 0, -1}));
  frame();
  EXPECT_FALSE(renderer->stats().flareDrawn);
}

}  // namespace
}  // namespace fernway::testing
