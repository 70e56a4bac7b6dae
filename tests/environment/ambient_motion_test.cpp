/*
 * Runs the moving scenery on simulated time and reads the result back from meshes and materials.
 * The tests build an object, run it for a set time or a set number of frames, then compare what it
 * shows with a value worked out from the clock. The clock is already at the next frame's time when
 * a run ends, so a test either reads it before one more frame or subtracts a step. Waves, fades,
 * scrolling and colours must change the renderer's own instance and leave the shared asset alone,
 * while caustics write to the material given to their projector.
 */
#include "environment/ambient_motion.hpp"

#include <algorithm>

#include "environment/environment_fixture.hpp"
#include "platform/math/noise.hpp"

namespace fernway::testing {
namespace {

using AmbientMotionTest = EnvironmentTest;

// The grid takes 200 values of x and 100 of y, from (-7, -3) to about (20.3, 14.1), so negative
// coordinates and cell borders are covered.
TEST(PerlinNoise, StaysInZeroToOneAndIsSmooth) {
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float x = static_cast<float>(i % 200) * 0.137f - 7.0f, y = static_cast<float>(i / 200) * 0.173f - 3.0f;
    const float n = perlinNoise(x, y);
    lo = std::min(lo, n), hi = std::max(hi, n);
    // A step of 0.001 may change the value by 0.01 at most, which a jump at a cell border would
    // exceed.
    EXPECT_NEAR(perlinNoise(x + 0.001f, y), n, 0.01f);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.25f) << "the field uses its range";
  EXPECT_GT(hi, 0.75f);
  // Gradient noise is zero at whole-number coordinates, which lands in the middle of the 0 to 1
  // range.
  EXPECT_FLOAT_EQ(perlinNoise(3.0f, -2.0f), 0.5f);
}

TEST_F(AmbientMotionTest, WavesOnTwoCopiesOfOneMeshMoveAsOneWithinHalfTheirHeight) {
  AssetRef<Mesh> shared = grid(12);
  SceneObject& a = addDrawn("A", std::make_shared<Material>(), shared);
  SceneObject& b = addDrawn("B", std::make_shared<Material>(), shared);
  a.addComponent<KOVA_Waves>();
  b.addComponent<KOVA_Waves>();
  std::vector<Vec3> first;
  for (int second = 0; second < 3; ++second) {
    runFor(0.5);
    const Mesh& ma = a.getComponent<MeshFilter>()->mesh();
    const Mesh& mb = b.getComponent<MeshFilter>()->mesh();
    // Were both filters to return one mesh, the vertex comparison below would compare it with
    // itself and prove nothing.
    ASSERT_NE(&ma, &mb);
    ASSERT_EQ(ma.vertices.size(), shared->vertices.size());
    for (std::size_t i = 0; i < ma.vertices.size(); ++i) {
      // Exact equality leaves no room for a phase or random offset per object; neighbouring copies
      // would otherwise show a seam.
      EXPECT_EQ(ma.vertices[i], mb.vertices[i]);
      EXPECT_LE(std::abs(ma.vertices[i].y), 1.0f) << "the authored height 5 is not kept";
      EXPECT_EQ(ma.vertices[i].x, shared->vertices[i].x);
      EXPECT_EQ(ma.vertices[i].z, shared->vertices[i].z);
    }
    // Copies the vertices at 0.5 s, since the mesh goes on changing; the last comparison is
    // against 1.5 s.
    if (second == 0) first = ma.vertices;
  }
  EXPECT_NE(a.getComponent<MeshFilter>()->mesh().vertices, first) << "the waves moved";
  EXPECT_EQ(shared->vertices[0].y, 5.0f) << "the asset is untouched";
}

TEST_F(AmbientMotionTest, CausticsLoopThroughTheirFramesAtFpsOnTheSharedMaterial) {
  auto material = std::make_shared<Material>();
  std::vector<AssetRef<Texture>> frames;
  for (const char* name : {"F0", "F1", "F2"})
    frames.push_back(std::make_shared<Texture>(name, 1, 1, std::vector<std::uint8_t>(4)));
  SceneObject& o = scene().createObject("Caustics");
  o.addComponent<Projector>().material = material;
  auto& anim = o.addComponent<KOVA_Caustics_Anim>();
  anim.fps = 4.0f;
  anim.frames = frames;
  // The first frame runs at time 0 and shows F0. After 16 more the last frame ran at 0.25 s, which
  // at 4 fps is index 1; at 0.75 s index 3 wraps back to F0.
  runFrames(1);
  std::vector<std::string> shown{material->mainTexture()->name()};
  // At 4 fps a frame lasts 16 frames of 1/64 s.
  for (int i = 0; i < 5; ++i) {
    runFrames(16);
    shown.push_back(material->mainTexture()->name());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"F0", "F1", "F2", "F0", "F1", "F2"}));
}

// Caustics at their own 30 frames a second whatever the game's frame rate.
class CausticsRateTest : public EnvironmentTest, public ::testing::WithParamInterface<int> {};

// Three seconds at 30 a second reach about index 90, short of the 200 textures, so no wrap hides
// an error and the name is the index. At 20 game fps each step spans 1.5 caustic frames, so some
// must be skipped; at 72 some are shown repeatedly.
TEST_P(CausticsRateTest, KeepTheirOwnFrameRate) {
  auto material = std::make_shared<Material>();
  std::vector<AssetRef<Texture>> frames;
  for (int i = 0; i < 200; ++i)  // more than 3 s show: the index is the count of frames shown
    frames.push_back(std::make_shared<Texture>(std::to_string(i), 1, 1, std::vector<std::uint8_t>(4)));
  SceneObject& o = scene().createObject("Caustics");
  o.addComponent<Projector>().material = material;
  o.addComponent<KOVA_Caustics_Anim>().frames = frames;
  const float dt = 1.0f / static_cast<float>(GetParam());
  runFor(3.0, dt);
  const double last = engine.time().time - dt;  // the last frame's time
  // At 20 fps the last frame runs at about 2.95 s, giving 88.5, so 88 and 89 both pass.
  EXPECT_NEAR(std::stoi(material->mainTexture()->name()), 30.0 * last, 1.0);
}

INSTANTIATE_TEST_SUITE_P(GameFps, CausticsRateTest, ::testing::Values(20, 30, 45, 72),
                         [](const auto& fps) { return std::to_string(fps.param) + "fps"; });

TEST_F(AmbientMotionTest, CausticsWhoseProjectorHasNoMaterialSaySoOnce) {
  ExpectLog expect(engine, LogLevel::Error, "The Material reference is missing");
  SceneObject& o = scene().createObject("Caustics");
  o.addComponent<Projector>();
  o.addComponent<KOVA_Caustics_Anim>().frames = {std::make_shared<Texture>("F0", 1, 1, std::vector<std::uint8_t>(4))};
  // About 60 frames pass, so an error logged on each texture change would be counted many times.
  runFor(3.0, 1.0f / 20.0f);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "The Material reference is missing"), 1u);
}

// The samples fall at 3.9 s, still in the wait, at 4.25 s, halfway through the 0.5 s fade, and at
// 4.55 s, just past its end.
TEST_F(AmbientMotionTest, FadeWaitsFourSecondsThenReachesClearAfterFadeSpeed) {
  auto material = std::make_shared<Material>();
  material->setColor("_TintColor", Color(0.5f, 0.6f, 0.7f, 0.8f));
  SceneObject& o = addDrawn("Glow", material);
  o.addComponent<KOVA_FadeObject>().fadeSpeed = 0.5f;
  Renderer& renderer = *o.getComponent<MeshRenderer>();
  runFor(3.9);
  EXPECT_EQ(renderer.material().getColor("_TintColor"), Color(0.5f, 0.6f, 0.7f, 0.8f));
  runFor(0.35);
  const Color half = renderer.material().getColor("_TintColor");
  EXPECT_LT(half.a, 0.8f);
  EXPECT_GT(half.a, 0.0f);
  runFor(0.3);
  // Clear has zero in all four channels, so the tint's colour must fade out along with its alpha.
  EXPECT_EQ(renderer.material().getColor("_TintColor"), Color::clear());
  EXPECT_EQ(material->getColor("_TintColor"), Color(0.5f, 0.6f, 0.7f, 0.8f)) << "only the instance fades";
}

TEST_F(AmbientMotionTest, ScrollingOffsetsFollowTheirTimeSources) {
  SceneObject& o = addDrawn("River");
  o.addComponent<Animate>().texture1Speed = Vec2(1.0f, 0.0f);
  o.addComponent<Waterfall_Scroll_Quest>().scrollSpeed = 0.5f;
  auto& water = o.addComponent<StandardWater>();
  water.currentSpeed = Vec2(0.25f, 0.0f);
  water.altCurrentSpeed = Vec2(0.0f, -1.0f);
  runFor(2.0);
  // Taken before the extra frame because that frame runs at this time. Animate's offset follows
  // the clock, while StandardWater sums frame steps and so is one step ahead: 2.0 + kDt.
  const double t = engine.time().time;
  runFrames(1);
  Material& m = o.getComponent<MeshRenderer>()->material();
  EXPECT_NEAR(m.getTextureOffset("_Texture1").x, 0.1f * t, 1e-5);
  EXPECT_NEAR(m.getTextureOffset("_MainTex").y, 0.0f, 1e-6) << "StandardWater writes _MainTex after the waterfall";
  EXPECT_NEAR(m.getTextureOffset("_MainTex").x, 0.25f * (2.0 + kDt), 1e-5);
  EXPECT_NEAR(m.getTextureOffset("_DetailAlbedoMap").y, -(2.0 + kDt), 1e-5);
  // An offset computed as speed times time would drop to 0 here; a running sum stays where it was.
  water.currentSpeed = Vec2(0.0f);
  runFor(1.0);
  EXPECT_NEAR(m.getTextureOffset("_MainTex").x, 0.25f * (2.0 + kDt), 1e-5) << "offsets continue, not restart";
}

TEST_F(AmbientMotionTest, WaterfallUsesTheApplicationTimeAcrossScenes) {
  runFor(3.0);
  // Created only after 3 s, so an offset counted from the object's own start would be near 0
  // instead of about 1.5.
  SceneObject& o = addDrawn("Fall");
  o.addComponent<Waterfall_Scroll_Quest>().scrollSpeed = 0.5f;
  const double t = engine.time().time;
  runFrames(1);
  EXPECT_NEAR(o.getComponent<MeshRenderer>()->material().getTextureOffset("_MainTex").y, 0.5 * t, 1e-5);
  EXPECT_GE(t, 3.0);
}

TEST_F(AmbientMotionTest, LeafWaveDriftsItsXUpAndYDownAtAboutAFifthOfItsPowerPerSecondInTotal) {
  auto material = std::make_shared<Material>();
  material->setVector("_WaveAndDistance", Vec4(0.0f, 0.0f, 0.3f, 2.0f));
  SceneObject& o = addDrawn("Grass", material);
  o.addComponent<KOVA_LeafWave>();
  // A long run evens out the varying drift: 0.05 · 2 · 20 gives 2 for x and -2 for y, with 0.25
  // allowed for what remains.
  runFor(20.0);
  const Vec4 w = o.getComponent<MeshRenderer>()->material().getVector("_WaveAndDistance");
  // 0.05 · power per second on average.
  EXPECT_NEAR(w.x, 0.05f * 2.0f * 20.0f, 0.25f);
  EXPECT_NEAR(w.y, -0.05f * 2.0f * 20.0f, 0.25f);
  // The drift must write back z and w unchanged, as all four values share one vector.
  EXPECT_EQ(w.z, 0.3f);
  EXPECT_EQ(w.w, 2.0f);
}

TEST_F(AmbientMotionTest, RandomColourIsOpaqueAndChangesOnlyTheInstance) {
  auto material = std::make_shared<Material>();
  SceneObject& o = addDrawn("Ball", material);
  auto& paint = o.addComponent<SetColorRandom>();
  // Both entry points are called directly and no frame is run, so the colour must change within
  // the call itself.
  paint.SetColor();
  const Color first = o.getComponent<MeshRenderer>()->material().color();
  paint.Click();
  const Color second = o.getComponent<MeshRenderer>()->material().color();
  EXPECT_EQ(first.a, 1.0f);
  EXPECT_NE(first, second);
  EXPECT_EQ(material->color(), Color::white());
}

}  // namespace
}  // namespace fernway::testing
