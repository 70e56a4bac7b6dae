// The sun's shadows: a box over a lit plane, seen from straight above, the sun to the south
// (−Z) shining north and down; the box's shadow falls on the plane's north side.

#include <fmt/format.h>

#include <cmath>

#include "gl/gl_api.hpp"
#include "gl/shadows.hpp"
#include "gl_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

constexpr float kCameraHeight = 6.0f;  // over the plane

std::shared_ptr<Mesh> cubeMesh() {
  auto m = std::make_shared<Mesh>("Cube");
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a) {
    for (const float side : {-1.0f, 1.0f}) {
      const Vec3 n = axes[a] * side, u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
      const auto base = static_cast<std::uint32_t>(m->vertices.size());
      for (const Vec2& corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
        m->vertices.push_back(n * 0.5f + u * corner.x + v * corner.y);
        m->normals.push_back(n);
      }
      m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  m->markChanged();
  return m;
}

class ShadowTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (IsSkipped()) return;
    Camera& camera = addCamera({0.0f, kCameraHeight, 0.0f});
    camera.transform().setEulerAngles({90, 0, 0});  // looking down: +X right, +Z up the image
    RenderSettings::of(scene()).ambientLight = {0.2f, 0.2f, 0.2f};
    SceneObject& sun = scene().createObject("Sun");
    sun.transform().setEulerAngles({50, 0, 0});  // north and down, 50° above the horizon
    light = &sun.addComponent<Light>();
    light->shadows = LightShadows::Hard;
    light->intensity = 0.8f;
    ground = &addQuad({0, 0, 0}, material("Standard", Color::white()), 6.0f);
    ground->transform().setEulerAngles({90, 0, 0});  // facing up
    SceneObject& box = scene().createObject("Box");
    box.transform().setPosition({0, 1, 0});
    box.addComponent<MeshFilter>().sharedMesh = cubeMesh();
    caster = &box.addComponent<MeshRenderer>();
    caster->sharedMaterial = material("Standard", {0.9f, 0.2f, 0.2f});
  }

  // The pixel showing the plane at (x, 0, z).
  std::array<int, 4> groundPixel(float x, float z) const {
    const float perMetre = (GlFixture::kHeight / 2.0f) / (kCameraHeight * std::tan(glm::radians(30.0f)));
    return pixel(kWidth / 2 + static_cast<int>(std::lround(x * perMetre)),
                 GlFixture::kHeight / 2 - static_cast<int>(std::lround(z * perMetre)));
  }
  // North of the box, in its shadow when it casts one; the sunny side and beside the shadow.
  std::array<int, 4> behind() const { return groundPixel(0.0f, 1.3f); }
  std::array<int, 4> sunnySide() const { return groundPixel(0.0f, -1.3f); }
  std::array<int, 4> beside() const { return groundPixel(2.0f, 1.3f); }
  // The plane in full sun: white under the ambient light and the sun at 50°.
  static std::array<int, 4> litGround() {
    const float v = 0.2f + 0.8f * std::sin(glm::radians(50.0f));
    return bytes({v, v, v});
  }

  Light* light = nullptr;
  MeshRenderer* ground = nullptr;
  MeshRenderer* caster = nullptr;
};

TEST_F(ShadowTest, TheBoxShadowsThePlaneOnTheSideAwayFromTheSun) {
  frame();
  EXPECT_TRUE(near(sunnySide(), litGround()));
  EXPECT_TRUE(near(beside(), litGround()));
  const int shadowed = behind()[0];
  EXPECT_NEAR(shadowed, bytes({0.2f, 0.2f, 0.2f})[0], 3) << "only the ambient light reaches the shadow";
  EXPECT_EQ(renderer->stats().shadowCasters, 2);
}

TEST_F(ShadowTest, HalfAShadowsStrengthLetsHalfTheSunThrough) {
  light->shadowStrength = 0.5f;
  frame();
  const float v = 0.2f + 0.4f * std::sin(glm::radians(50.0f));
  EXPECT_TRUE(near(behind(), bytes({v, v, v})));
}

TEST_F(ShadowTest, SoftShadowsDarkenTheSameGroundAsHardOnes) {
  light->shadows = LightShadows::Soft;
  frame();
  EXPECT_TRUE(near(behind(), bytes({0.2f, 0.2f, 0.2f})));
  EXPECT_TRUE(near(sunnySide(), litGround()));
}

TEST_F(ShadowTest, SoftShadowsHaveTheWiderPenumbra) {
  RenderSettings::of(scene()).shadowDistance = 100.0f;  // coarse texels, so the edges span pixels
  const auto penumbraPixels = [&](LightShadows kind) {
    light->shadows = kind;
    frame();
    const int dark = bytes({0.2f, 0.2f, 0.2f})[0], lit = litGround()[0];
    int between = 0;
    for (int x = 0; x < kWidth; ++x) {
      const int v = pixel(x, GlFixture::kHeight / 2 - 12)[0];  // the row 1.3 m north of the box
      between += v > dark + 8 && v < lit - 8;
    }
    return between;
  };
  const int hard = penumbraPixels(LightShadows::Hard), soft = penumbraPixels(LightShadows::Soft);
  EXPECT_GT(soft, hard);
  EXPECT_GT(hard, 0) << "even hard edges are filtered";
}

TEST_F(ShadowTest, GroundDrawnInstancedTakesTheShadowToo) {
  // A twin of the ground out of view shares its mesh and material, so the two go in one
  // instanced draw.
  SceneObject& twin = scene().createObject("Twin");
  twin.transform().setPosition({40, 0, 0});
  twin.transform().setEulerAngles({90, 0, 0});
  twin.addComponent<MeshFilter>().sharedMesh = ground->getComponent<MeshFilter>()->sharedMesh;
  twin.addComponent<MeshRenderer>().sharedMaterial = ground->sharedMaterial;
  for (const LightShadows kind : {LightShadows::Hard, LightShadows::Soft}) {
    light->shadows = kind;
    frame();
    EXPECT_LT(renderer->stats().drawCalls, renderer->stats().meshesDrawn) << "the two grounds are one draw";
    EXPECT_NEAR(behind()[0], bytes({0.2f, 0.2f, 0.2f})[0], 3);
    EXPECT_TRUE(near(sunnySide(), litGround()));
  }
}

// What leaves the plane evenly lit where the box's shadow would fall.
struct UnshadowedCase {
  const char* name;
  void (*arrange)(Light&, MeshRenderer& ground, MeshRenderer& caster);
  int casters;  // drawn into the map (-1: no map is drawn)
};
void PrintTo(const UnshadowedCase& c, std::ostream* out) { *out << c.name; }

class ShadowlessTest : public ShadowTest, public ::testing::WithParamInterface<UnshadowedCase> {};

TEST_P(ShadowlessTest, ThePlaneIsEvenlyLit) {
  GetParam().arrange(*light, *ground, *caster);
  frame();
  EXPECT_TRUE(near(behind(), litGround()));
  EXPECT_TRUE(near(beside(), litGround()));
  EXPECT_TRUE(near(sunnySide(), litGround()));
  if (GetParam().casters >= 0) {
    EXPECT_EQ(renderer->stats().shadowCasters, GetParam().casters);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadowlessTest,
    ::testing::Values(
        UnshadowedCase{"shadows off", [](Light& l, MeshRenderer&, MeshRenderer&) { l.shadows = LightShadows::None; },
                       0},
        UnshadowedCase{"caster does not cast", [](Light&, MeshRenderer&, MeshRenderer& c) { c.castShadows = false; },
                       1},
        UnshadowedCase{"plane does not receive",
                       [](Light&, MeshRenderer& g, MeshRenderer&) { g.receiveShadows = false; }, 2},
        UnshadowedCase{"transparent caster",
                       [](Light&, MeshRenderer&, MeshRenderer& c) {
                         c.material().setShader(Shader::find("Standard (Transparent)"));
                       },
                       1},
        UnshadowedCase{
            "unlit caster",
            [](Light&, MeshRenderer&, MeshRenderer& c) { c.material().setShader(Shader::find("Unlit/Color")); }, 1},
        UnshadowedCase{"no strength", [](Light& l, MeshRenderer&, MeshRenderer&) { l.shadowStrength = 0.0f; }, 0},
        // The viewer is 6 m above the plane: all of it lies past the distance.
        UnshadowedCase{
            "beyond the shadow distance",
            [](Light& l, MeshRenderer&, MeshRenderer&) { RenderSettings::of(l.scene()).shadowDistance = 4.0f; }, -1}),
    [](const auto& p) { return caseName(p.param.name); });

// No acne: a plane lit by the sun at any angle, with nothing above it, looks the same with
// shadows as without, pixel for pixel.
class ShadowAcneTest : public ShadowTest, public ::testing::WithParamInterface<float> {};

TEST_P(ShadowAcneTest, ALitPlaneIsUniformlyLitAtAnySunAngle) {
  caster->object().setActive(false);
  light->transform().setEulerAngles({GetParam(), 20, 0});
  light->shadows = LightShadows::None;
  frame();
  const std::vector<std::uint8_t> unshadowed = pixels;
  for (const LightShadows kind : {LightShadows::Hard, LightShadows::Soft}) {
    light->shadows = kind;
    frame();
    int differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) differing += std::abs(pixels[i] - unshadowed[i]) > 2;
    EXPECT_EQ(differing, 0) << "with " << (kind == LightShadows::Hard ? "hard" : "soft") << " shadows";
  }
}

INSTANTIATE_TEST_SUITE_P(SunElevations, ShadowAcneTest, ::testing::Values(90.0f, 50.0f, 20.0f, 8.0f),
                         [](const auto& p) { return caseName(fmt::format("{} degrees", p.param)); });

TEST_F(ShadowTest, EachEyeOfAHeadsetSeesTheFramesShadows) {
  frame();
  const auto seenByTheFrame = behind();
  ASSERT_TRUE(near(seenByTheFrame, bytes({0.2f, 0.2f, 0.2f})));
  const float up = std::tan(glm::radians(30.0f)), right = up * static_cast<float>(kWidth) / GlFixture::kHeight;
  gl::glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer());
  renderer->renderView(engine, {Vec3(0.0f), Quat(1, 0, 0, 0), -right, right, -up, up}, surface->framebuffer(), kWidth,
                       GlFixture::kHeight);
  surface->readPixels(pixels);
  EXPECT_TRUE(near(behind(), seenByTheFrame));
  EXPECT_TRUE(near(sunnySide(), litGround()));
}

// The map's texels stay put in the world while the viewer turns and moves, so shadow edges do
// not crawl: a fixed point falls on the same place within its texel in every view.
TEST_F(ShadowTest, TheMapsTexelsHoldStillAsTheViewMoves) {
  gl::ShadowPass pass;
  ASSERT_TRUE(pass.build());
  int uploads = 0;
  gl::GpuCache cache(uploads);
  Camera& camera = *gl::GlRenderer::viewCamera(scene());
  const int resolution = RenderSettings::of(scene()).shadowResolution;
  const auto texelOf = [&](const Vec3& position, const Vec3& euler) {
    camera.transform().setPosition(position);
    camera.transform().setEulerAngles(euler);
    gl::FrameState frame;
    frame.update(scene(), camera, 1.5f);
    gl::RenderStats stats;
    pass.render(scene(), camera, frame, cache, stats);
    EXPECT_NE(frame.shadow.texture, 0u);
    return Vec2(frame.shadow.worldToShadow * Vec4(0.3f, 0.0f, 0.7f, 1.0f)) * static_cast<float>(resolution);
  };
  const Vec2 first = texelOf({0, 1.6f, 0}, {10, 0, 0});
  for (const auto& [position, euler] : {std::pair{Vec3(0.013f, 1.6f, 0.021f), Vec3(10, 0, 0)},
                                        {Vec3(0, 1.6f, 0), Vec3(25, 37, 0)},
                                        {Vec3(1.37f, 1.7f, -0.55f), Vec3(-5, -80, 3)}}) {
    const Vec2 moved = texelOf(position, euler);
    for (int axis = 0; axis < 2; ++axis) {
      const float shift = moved[axis] - first[axis];
      EXPECT_NEAR(shift, std::round(shift), 0.02f) << "a whole number of texels along axis " << axis;
    }
  }
}

// A headset's eyes may see wider than the camera: once an eye has been drawn the map spreads to
// take in its view (a smaller scale from metres to the map), and a narrower eye changes nothing.
TEST_F(ShadowTest, TheMapWidensToTheWidestEyeDrawn) {
  gl::ShadowPass pass;
  ASSERT_TRUE(pass.build());
  int uploads = 0;
  gl::GpuCache cache(uploads);
  Camera& camera = *gl::GlRenderer::viewCamera(scene());
  const auto metresToMap = [&] {
    gl::FrameState frame;
    frame.update(scene(), camera, 1.5f);
    gl::RenderStats stats;
    pass.render(scene(), camera, frame, cache, stats);
    const Mat4& m = frame.shadow.worldToShadow;
    return glm::length(Vec2(m[0][0], m[0][1]));  // the world X axis as it lies across the map
  };
  const float own = metresToMap();
  pass.cover({Vec3(0.0f), Quat(1, 0, 0, 0), -0.5f, 0.5f, -0.5f, 0.5f});
  EXPECT_FLOAT_EQ(metresToMap(), own);
  pass.cover({Vec3(0.0f), Quat(1, 0, 0, 0), -1.8f, 1.2f, -1.6f, 1.4f});
  const float wide = metresToMap();
  EXPECT_LT(wide, own * 0.9f);
  pass.cover({Vec3(0.0f), Quat(1, 0, 0, 0), -0.5f, 0.5f, -0.5f, 0.5f});
  EXPECT_FLOAT_EQ(metresToMap(), wide);
}

}  // namespace
}  // namespace fernway::testing
