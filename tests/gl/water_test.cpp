#include <gmock/gmock.h>

#include <cmath>

#include "gl_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

constexpr Color kSkyBlue{0.55f, 0.72f, 0.95f, 1.0f};
constexpr Color kPondGreen{0.05f, 0.25f, 0.12f, 1.0f};

// A wide still or rippling water plane at y = 0 seen from a camera above it.
class WaterTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RenderSettings::of(scene()).ambientLight = Color::white();  // the water's own tint, unshaded
    water = std::make_shared<Material>(Shader::find("Fernway/Water"), "Water");
    water->setColor(kPondGreen);
    SceneObject& o = scene().createObject("Water");
    sheet = &o;
    auto mesh = std::make_shared<Mesh>("Sheet");
    const float s = 60.0f;
    mesh->vertices = {{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}};
    mesh->normals.assign(4, kUp);
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    o.addComponent<MeshFilter>().sharedMesh = mesh;
    o.addComponent<MeshRenderer>().sharedMaterial = water;
    camera = &addCamera({0.0f, 1.0f, 0.0f});
  }

  // A sky of one colour all round (or a gradient from `top` overhead to `horizon`).
  std::shared_ptr<Material> useSky(const Color& horizon, const Color& top) {
    camera->clearFlags = CameraClear::Skybox;
    auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
    sky->setColor("_TopColor", top);
    sky->setColor("_HorizonColor", horizon);
    RenderSettings::of(scene()).skybox = sky;
    return sky;
  }
  std::shared_ptr<Material> useSky(const Color& c) { return useSky(c, c); }

  Light& addLight(const Vec3& direction, float intensity) {
    SceneObject& o = scene().createObject("Sun");
    o.transform().setRotation(lookRotation(glm::normalize(direction)));
    Light& light = o.addComponent<Light>();
    light.intensity = intensity;
    return light;
  }

  void lookDown(float degrees) { camera->transform().setEulerAngles({degrees, 0, 0}); }

  // The mean of the rows just below the middle of the image: water far ahead, seen at a grazing
  // angle, where it mirrors most.
  std::array<double, 3> farWaterMean() const {
    std::array<double, 3> sum{};
    const int rows = 6;
    for (int y = kHeight / 2; y < kHeight / 2 + rows; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (std::size_t c = 0; c < 3; ++c) sum[c] += pixel(x, y)[c];
    for (double& s : sum) s /= static_cast<double>(kWidth * rows);
    return sum;
  }

  static double distance(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  }

  std::shared_ptr<Material> water;
  SceneObject* sheet = nullptr;
  Camera* camera = nullptr;
};

// Where the reflected colour comes from: the skybox, or what the camera clears to when there is
// none.
struct MirrorCase {
  const char* name;
  bool skybox;
};

class WaterFresnelTest : public WaterTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(WaterFresnelTest, AGrazingViewSeesTheSkyAndASteepOneTheWatersTint) {
  if (GetParam().skybox) {
    useSky(kSkyBlue);
  } else {
    camera->backgroundColor = kSkyBlue;
  }
  water->setFloat("_WaveStrength", 0.0f);
  lookDown(80.0f);
  frame();
  const auto steep = centre();
  lookDown(4.0f);
  frame();
  const auto grazing = centre();
  const auto sky = bytes(kSkyBlue), tint = bytes(kPondGreen);
  EXPECT_LT(distance(grazing, sky), distance(steep, sky));
  EXPECT_LT(distance(grazing, sky), distance(grazing, tint)) << "at 4 degrees most of what is seen is the sky";
  // Looking almost straight down a still surface reflects about 2 %.
  const float f = 0.02f;
  EXPECT_TRUE(near(steep,
                   bytes({kPondGreen.r * (1 - f) + kSkyBlue.r * f, kPondGreen.g * (1 - f) + kSkyBlue.g * f,
                          kPondGreen.b * (1 - f) + kSkyBlue.b * f}),
                   4));
}

INSTANTIATE_TEST_SUITE_P(Mirrors, WaterFresnelTest,
                         ::testing::Values(MirrorCase{"skybox", true}, MirrorCase{"background", false}), byName);

TEST_F(WaterTest, WithoutReflectivityOnlyTheTintShows) {
  useSky(kSkyBlue);
  water->setFloat("_Reflectivity", 0.0f);
  lookDown(4.0f);
  frame();
  EXPECT_TRUE(near(centre(), bytes(kPondGreen), 4));
}

// By day the water holds the bright sky; under a night sky and a dim moon it is dark.
TEST_F(WaterTest, TheReflectionFollowsTheSkysLookByDayAndNight) {
  const auto sky = useSky({0.85f, 0.88f, 0.92f}, {0.3f, 0.5f, 0.85f});
  Light& sun = addLight({0.3f, -0.8f, 0.5f}, 1.0f);
  RenderSettings::of(scene()).ambientLight = {0.5f, 0.5f, 0.5f};
  lookDown(3.0f);
  frame();
  const auto day = farWaterMean();
  EXPECT_GT(day[0] + day[1] + day[2], 3 * 120.0) << day[0] << ", " << day[1] << ", " << day[2];

  sky->setColor("_TopColor", {0.01f, 0.02f, 0.06f});
  sky->setColor("_HorizonColor", {0.05f, 0.07f, 0.14f});
  sky->setFloat("_Stars", 1.0f);
  sun.intensity = 0.3f;
  sun.color = {0.6f, 0.7f, 1.0f, 1.0f};
  RenderSettings::of(scene()).ambientLight = {0.06f, 0.08f, 0.16f};
  frame();
  const auto night = farWaterMean();
  for (std::size_t c = 0; c < 3; ++c) EXPECT_LT(night[c], 40.0) << night[0] << ", " << night[1] << ", " << night[2];
}

// The light glints where the surface mirrors it towards the eye, and only a light from above.
struct GlintCase {
  const char* name;
  float elevation;  // degrees the light shines down from (negative: up from below the horizon)
  float yaw;        // degrees of the light's heading; 180 shines back at the camera
  float lookDown;   // the camera's
  bool glints;
};

class WaterGlintTest : public WaterTest, public ::testing::WithParamInterface<GlintCase> {};

TEST_P(WaterGlintTest, TheLightGlintsWhereTheWaterMirrorsIt) {
  useSky({0.05f, 0.07f, 0.14f});
  RenderSettings::of(scene()).ambientLight = {0.05f, 0.05f, 0.05f};
  water->setFloat("_WaveStrength", 0.0f);
  const GlintCase& c = GetParam();
  const float down = glm::radians(c.elevation), heading = glm::radians(c.yaw);
  addLight({std::cos(down) * std::sin(heading), -std::sin(down), std::cos(down) * std::cos(heading)}, 1.0f);
  lookDown(c.lookDown);
  frame();
  const auto seen = centre();
  if (c.glints) {
    EXPECT_GT(seen[0] + seen[1] + seen[2], 3 * 200) << seen[0] << ", " << seen[1] << ", " << seen[2];
  } else {
    EXPECT_LT(seen[0] + seen[1] + seen[2], 3 * 60) << seen[0] << ", " << seen[1] << ", " << seen[2];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lights, WaterGlintTest,
    ::testing::Values(
        // Shining back at the camera from as high as it looks down: its mirror image is where the eye looks.
        GlintCase{"ahead", 10.0f, 180.0f, 10.0f, true}, GlintCase{"behind", 10.0f, 0.0f, 10.0f, false},
        // A sun just set still lies close to the mirrored view along the water, but lights nothing.
        GlintCase{"belowTheHorizon", -2.0f, 180.0f, 2.0f, false}),
    byName);

struct DriftCase {
  const char* name;
  float waveSpeed;
  bool moves;
};

class WaterWavesTest : public WaterTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(WaterWavesTest, RipplesDriftOverTimeAtTheirSpeed) {
  useSky({0.95f, 0.95f, 0.95f}, {0.1f, 0.2f, 0.6f});
  water->setFloat("_WaveSpeed", GetParam().waveSpeed);
  water->setFloat("_WaveStrength", 0.5f);
  lookDown(20.0f);
  frame();
  const std::vector<std::uint8_t> before = pixels;
  runFor(0.5);
  frame();
  int changed = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) changed += std::abs(pixels[i] - before[i]) > 6 ? 1 : 0;
  if (GetParam().moves) {
    EXPECT_GT(changed, kWidth * kHeight / 20);
  } else {
    EXPECT_EQ(changed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, WaterWavesTest,
                         ::testing::Values(DriftCase{"drifting", 0.4f, true}, DriftCase{"still", 0.0f, false}), byName);

// Looking straight down through a narrow view, lit from overhead so that the ripples glint: the
// image drifts with them, on screen right for +x and up for +z.
struct FlowCase {
  const char* name;
  Vec4 direction;  // _WaveDirection, in the water's own axes
  float yaw;       // of the water object, degrees
};

class WaterFlowTest : public WaterTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(WaterFlowTest, RipplesDriftTheWayTheMaterialAsksTurnedWithTheirObject) {
  const FlowCase& c = GetParam();
  water->setVector("_WaveDirection", c.direction);
  water->setFloat("_WaveSpeed", 1.0f);
  water->setFloat("_WaveScale", 0.3f);
  water->setFloat("_WaveStrength", 0.5f);
  sheet->transform().setEulerAngles({0, c.yaw, 0});
  useSky({0.05f, 0.07f, 0.14f});
  addLight({0, -1, 0}, 1.0f);
  camera->fieldOfView = 20.0f;
  lookDown(90.0f);
  frame();
  const std::vector<std::uint8_t> before = pixels;
  runFor(0.03);
  frame();
  // The shift along one axis of the screen that best lays the earlier image over the later.
  const auto mismatch = [&](int dx, int dy) {
    double sum = 0.0;
    int n = 0;
    for (int y = 16; y < kHeight - 16; ++y)
      for (int x = 16; x < kWidth - 16; ++x, ++n) {
        const std::size_t now = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        const std::size_t then = (static_cast<std::size_t>(y - dy) * kWidth + static_cast<std::size_t>(x - dx)) * 4;
        for (std::size_t k = 0; k < 3; ++k) sum += std::abs(pixels[now + k] - before[then + k]);
      }
    return sum / n;
  };
  std::pair<int, int> best{0, 0};
  for (int k = -14; k <= 14; ++k) {
    for (const std::pair<int, int>& shift : {std::pair{k, 0}, std::pair{0, k}}) {
      if (mismatch(shift.first, shift.second) < mismatch(best.first, best.second)) best = shift;
    }
  }
  const Vec3 world = sheet->transform().rotation() * Vec3(c.direction.x, 0.0f, c.direction.z);
  const bool alongX = std::abs(world.x) > std::abs(world.z);
  const int expectedX = alongX ? (world.x > 0 ? 1 : -1) : 0, expectedY = alongX ? 0 : (world.z > 0 ? -1 : 1);
  EXPECT_EQ((best.first > 0) - (best.first < 0), expectedX) << best.first << ", " << best.second;
  EXPECT_EQ((best.second > 0) - (best.second < 0), expectedY) << best.first << ", " << best.second;
  EXPECT_GE(std::abs(best.first) + std::abs(best.second), 2) << "the ripples hardly moved";
}

INSTANTIATE_TEST_SUITE_P(Directions, WaterFlowTest,
                         ::testing::Values(FlowCase{"alongX", {1, 0, 0, 0}, 0.0f},
                                           FlowCase{"againstZ", {0, 0, -1, 0}, 0.0f},
                                           FlowCase{"turnedWithTheObject", {1, 0, 0, 0}, 90.0f}),
                         byName);

TEST_F(WaterTest, FarWaterFadesIntoTheFog) {
  useSky(kSkyBlue);
  RenderSettings& settings = RenderSettings::of(scene());
  settings.fog = true;
  settings.fogDensity = 0.5f;
  settings.fogColor = {0.7f, 0.6f, 0.5f, 1.0f};
  lookDown(4.0f);  // the water ahead lies 14 m off
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.7f, 0.6f, 0.5f}), 4));
}

TEST_F(WaterTest, WaterIsNotDrawnSeenFromBelow) {
  camera->backgroundColor = {0.2f, 0.1f, 0.3f, 1.0f};
  camera->transform().setPosition({0.0f, -1.0f, 0.0f});
  camera->transform().setEulerAngles({-30.0f, 0, 0});  // looking up at its underside
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.2f, 0.1f, 0.3f}), 2));
}

}  // namespace
}  // namespace fernway::testing
