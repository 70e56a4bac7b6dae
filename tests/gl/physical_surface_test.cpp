// The physical surface: metallic-roughness, normal maps, emission above white and the sky's
// gradient as ambient light, for materials that set any of those fields.
#include <gmock/gmock.h>

#include "gl_fixture.hpp"
#include "platform/math/math.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

class PhysicalSurfaceTest : public GlFixture {
 protected:
  // A sun shining along `direction`, its light `intensity`; the ambient light `ambient`.
  void light(const Vec3& direction, float intensity, float ambient) {
    SceneObject& sun = scene().createObject("Sun");
    sun.transform().setRotation(lookRotation(glm::normalize(direction)));
    sun.addComponent<Light>().intensity = intensity;
    RenderSettings::of(scene()).ambientLight = {ambient, ambient, ambient};
  }

  static std::shared_ptr<Material> physical(const Color& color, float metallic, float roughness) {
    auto m = material("Standard", color);
    m->setFloat("_Metallic", metallic);
    m->setFloat("_Roughness", roughness);
    return m;
  }

  // A normal map of one texel: the surface turned towards +u (x of the map) by `tilt`.
  static std::shared_ptr<Texture> tiltedNormals(float tilt) {
    const Vec3 n = glm::normalize(Vec3(tilt, 0.0f, 1.0f));
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
    return std::make_shared<Texture>("Tilted", 1, 1, std::vector<std::uint8_t>{byte(n.x), byte(n.y), byte(n.z), 255});
  }

  static int brightness(const std::array<int, 4>& p) { return p[0] + p[1] + p[2]; }
};

TEST_F(PhysicalSurfaceTest, AMaterialWithoutTheNewFieldsKeepsItsExactColour) {
  addCamera();
  light({0, 0, 1}, 0.5f, 0.25f);
  addQuad({-0.6f, 0, 2}, material("Standard", Color::white()), 0.5f);
  addQuad({0.6f, 0, 2}, physical(Color::white(), 0.0f, 1.0f), 0.5f);
  frame();
  EXPECT_TRUE(near(pixel(kWidth / 4, kHeight / 2), bytes({0.75f, 0.75f, 0.75f})));
  // The physical one is lit by the same sun and ambient light, near but not at the plain look.
  EXPECT_TRUE(near(pixel(3 * kWidth / 4, kHeight / 2), bytes({0.75f, 0.75f, 0.75f}), 40));
}

TEST_F(PhysicalSurfaceTest, ARoughMetalTakesLittleOfTheSunsLight) {
  addCamera();
  light({0, 0, 1}, 0.8f, 0.0f);
  addQuad({-0.6f, 0, 2}, physical({0.8f, 0.2f, 0.2f}, 0.0f, 1.0f), 0.5f);
  addQuad({0.6f, 0, 2}, physical({0.8f, 0.2f, 0.2f}, 1.0f, 1.0f), 0.5f);
  frame();
  const auto dielectric = pixel(kWidth / 4, kHeight / 2), rough = pixel(3 * kWidth / 4, kHeight / 2);
  EXPECT_GT(dielectric[0], rough[0] + 40) << "a rough metal reflects only a little of the sun";
  EXPECT_GT(dielectric[0], dielectric[2] * 2) << "a red dielectric stays red";
}

TEST_F(PhysicalSurfaceTest, EmissionAboveWhiteGlowsThroughTheToneCurve) {
  addCamera();
  RenderSettings& settings = RenderSettings::of(scene());
  settings.ambientLight = {0.0f, 0.0f, 0.0f};
  settings.toneMapping = ToneMapping::Filmic;
  auto dim = physical(Color::black(), 0.0f, 1.0f);
  dim->setColor("_EmisColor", {0.5f, 0.5f, 0.5f, 1.0f});
  auto bright = physical(Color::black(), 0.0f, 1.0f);
  bright->setColor("_EmisColor", {4.0f, 4.0f, 4.0f, 1.0f});
  // Two of the bright one, sharing their mesh, draw as instances of one batch.
  auto quad = quadMesh(0.25f);
  for (auto [x, m] : {std::pair{-0.6f, dim}, std::pair{0.45f, bright}, std::pair{0.75f, bright}}) {
    SceneObject& o = scene().createObject("Quad");
    o.transform().setPosition({x, 0, 2});
    o.addComponent<MeshFilter>().sharedMesh = quad;
    o.addComponent<MeshRenderer>().sharedMaterial = m;
  }
  frame();
  const auto a = pixel(kWidth / 2 - 17, kHeight / 2), b = pixel(kWidth / 2 + 12, kHeight / 2),
             c = pixel(kWidth / 2 + 21, kHeight / 2);
  for (const auto& p : {b, c}) {
    EXPECT_GT(brightness(p), brightness(a) + 150) << "light above white is not clipped to the dim one's";
    EXPECT_GT(p[0], 230);
  }
}

struct NormalMapCase {
  const char* name;
  bool tangents;  // given with the mesh, or found from its texture coordinates
};

class NormalMapTest : public PhysicalSurfaceTest, public ::testing::WithParamInterface<NormalMapCase> {};

TEST_P(NormalMapTest, TurnsTheSurfaceTowardsTheSunWhereItLeans) {
  addCamera();
  // The sun comes from the right (+X) and a little in front: the quad's u runs to the right.
  light({-1, 0, 1}, 1.0f, 0.05f);
  auto flat = physical(Color::white(), 0.0f, 1.0f);
  auto towards = physical(Color::white(), 0.0f, 1.0f);
  towards->setTexture("_BumpMap", tiltedNormals(1.0f));
  auto away = physical(Color::white(), 0.0f, 1.0f);
  away->setTexture("_BumpMap", tiltedNormals(-1.0f));
  for (auto [x, m] : {std::pair{-1.1f, flat}, std::pair{0.0f, towards}, std::pair{1.1f, away}}) {
    MeshRenderer& r = addQuad({x, 0, 2.5f}, m, 0.5f);
    if (GetParam().tangents) {
      Mesh& mesh = r.object().getComponent<MeshFilter>()->mesh();
      mesh.tangents.assign(mesh.vertices.size(), Vec4(1, 0, 0, 1));
      mesh.markChanged();
    }
  }
  frame();
  const int f = brightness(pixel(kWidth / 2 - 28, kHeight / 2)), t = brightness(centre()),
            a = brightness(pixel(kWidth / 2 + 28, kHeight / 2));
  EXPECT_GT(t, f + 30) << "leaning towards the sun does not brighten it";
  EXPECT_LT(a, f - 30) << "leaning away does not darken it";
}

INSTANTIATE_TEST_SUITE_P(Frames, NormalMapTest,
                         ::testing::Values(NormalMapCase{"with_tangents", true}, NormalMapCase{"from_uvs", false}),
                         byName);

TEST_F(PhysicalSurfaceTest, TheSkysGradientTintsTheAmbientLightOfSurfacesFacingIt) {
  Camera& camera = addCamera();
  camera.transform().setRotation(lookRotation({0, -1, 0.001f}));  // looking down
  auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
  sky->setColor("_TopColor", {0.1f, 0.2f, 0.9f});
  sky->setColor("_HorizonColor", {0.7f, 0.5f, 0.2f});
  RenderSettings& settings = RenderSettings::of(scene());
  settings.skybox = sky;
  settings.ambientLight = {0.6f, 0.6f, 0.6f};
  // Two quads on the ground, facing up at the sky: a plain one and a physical one.
  const auto ground = [this](float x, std::shared_ptr<Material> m) {
    SceneObject& o = scene().createObject("Ground");
    o.transform().setPosition({x, -2, 0});
    o.transform().setRotation(lookRotation({0, -1, 0.001f}));  // its front (-Z) turned up
    o.addComponent<MeshFilter>().sharedMesh = quadMesh(0.5f);
    o.addComponent<MeshRenderer>().sharedMaterial = std::move(m);
  };
  ground(-0.6f, material("Standard", Color::white()));
  ground(0.6f, physical(Color::white(), 0.0f, 1.0f));
  frame();
  const auto plain = pixel(kWidth / 4, kHeight / 2), tinted = pixel(3 * kWidth / 4, kHeight / 2);
  EXPECT_TRUE(near(plain, bytes({0.6f, 0.6f, 0.6f}))) << "the plain surface keeps the designer's ambient light";
  EXPECT_GT(tinted[2], tinted[0] + 20) << "a physical surface facing the sky takes its blue";
}

}  // namespace
}  // namespace fernway::testing
