// The scene image and the full-screen pass: tone curve and exposure, the grading lookup after
// it, multisampled edges, and particles that fade where they meet the scene.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "gl/gl_api.hpp"
#include "gl_fixture.hpp"
#include "platform/render/particles.hpp"
#include "platform/xr/headset.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// Keeps the installed headset, which holds the anti-aliasing choice, and the scene's render
// settings, which hold the curve and the exposure, so that a test can change them between frames.
class PostTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so this one has to stop as well
    // before it uses the engine.
    if (IsSkipped()) return;
    headset = &engine.install<Headset>();
    settings = &RenderSettings::of(scene());
  }

  // Unlit quads of grey `levels` side by side across the image; returns each one's red at its middle.
  std::vector<int> greys(const std::vector<float>& levels) {
    // The strip is 3.2 m wide and centred on x = 0. Four levels give a step of 0.8 and centres at
    // -1.2, -0.4, 0.4 and 1.2; a size of 0.4 steps leaves a gap between neighbours.
    const float step = 3.2f / static_cast<float>(levels.size());
    std::vector<Ref<SceneObject>> quads;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const float x = -1.6f + step * (static_cast<float>(i) + 0.5f);
      const float v = levels[i];
      quads.emplace_back(addQuad({x, 0, 2}, material("Unlit/Color", {v, v, v}), step * 0.4f).object());
    }
    frame();
    std::vector<int> reds;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const float x = -1.6f + step * (static_cast<float>(i) + 0.5f);
      // 60 degrees of view: at 2 m the image is 2 tan 30° x 2 m high.
      const float halfWidth = 2.0f * std::tan(glm::radians(30.0f)) * kWidth / kHeight;
      // Maps x from -halfWidth..halfWidth to 0..kWidth, so x = 0 lands on kWidth / 2. This holds
      // for a camera at the origin looking along +Z.
      const int column = static_cast<int>(std::lround((x / halfWidth * 0.5f + 0.5f) * kWidth));
      reds.push_back(pixel(column, kHeight / 2)[0]);
    }
    // ExposureTest calls this three times in one test with quads in the same places, so the old
    // ones are destroyed and a frame is run before returning.
    for (Ref<SceneObject>& q : quads) engine.destroy(*q);
    runFrames(1);
    return reds;
  }

  Headset* headset = nullptr;
  RenderSettings* settings = nullptr;
};

// Equality is exact here: an exposure of 3 that leaked into the path without a curve would shift
// 0.2 and 0.6, while 1.0 and 4.0 both end at 255.
TEST_F(PostTest, WithoutToneMappingColoursAreExactlyAsAuthoredAndClipAtWhite) {
  addCamera();
  settings->exposure = 3.0f;  // only the curve uses it
  const std::vector<int> reds = greys({0.2f, 0.6f, 1.0f, 4.0f});
  EXPECT_EQ(reds, (std::vector<int>{bytes({0.2f, 0, 0})[0], bytes({0.6f, 0, 0})[0], 255, 255}));
}

struct CurveCase {
  const char* name;
  ToneMapping mapping;
  float brightest;  // the brightest grey that still comes out below white
};

class ToneCurveTest : public PostTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(ToneCurveTest, KeepsBrightnessInOrderAndRollsOffAboveWhite) {
  addCamera();
  settings->toneMapping = GetParam().mapping;
  const float top = GetParam().brightest;
  // Filmic, with a top of 4, draws 0.1, 0.25, 0.5, 1, 2.5 and 4; Neutral, with a top of 2, ends in
  // 1.5 and 2. Index 3 has to stay the grey 1.0, because the last check reads it as white.
  const std::vector<float> levels{0.1f, 0.25f, 0.5f, 1.0f, (1.0f + top) / 2.0f, top};
  const std::vector<int> reds = greys(levels);
  for (std::size_t i = 1; i < reds.size(); ++i) {
    EXPECT_GT(reds[i], reds[i - 1]) << "grey " << levels[i] << " against " << levels[i - 1];
  }
  EXPECT_LT(reds.back(), 255) << top << " is not clipped";
  // Together with the check above, this keeps white itself at 243 or less: the top is at most 254
  // and has to be more than 10 above it.
  EXPECT_GT(reds.back(), reds[3] + 10) << top << " stays brighter than white";
}

INSTANTIATE_TEST_SUITE_P(Curves, ToneCurveTest,
                         ::testing::Values(CurveCase{"Filmic", ToneMapping::Filmic, 4.0f},
                                           CurveCase{"Neutral", ToneMapping::Neutral, 2.0f}),
                         byName);

TEST_F(PostTest, TheNeutralCurveLeavesColoursBelowItsKneeAsTheyAre) {
  addCamera();
  settings->toneMapping = ToneMapping::Neutral;
  const std::vector<int> reds = greys({0.05f, 0.2f, 0.5f, 0.8f});
  const std::vector<int> authored{bytes({0.05f, 0, 0})[0], bytes({0.2f, 0, 0})[0], bytes({0.5f, 0, 0})[0],
                                  bytes({0.8f, 0, 0})[0]};
  // Without a curve the bytes must match exactly; here one byte either way is allowed for rounding
  // on the way through the curve.
  for (std::size_t i = 0; i < reds.size(); ++i) EXPECT_NEAR(reds[i], authored[i], 1);
}

struct ExposureCase {
  const char* name;
  ToneMapping mapping;
  float exposure;
};

class ExposureTest : public PostTest, public ::testing::WithParamInterface<ExposureCase> {};

TEST_P(ExposureTest, ExposureScalesTheLightBeforeTheCurve) {
  addCamera();
  settings->toneMapping = GetParam().mapping;
  const float e = GetParam().exposure;
  // Colours are display-encoded (gamma 2.2): grey g exposed by e is the light of grey
  // g x e^(1/2.2) at exposure 1.
  const std::vector<float> levels{0.2f, 0.4f, 0.7f};
  std::vector<float> brighter;
  // Doubling the light multiplies a grey by 2^(1/2.2) = 1.37, so 0.2 becomes 0.274 and 0.7 becomes
  // 0.959. Halving it multiplies by 0.73, so 0.7 becomes 0.511.
  for (float g : levels) brighter.push_back(g * std::pow(e, 1.0f / 2.2f));
  // Both reference images are drawn before the exposure is set; with the assignment above them,
  // the brightened greys would be exposed twice.
  const std::vector<int> plain = greys(levels);
  const std::vector<int> atOne = greys(brighter);
  settings->exposure = e;
  const std::vector<int> exposed = greys(levels);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_NEAR(exposed[i], atOne[i], 2) << "grey " << levels[i];
    // For e = 2 the exposed grey has to be brighter, for e = 0.5 it must not be. Equal values
    // would satisfy the second case, so the next check demands a difference above 10.
    EXPECT_EQ(exposed[i] > plain[i], e > 1.0f) << "grey " << levels[i];
    EXPECT_GT(std::abs(exposed[i] - plain[i]), 10) << "grey " << levels[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, ExposureTest,
                         ::testing::Values(ExposureCase{"FilmicDouble", ToneMapping::Filmic, 2.0f},
                                           ExposureCase{"FilmicHalf", ToneMapping::Filmic, 0.5f},
                                           ExposureCase{"NeutralDouble", ToneMapping::Neutral, 2.0f},
                                           ExposureCase{"NeutralHalf", ToneMapping::Neutral, 0.5f}),
                         byName);

TEST_F(PostTest, TheGradingLookupAppliesToTheToneMappedImage) {
  Camera& camera = addCamera();
  settings->toneMapping = ToneMapping::Filmic;
  // Red at 3.0 lies beyond white. A lookup placed before the curve would read it clipped at the
  // end of the table, and the result would not be the inverse of the curve's output.
  addQuad({0, 0, 2}, material("Unlit/Color", {3.0f, 0.5f, 0.1f}), 3.0f);
  frame();
  const auto mapped = centre();
  EXPECT_LT(mapped[0], 255);
  camera.object().addComponent<ColorGrading>().setLookupTexture(invertingStrip());
  frame();
  EXPECT_TRUE(near(centre(), {255 - mapped[0], 255 - mapped[1], 255 - mapped[2], 255}, 4));
}

// The distinct reds in the image.
std::set<int> redsIn(const std::vector<std::uint8_t>& rgba) {
  std::set<int> reds;
  // Steps from one RGBA pixel to the next and reads its first byte.
  for (std::size_t i = 0; i < rgba.size(); i += 4) reds.insert(rgba[i]);
  return reds;
}

class AntiAliasingTest : public PostTest, public ::testing::WithParamInterface<AntiAliasing> {};

TEST_P(AntiAliasingTest, SmoothsAnEdgeThatIsOtherwiseTwoColours) {
  renderer->setMultisamplingInSoftware(true);  // multisampling itself, even on a software rasteriser
  Camera& camera = addCamera();
  // Turned by 30 degrees, the quad's sides run slantwise over the pixel grid and leave many pixels
  // partly covered.
  addQuad({0, 0, 2}, material("Unlit/Color", {1, 1, 1}), 0.6f).transform().setRotation(fromEuler({0, 0, 30}));
  frame();
  EXPECT_EQ(redsIn(pixels), (std::set<int>{0, 255})) << "without anti-aliasing the edge is a staircase";
  // Smoothing has to work with and without a curve. Each round ends with anti-aliasing off, but
  // the curve stays Filmic, so the eye image below is drawn with it.
  for (ToneMapping mapping : {ToneMapping::None, ToneMapping::Filmic}) {
    settings->toneMapping = mapping;
    headset->setAntiAliasing(GetParam());
    frame();
    const std::set<int> smoothed = redsIn(pixels);
    // Four samples allow shares of 0, 1/4, 1/2, 3/4 and 1, of which at least four have to turn up
    // along the edge.
    EXPECT_GE(smoothed.size(), 4u) << "the edge's pixels take shares between black and white";
    // Only the dark end has a fixed value, because Filmic brings white out below 255.
    EXPECT_EQ(*smoothed.begin(), 0);
    headset->setAntiAliasing(AntiAliasing::Off);
  }
  // The headset's eyes are drawn the same way.
  headset->setAntiAliasing(GetParam());
  // The view is given as tangents of its half angles: at 60 degrees up is tan 30° = 0.577, and
  // right is that times the image's aspect.
  const float up = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float right = up * static_cast<float>(kWidth) / static_cast<float>(kHeight);
  renderer->renderView(engine, {Vec3(0.0f), Quat(1, 0, 0, 0), -right, right, -up, up}, surface->framebuffer(), kWidth,
                       kHeight);
  // renderView draws outside frame(), so the image has to be read back here.
  surface->readPixels(pixels);
  EXPECT_GE(redsIn(pixels).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AntiAliasingTest, ::testing::Values(AntiAliasing::MSAA4x, AntiAliasing::FXAA),
                         byEnumName);

TEST_F(PostTest, OnASoftwareRasteriserMultisamplingIsDrawnAsFxaaAndThatIsSaidOnce) {
  if (!renderer->softwareRasteriser()) GTEST_SKIP() << "the driver rasterises on a GPU";
  addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {1, 1, 1}), 0.6f).transform().setRotation(fromEuler({0, 0, 30}));
  headset->setAntiAliasing(AntiAliasing::FXAA);
  frame();
  const std::vector<std::uint8_t> fxaa = pixels;
  for (AntiAliasing asked : {AntiAliasing::MSAA2x, AntiAliasing::MSAA4x, AntiAliasing::MSAA8x}) {
    headset->setAntiAliasing(asked);
    frame();
    EXPECT_EQ(pixels, fxaa) << describeEnum(&asked).find(static_cast<int>(asked))->first;
  }
  EXPECT_EQ(engine.log().count(LogLevel::Info, "MSAA2x is drawn as FXAA on this software rasteriser"), 1u);
  // This looser text matches the message for any mode, so MSAA4x and MSAA8x must have added none
  // of their own.
  EXPECT_EQ(engine.log().count(LogLevel::Info, "drawn as FXAA"), 1u) << "said once, not every frame";

  // The headset is still set to MSAA8x from the loop, so this switch alone has to change the
  // image.
  renderer->setMultisamplingInSoftware(true);
  frame();
  EXPECT_NE(pixels, fxaa) << "asked for as such, the samples are drawn";
}

class SoftParticleTest : public PostTest {
 protected:
  // A red glow straight ahead on a blue wall that cuts through it at the image's centre column,
  // turned so that its left half lies behind the glow and its right half in front of it.
  ParticleSystem& addGlowThroughWall() {
    addCamera();
    // A turn of 60 degrees makes the wall recede by tan 60° = 1.73 m for each metre to the left:
    // 0.29 m left of the glow's centre it lies 0.5 m behind it.
    addQuad({0, 0, 3}, material("Unlit/Color", {0, 0, 0.5f}), 4.0f)
        .transform()
        .setRotation(glm::angleAxis(glm::radians(60.0f), kUp));
    SceneObject& o = scene().createObject("Glow");
    o.transform().setPosition({0, 0, 3});
    ParticleSystem& p = o.addComponent<ParticleSystem>();
    // One particle that stands still for 100 s, with equal start and end size and colour, looks
    // the same in each image, so a difference comes from what the test changes.
    p.burst = 1, p.maxParticles = 1, p.loop = true, p.lifetime = 100.0f, p.speed = 0.0f;
    p.startSize = p.endSize = 2.0f;
    p.startColor = p.endColor = {1, 0, 0, 1};
    runFrames(1);
    return p;
  }
  // dx counts columns from where the wall cuts the glow. Negative ones see the glow before the
  // wall, positive ones the wall, which has no red of its own.
  int redAt(int dx) const { return pixel(kWidth / 2 + dx, kHeight / 2)[0]; }
};

TEST_F(SoftParticleTest, AGlowFadesWhereItMeetsAWallInsteadOfEndingInAHardLine) {
  ParticleSystem& glow = addGlowThroughWall();
  frame();
  const int hardNear = redAt(-2), hardFar = redAt(-12);
  EXPECT_GT(hardNear - redAt(2), 150) << "without a fade the glow ends in a line where it enters the wall";

  glow.softFadeDistance = 0.5f;
  frame();
  EXPECT_LT(redAt(-2), hardNear / 3) << "next to the wall the glow has almost faded";
  // The glow's strength grows with its gap to the wall, so it is brighter five columns away than
  // two.
  EXPECT_LT(redAt(-2), redAt(-5));
  EXPECT_NEAR(redAt(-12), hardFar, 3) << "half a metre in front of the wall it is whole";
  EXPECT_EQ(redAt(2), 0) << "behind the wall it stays hidden";
}

TEST_F(SoftParticleTest, TheHeadsetsEyesSeeTheSameImageAsTheWindowWithEveryEffectOn) {
  addGlowThroughWall().softFadeDistance = 0.5f;
  settings->toneMapping = ToneMapping::Filmic;
  settings->exposure = 1.5f;
  headset->setAntiAliasing(AntiAliasing::MSAA4x);
  // addGlowThroughWall returns only its particle system, so the camera it added is looked up here.
  Camera& view = *scene().findFirst<Camera>();
  view.object().addComponent<ColorGrading>().setLookupTexture(invertingStrip());
  frame();
  const std::vector<std::uint8_t> window = pixels;
  const float up = std::tan(glm::radians(view.fieldOfView) * 0.5f);
  const float right = up * static_cast<float>(kWidth) / static_cast<float>(kHeight);
  // An eye at the origin with the window camera's own angles has to give the window's picture.
  renderer->renderView(engine, {Vec3(0.0f), Quat(1, 0, 0, 0), -right, right, -up, up}, surface->framebuffer(), kWidth,
                       kHeight);
  surface->readPixels(pixels);
  int differing = 0;
  // Both bytes are widened to int before the subtraction, so 3 - 5 is -2 and not 254. Differences
  // of up to 2 are let through.
  for (std::size_t i = 0; i < pixels.size(); ++i) differing += std::abs(window[i] - pixels[i]) > 2;
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace fernway::testing
