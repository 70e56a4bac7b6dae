/*
 * Draws small scenes through the GL renderer and compares chosen pixels, frame statistics and log
 * entries with values worked out beforehand. GlFixture supplies the scene, engine, renderer and
 * helpers such as addQuad, frame and pixel. The usual path is to add a camera, place objects, call
 * frame() and only then read the picture, because pixels and statistics describe the last frame
 * drawn. A change to a material, mesh or component therefore needs another frame() before it
 * shows. Pixel rows count down from the top of the picture, while +Y in the world points up.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "gl_fixture.hpp"
#include "platform/render/overlay.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/screen_fade.hpp"
#include "testing/case_name.hpp"

#include <stb_image.h>

namespace fernway::testing {
namespace {

using GlRendererTest = GlFixture;

// Draws a cover over the view after the camera renders, as the faders do.
class CoverDrawer : public Component {
  FERNWAY_COMPONENT(CoverDrawer)

 public:
  // Not owned, and dereferenced without a check after the camera renders: set it before the next
  // frame(), and keep the material alive until the last frame is drawn.
  Material* m = nullptr;
  void onAfterRender() override { engine().system<Overlay>().coverView(*m, -12.0f); }
};

TEST_F(GlRendererTest, DrawsAnUnlitQuadInItsColourWhereItIs) {
  addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.2f, 0.6f, 0.4f}), 0.25f);
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.2f, 0.6f, 0.4f})));
  // Near the corner the quad does not reach, so the background must show; this catches a quad
  // drawn too large or stretched over the whole view.
  EXPECT_TRUE(near(pixel(2, 2), {0, 0, 0, 255}));
}

TEST_F(GlRendererTest, PlusXIsRightAndPlusYIsUp) {
  addCamera();
  // At 2 m the view is 2 × tan 30° ≈ 1.15 m from centre to top edge, so 0.6 m off centre is about
  // halfway there, which is where the samples 16 pixels out are taken.
  addQuad({0.6f, 0, 2}, material("Unlit/Color", {1, 0, 0}), 0.2f);
  addQuad({0, 0.6f, 2}, material("Unlit/Color", {0, 0, 1}), 0.2f);
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 2 + 16, kHeight / 2), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2 - 16), {0, 0, 255, 255}));
  // The mirrored positions must stay empty: a picture flipped along either axis would put a quad
  // here instead.
  EXPECT_TRUE(near(pixel(kWidth / 2 - 16, kHeight / 2), {0, 0, 0, 255}));
  EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2 + 16), {0, 0, 0, 255}));
}

TEST_F(GlRendererTest, AFadedOutViewIsCoveredWhollyAndClearsAfterTheFadeIn) {
  auto& fade = addCamera().object().addComponent<ScreenFade>();
  fade.fadeColor = {0.01f, 0.01f, 0.01f, 1.0f};
  addQuad({0, 0, 2}, material("Unlit/Color", {0.9f, 0.9f, 0.2f}), 3.0f);
  fade.fadeOut();
  // Slightly longer than the 2 s fade, so the cover has reached full strength whatever the
  // rounding of the time steps.
  runFor(2.1);
  frame();
  const auto cover = bytes({0.01f, 0.01f, 0.01f});
  // Three corners and the centre, because a cover that is too small would leave the bright quad
  // showing at the edges. The first entry names the pair type and the braced ones after it take
  // theirs from it.
  for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {kWidth / 2, kHeight / 2}, {0, kHeight - 1}}) {
    EXPECT_TRUE(near(pixel(x, y), cover)) << "at " << x << ", " << y;
  }
  fade.fadeIn();
  runFor(2.1);
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.9f, 0.9f, 0.2f})));
  EXPECT_TRUE(near(pixel(0, 0), bytes({0.9f, 0.9f, 0.2f})));
}

TEST_F(GlRendererTest, HalfwayThroughAFadeTheCoverBlendsHalfway) {
  auto& fade = addCamera().object().addComponent<ScreenFade>();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.8f, 0.8f, 0.8f}), 3.0f);
  fade.fadeIn();
  // Stops one step short because frame() advances the time by a step of its own.
  runFor(1.0 - kDt);
  frame();  // the frame that reaches 1 s of the 2 s fade
  // Half a black cover over 0.8 grey leaves 0.8 × (1 − 0.5) = 0.4 in each channel.
  EXPECT_TRUE(near(centre(), bytes({0.4f, 0.4f, 0.4f}), 4));
}

struct FogCase {
  float distance;
  float visibility;  // expected share of the object's own colour
};

// Joins the GL fixture with a FogCase parameter, so each distance runs as a test of its own with a
// fresh scene.
class GlFogTest : public GlFixture, public ::testing::WithParamInterface<FogCase> {};

TEST_P(GlFogTest, ExponentialFogBlendsTowardsItsColourWithDistance) {
  Camera& camera = addCamera();
  // Keeps the farthest case, 300 m, well inside the far plane; a clipped quad would show the
  // background rather than the fog.
  camera.farClipPlane = 2000.0f;
  RenderSettings& settings = RenderSettings::of(scene());
  settings.fog = true;
  settings.fogDensity = 0.05f;
  settings.fogColor = {0.6f, 0.7f, 0.8f};
  settings.ambientLight = Color::white();  // lit white shows as white without a sun
  const float d = GetParam().distance;
  // The quad's size grows with its distance, so it spans the same angle in each case and the
  // centre pixel always hits it.
  addQuad({0, 0, d}, material("Standard", Color::white()), d);
  frame();
  const float v = GetParam().visibility;
  // Mixes from the fog's colour to the quad's white by the visibility. At 20 m v = exp(−1) ≈ 0.37,
  // which gives about (0.75, 0.81, 0.87); at v = 0 only the fog's colour is left.
  const Color expected{0.6f + (1.0f - 0.6f) * v, 0.7f + (1.0f - 0.7f) * v, 0.8f + (1.0f - 0.8f) * v};
  EXPECT_TRUE(near(centre(), bytes(expected)));
}

// Visibility is exp(−density × distance) with the density of 0.05 set in the test: exp(−0.05) ≈
// 0.95 at 1 m and exp(−1) at 20 m. At 300 m it is exp(−15), about 0.0000003, far below one colour
// step, so the expected share is written as 0.
INSTANTIATE_TEST_SUITE_P(Distances, GlFogTest,
                         ::testing::Values(FogCase{1.0f, std::exp(-0.05f)}, FogCase{20.0f, std::exp(-1.0f)},
                                           FogCase{300.0f, 0.0f}),
                         [](const auto& p) { return caseName(fmt::format("at {}m", p.param.distance)); });

TEST_F(GlRendererTest, UnlitShadersIgnoreFog) {
  addCamera().farClipPlane = 2000.0f;
  RenderSettings& settings = RenderSettings::of(scene());
  settings.fog = true;
  settings.fogDensity = 0.05f;
  // At 300 m this fog would leave practically nothing of the quad's own colour, so even a wrongly
  // fogged unlit shader could not pass by being nearly right.
  addQuad({0, 0, 300}, material("Unlit/Color", {0.1f, 0.5f, 0.9f}), 300.0f);
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.1f, 0.5f, 0.9f})));
}

TEST_F(GlRendererTest, ALayerIsNotDrawnBeyondItsCullDistance) {
  Camera& camera = addCamera();
  // Entries left at zero set no distance of their own: those layers are drawn up to the far plane,
  // as the right-hand quad on layer 0 shows.
  std::array<float, kLayerCount> distances{};
  distances[10] = 20.0f;
  camera.setLayerCullDistances(distances);
  const auto red = material("Unlit/Color", {1, 0, 0});
  addQuad({-6, 0, 25}, red, 3.0f, 10);  // left: layer 10 beyond 20 m
  addQuad({6, 0, 25}, red, 3.0f, 0);    // right: layer 0, far plane
  addQuad({0, 0, 15}, red, 1.0f, 10);   // centre: layer 10 within 20 m
  frame();
  // The quads 6 m to the side at 25 m appear about 13 pixels from the centre, since the view is 25
  // × tan 30° ≈ 14.4 m from centre to top edge there.
  EXPECT_TRUE(near(pixel(kWidth / 2 - 13, kHeight / 2), {0, 0, 0, 255}));
  EXPECT_TRUE(near(pixel(kWidth / 2 + 13, kHeight / 2), {255, 0, 0, 255}));
  EXPECT_TRUE(near(centre(), {255, 0, 0, 255}));
  // Only the left quad is counted as culled; the other two pass the distance test and are drawn.
  EXPECT_EQ(renderer->stats().culled, 1);
}

TEST_F(GlRendererTest, ATextLabelIsDrawnWhereItsCanvasIs) {
  addCamera();
  SceneObject& canvas = scene().createObject("Canvas");
  canvas.transform().setPosition({0.5f, 0.0f, 2.0f});  // right half of the view
  canvas.transform().setLocalScale(Vec3(0.01f));
  canvas.addComponent<Canvas>();
  SceneObject& label = scene().createObject("Label", &canvas.transform());
  label.transform().setLocalPosition(Vec3(0.0f));
  Text& text = label.addComponent<Text>();
  text.text = "HHHH";
  text.fontSize = 30;
  text.color = Color::white();
  // In canvas units, which the canvas's scale of 0.01 turns into a box 1 m wide and 0.4 m high.
  // Centred at x = 0.5 it runs from x = 0 to x = 1, so the text stays right of the view's middle.
  text.size = {100, 40};
  frame();
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Pixels darker than half are background or faint glyph edges and count for neither side.
      if (pixel(x, y)[0] < 128) continue;
      (x > kWidth / 2 && std::abs(y - kHeight / 2) < 10 ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST_F(GlRendererTest, APanelHidesTheTextOfAnotherCanvasBehindIt) {
  addCamera();
  // Counts pixels bright in both red and green. Red is needed to tell the text from the panel:
  // white seen through the 0.92 opaque board blends to about 0.08 red but 0.54 green, which is 138
  // of 255 and would pass the green test alone.
  const auto whitePixels = [&] {
    int white = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) white += pixel(x, y)[0] > 128 && pixel(x, y)[1] > 128;
    }
    return white;
  };
  SceneObject& sign = scene().createObject("Sign");  // 4 m ahead
  sign.transform().setPosition({0.0f, 0.0f, 4.0f});
  sign.transform().setLocalScale(Vec3(0.02f));
  sign.addComponent<Canvas>();
  Text& text = scene().createObject("Label", &sign.transform()).addComponent<Text>();
  text.text = "HHHH";
  text.fontSize = 30;
  text.color = Color::white();
  text.size = {100, 40};
  frame();
  // Without this check the final count of zero would also hold if the text had never been drawn.
  ASSERT_GT(whitePixels(), 20) << "the text shows while nothing is in front of it";

  SceneObject& panel = scene().createObject("Panel");  // 2 m ahead, across the middle of the view
  panel.transform().setPosition({0.0f, 0.0f, 2.0f});
  panel.transform().setLocalScale(Vec3(0.01f));
  panel.addComponent<Canvas>();
  Image& board = scene().createObject("Board", &panel.transform()).addComponent<Image>();
  // 200 units at 0.01 make a board 2 m wide at 2 m. The text box, 100 units at 0.02, is 2 m wide
  // at 4 m and looks only half as large, so the board covers it entirely.
  board.size = {200, 200};
  board.color = Color{0.0f, 0.5f, 0.0f, 0.92f};
  frame();
  EXPECT_EQ(whitePixels(), 0);
}

TEST_F(GlRendererTest, TextOutsideACanvasIsNotDrawn) {
  addCamera();
  SceneObject& label = scene().createObject("Label");
  label.transform().setPosition({0, 0, 2});
  label.transform().setLocalScale(Vec3(0.01f));
  Text& text = label.addComponent<Text>();
  text.text = "HHHH";
  text.fontSize = 30;
  text.color = Color::white();
  frame();
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

// Fonts that cannot be used: a missing file and a file that is no font.
class NoFontTest : public GlFixture {
 protected:
  // Both paths are unusable for different reasons, so the renderer has to try the second after the
  // first fails and then carry on with no font at all.
  gl::RendererOptions rendererOptions() const override {
    return {{"/nonexistent/fernway/font.ttf", FERNWAY_SOURCE_DIR "/content/scenes.yaml"}};
  }
};

TEST_F(NoFontTest, EverythingButTextIsDrawn) {
  // One note for each path in the order given, then a closing one. It is an assertion because the
  // lines after it index the notes.
  ASSERT_EQ(renderer->notes().size(), 3u);
  EXPECT_THAT(renderer->notes()[0],
              ::testing::HasSubstr("/nonexistent/fernway/font.ttf cannot be used: the file cannot be opened"));
  EXPECT_THAT(renderer->notes()[1], ::testing::HasSubstr("scenes.yaml cannot be used: not a TrueType font"));
  EXPECT_EQ(renderer->notes()[2], "no font can be used: drawing without text");
  addCamera();
  addQuad({-0.6f, 0, 2}, material("Unlit/Color", {1, 0, 0}), 0.3f);
  SceneObject& canvas = scene().createObject("Canvas");
  canvas.transform().setPosition({0.5f, 0.0f, 2.0f});
  canvas.transform().setLocalScale(Vec3(0.01f));
  canvas.addComponent<Canvas>();
  Text& text = scene().createObject("Label", &canvas.transform()).addComponent<Text>();
  text.text = "HHHH";
  text.fontSize = 30;
  text.color = Color::white();
  text.size = {100, 40};
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), {255, 0, 0, 255}));
  for (int y = 0; y < kHeight; ++y) {
    // Asserting stops at the first wrong pixel instead of reporting one failure for each pixel of
    // the half.
    for (int x = kWidth / 2; x < kWidth; ++x) ASSERT_TRUE(near(pixel(x, y), {0, 0, 0, 255})) << x << ", " << y;
  }
}

TEST_F(GlRendererTest, ASharedMaterialChangedAtRunTimeShowsOnTheNextFrame) {
  addCamera();
  // Black reflects no light, so whatever the scene's lighting, the colour seen later comes from
  // the emission alone.
  const auto shared = material("Standard", Color::black());
  addQuad({-0.6f, 0, 2}, shared, 0.3f);
  addQuad({0.6f, 0, 2}, shared, 0.3f);
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), {0, 0, 0, 255}));
  // Set on the shared material itself, so one change has to reach both quads.
  shared->setColor("_EmisColor", {0.0f, 0.8f, 0.3f});
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), bytes({0.0f, 0.8f, 0.3f})));
  EXPECT_TRUE(near(pixel(kWidth * 3 / 4, kHeight / 2), bytes({0.0f, 0.8f, 0.3f})));
}

TEST_F(GlRendererTest, AnOwnMaterialInstanceChangesOnlyItsObject) {
  addCamera();
  const auto shared = material("Unlit/Color", {0.2f, 0.2f, 0.2f});
  MeshRenderer& left = addQuad({-0.6f, 0, 2}, shared, 0.3f);
  addQuad({0.6f, 0, 2}, shared, 0.3f);
  // material() gives this renderer an instance of its own, unlike sharedMaterial, so the
  // right-hand quad keeps the 0.2 grey.
  left.material().setColor({1, 1, 0});
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), {255, 255, 0, 255}));
  EXPECT_TRUE(near(pixel(kWidth * 3 / 4, kHeight / 2), bytes({0.2f, 0.2f, 0.2f})));
}

TEST_F(GlRendererTest, GpuCopiesAreMadeOncePerAssetAndRemadeWhenItChanges) {
  addCamera();
  const auto shared = material("Unlit/Color", {1, 1, 1});
  MeshFilter* a = addQuad({-0.6f, 0, 2}, shared, 0.3f).getComponent<MeshFilter>();
  MeshFilter* b = addQuad({0.6f, 0, 2}, shared, 0.3f).getComponent<MeshFilter>();
  ASSERT_TRUE(a && b);
  // Both quads now draw one mesh asset, which is why the first frame counts a single upload for
  // two objects.
  b->sharedMesh = a->sharedMesh;
  frame();
  EXPECT_EQ(renderer->stats().uploads, 1);
  frame();
  // The count is per frame, and nothing has changed since the copy was made.
  EXPECT_EQ(renderer->stats().uploads, 0);
  // Moving the own copy's vertices off to the left shows on the next frame.
  MeshFilter& filter = *a;
  std::vector<Vec3> moved = filter.vertices();
  for (Vec3& v : moved) v.x -= 1.0f;
  // Gives this filter a mesh of its own with the moved vertices. Only that mesh needs uploading;
  // the one still used by the other quad keeps its copy.
  filter.setVertices(moved);
  frame();
  EXPECT_EQ(renderer->stats().uploads, 1);
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), {0, 0, 0, 255}));
}

TEST_F(GlRendererTest, TheMainTextureIsSampledWithItsScaleAndOffset) {
  addCamera();
  // Left half red, right half blue.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  auto texture = std::make_shared<Texture>("Halves", 4, 1, rgba);
  auto mat = material("Unlit/Texture", Color::white());
  mat->setTexture("_MainTex", texture);
  addQuad({0, 0, 1}, mat, 0.25f);
  frame();
  EXPECT_GT(pixel(kWidth / 2 - 10, kHeight / 2)[0], 200);
  EXPECT_GT(pixel(kWidth / 2 + 10, kHeight / 2)[2], 200);
  // Shifts sampling by half the texture's width, so the quad's left half, which read the red
  // texels, now reads the blue ones.
  mat->setTextureOffset("_MainTex", {0.5f, 0.0f});
  frame();
  EXPECT_GT(pixel(kWidth / 2 - 10, kHeight / 2)[2], 200);
}

TEST_F(GlRendererTest, TransparentMaterialsBlendOverWhatIsBehind) {
  addCamera();
  addQuad({0, 0, 3}, material("Unlit/Color", {0, 0, 1}), 2.0f);
  addQuad({0, 0, 2}, material("Unlit/TransparentColor", {1, 0, 0, 0.5f}), 2.0f);
  frame();
  // Half red over blue is 0.5 × 255 ≈ 128 in both channels, with none of the black background
  // showing.
  EXPECT_TRUE(near(centre(), {128, 0, 128, 255}, 4));
}

TEST_F(GlRendererTest, TheSunLightsFacesTurnedTowardsIt) {
  addCamera();
  SceneObject& sun = scene().createObject("Sun");
  sun.transform().setRotation(lookRotation({0, 0, 1}));  // shining along +Z, onto the quad's front
  Light& light = sun.addComponent<Light>();
  light.intensity = 0.5f;
  RenderSettings::of(scene()).ambientLight = {0.25f, 0.25f, 0.25f};
  addQuad({0, 0, 2}, material("Standard", Color::white()), 1.0f);
  frame();
  // Sunlight meeting the face head on adds its full 0.5 to the ambient 0.25, giving 0.75; the sum
  // stays below 1, so clamping cannot hide a wrong term.
  EXPECT_TRUE(near(centre(), bytes({0.75f, 0.75f, 0.75f})));
}

TEST_F(GlRendererTest, TheSkyboxFillsWhatNoObjectCovers) {
  Camera& camera = addCamera();
  camera.clearFlags = CameraClear::Skybox;
  auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
  sky->setColor("_TopColor", {0.1f, 0.3f, 0.9f});
  sky->setColor("_HorizonColor", {0.9f, 0.8f, 0.6f});
  RenderSettings::of(scene()).skybox = sky;
  frame();
  // The wider tolerance allows for the centre pixel lying slightly off the exact horizon, where
  // the gradient has already begun.
  EXPECT_TRUE(near(centre(), bytes({0.9f, 0.8f, 0.6f}), 6));  // looking at the horizon
  const auto top = pixel(kWidth / 2, 0);
  EXPECT_GT(top[2], top[0]);  // bluer above
}

TEST_F(GlRendererTest, ASkyboxWithAGradientTextureRunsFromItsTopRowAboveToItsBottomRowAtTheHorizon) {
  Camera& camera = addCamera();
  camera.clearFlags = CameraClear::Skybox;
  // Negative pitch looks up. With 30° from the view's centre to its top edge, the top row of the
  // picture looks almost straight overhead, at 60° + 30° = 90°.
  camera.transform().setEulerAngles({-60, 0, 0});                           // looking up
  std::vector<std::uint8_t> rows = {20, 40, 220, 255, 240, 200, 160, 255};  // top blue, bottom peach
  auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
  sky->setTexture("_MainTex", std::make_shared<Texture>("Dusk", 1, 2, rows));
  RenderSettings::of(scene()).skybox = sky;
  frame();
  const auto high = pixel(kWidth / 2, 0);
  EXPECT_GT(high[2], high[0]);
  camera.transform().setEulerAngles({0, 0, 0});
  frame();
  const auto low = pixel(kWidth / 2, kHeight - 1);  // below the horizon
  // The bottom of a level view looks about 30° below the horizon, where the sky keeps the colour
  // of the texture's bottom row.
  EXPECT_TRUE(near(low, {240, 200, 160, 255}, 4));
}

// A clear night sky gains stars, bright points over the dark gradient, and a cloud cover hides
// the sky behind the clouds' colour; both only above the horizon.
TEST_F(GlRendererTest, TheSkyShowsStarsAndCloudsAsItsMaterialAsks) {
  Camera& camera = addCamera();
  camera.clearFlags = CameraClear::Skybox;
  // The view spans about 20° to 80° above the horizon, so all of it is sky that can show stars and
  // clouds.
  camera.transform().setEulerAngles({-50, 0, 0});  // looking up
  auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Night");
  sky->setColor("_TopColor", {0.02f, 0.03f, 0.08f});
  sky->setColor("_HorizonColor", {0.05f, 0.06f, 0.12f});
  RenderSettings::of(scene()).skybox = sky;
  // Tells stars and clouds from the gradient: its red is at most 0.05, about 13 of 255, while the
  // clouds' 0.9 is about 230.
  const auto brightPixels = [&] {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += pixel(x, y)[0] > 120 ? 1 : 0;
    return n;
  };
  frame();
  EXPECT_EQ(brightPixels(), 0) << "no stars unless asked";
  sky->setFloat("_Stars", 1.0f);
  frame();
  EXPECT_GT(brightPixels(), 0);
  EXPECT_LT(brightPixels(), kWidth * kHeight / 10) << "stars are points, not a glow";

  // Stars are switched off again so that the bright pixels counted next can only be clouds.
  sky->setFloat("_Stars", 0.0f);
  sky->setFloat("_CloudCover", 1.0f);
  sky->setColor("_CloudColor", {0.9f, 0.9f, 0.9f});
  frame();
  EXPECT_GT(brightPixels(), kWidth * kHeight / 2) << "an overcast sky is the clouds' colour";
  // The cloud cover stays at 1, but this view spans about 10° to 70° below the horizon, where the
  // plain horizon colour must remain.
  camera.transform().setEulerAngles({40, 0, 0});  // looking down, below the horizon
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.05f, 0.06f, 0.12f}), 8));
}

TEST_F(GlRendererTest, LinesAreDrawnInTheirMaterialsColour) {
  addCamera();
  SceneObject& o = scene().createObject("Line");
  LineRenderer& line = o.addComponent<LineRenderer>();
  line.positions = {{-1, 0, 2}, {1, 0, 2}};
  line.width = 0.1f;
  line.sharedMaterial = material("Unlit/Color", {0, 1, 0});
  frame();
  EXPECT_TRUE(near(centre(), {0, 255, 0, 255}));
  // A quarter of the height above the centre, far outside a line only 0.1 m wide.
  EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 4), {0, 0, 0, 255}));
}

TEST_F(GlRendererTest, TheColourGradingLookupTextureRegradesTheImage) {
  Camera& camera = addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.2f, 0.6f, 0.4f}), 3.0f);
  ColorGrading& grading = camera.object().addComponent<ColorGrading>();
  grading.setLookupTexture(invertingStrip());
  frame();
  // The strip inverts each channel: 0.2 becomes 0.8, 0.6 becomes 0.4 and 0.4 becomes 0.6.
  EXPECT_TRUE(near(centre(), bytes({0.8f, 0.4f, 0.6f}), 4));
  grading.setEnabled(false);
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.2f, 0.6f, 0.4f})));
}

TEST_F(GlRendererTest, ALookupTextureOfTheWrongShapeIsReportedOnceAndNotUsed) {
  Camera& camera = addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.2f, 0.6f, 0.4f}), 3.0f);
  // A 4 × 2 strip is accepted elsewhere, so 2 × 2 is the wrong shape. Its texels are all zero, so
  // using it anyway would turn the picture black.
  camera.object().addComponent<ColorGrading>().setLookupTexture(
      std::make_shared<Texture>("Square", 2, 2, std::vector<std::uint8_t>(16, 0)));
  frame();
  // A second frame with the same texture shows that the warning is not repeated for each frame.
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.2f, 0.6f, 0.4f})));
  EXPECT_EQ(engine.log().count(LogLevel::Warning, "lookup texture Square"), 1u);
}

TEST_F(GlRendererTest, TheOverlayIsDrawnOverTheGradedImage) {
  Camera& camera = addCamera();
  std::vector<std::uint8_t> black(4 * 2 * 4, 0);
  // This lookup turns every colour black, so the cover can keep its colour only if it is drawn
  // after the grading.
  camera.object().addComponent<ColorGrading>().setLookupTexture(std::make_shared<Texture>("Black", 4, 2, black));
  auto cover = std::make_shared<Material>(Shader::find("Unlit/TransparentColor"), "Cover");
  cover->setColor({0.0f, 0.5f, 1.0f, 1.0f});
  // The component keeps a bare pointer; the local shared_ptr holds the material alive through the
  // frame.
  camera.object().addComponent<CoverDrawer>().m = cover.get();
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.0f, 0.5f, 1.0f})));
}

TEST_F(GlRendererTest, AScreenshotIsWrittenAsAPng) {
  Camera& camera = addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {1, 1, 1}), 3.0f);
  auto cover = std::make_shared<Material>(Shader::find("Unlit/TransparentColor"), "Cover");
  cover->setColor({0, 0, 0, 0.5f});
  camera.object().addComponent<CoverDrawer>().m = cover.get();
  // The process id keeps test processes running at the same time from writing or removing each
  // other's file.
  const std::string path = ::testing::TempDir() + "/fernway_gl_shot_" + std::to_string(::getpid()) + ".png";
  // Clears away a file left by an earlier run, which could otherwise pass for this one's.
  std::remove(path.c_str());
  renderer->requestScreenshot(path);
  frame();
  EXPECT_TRUE(engine.log().contains("Screenshot written to " + path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char magic[4] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
  std::fclose(f);
  // A PNG begins with the byte 0x89 followed by the letters PNG, so the P is the second byte.
  EXPECT_EQ(magic[1], 'P');
  int w = 0, h = 0, channels = 0;
  // Asking for four channels gives four bytes per pixel whatever the file holds, which the index
  // below relies on.
  unsigned char* image = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  // Under a half-transparent cover the picture is still opaque, in the blended colour.
  const std::size_t centre = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
  EXPECT_EQ(image[centre + 3], 255);
  // Half black over white leaves 0.5 × 255 ≈ 128.
  EXPECT_NEAR(image[centre], 128, 3);
  stbi_image_free(image);
  std::remove(path.c_str());
}

TEST_F(GlRendererTest, AScreenshotThatCannotBeWrittenIsAnError) {
  addCamera();
  ExpectLog expect(engine, LogLevel::Error, "Cannot write the screenshot");
  renderer->requestScreenshot("/nonexistent-dir/shot.png");
  frame();
  EXPECT_EQ(engine.log().count(LogLevel::Error, "Cannot write the screenshot"), 1u);
}

TEST_F(GlRendererTest, TheViewIsTheRigsCentreEyeCameraThenMainCameraThenTheFirst) {
  engine.install<Headset>();
  // The cameras are added from the lowest rank to the highest, so each newcomer must win by its
  // rank and not by having been created first.
  Camera& first = scene().createObject("Spectator").addComponent<Camera>();
  EXPECT_EQ(gl::GlRenderer::viewCamera(scene()), &first);
  Camera& main = addCamera();
  EXPECT_EQ(gl::GlRenderer::viewCamera(scene()), &main);
  CameraRig& rig = scene().createObject("Rig").addComponent<CameraRig>();
  // The rig has its anchors as soon as it is added, so the eye camera can be attached without
  // drawing a frame.
  Camera& eye = rig.centerEyeAnchor->object().addComponent<Camera>();
  EXPECT_EQ(gl::GlRenderer::viewCamera(scene()), &eye);
  // A disabled camera is passed over, and the choice falls back to the next in rank.
  eye.setEnabled(false);
  EXPECT_EQ(gl::GlRenderer::viewCamera(scene()), &main);
}

TEST_F(GlRendererTest, WithoutACameraTheViewIsBlack) {
  // A white quad that would fill the view if some default camera were used in place of none.
  addQuad({0, 0, 2}, material("Unlit/Color", {1, 1, 1}), 3.0f);
  frame();
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace fernway::testing
