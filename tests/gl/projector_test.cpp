/*
 * Checks a box of light that adds its texture onto the surfaces inside it, first by drawing and
 * then by its matrix alone. The fixture puts a dark wall on layer 3 at z = 2 and a red additive
 * projector at z = 1. The drawing tests change the projector's settings, draw a frame and compare
 * the wall with its own grey or with red. The last test needs no image and runs on a bare engine.
 */
#include "platform/render/projector.hpp"

#include "gl/gl_fixture.hpp"

namespace fernway::testing {
namespace {

// A dark wall before the camera with a projector between them, looking at it along +Z.
class ProjectorTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (IsSkipped()) return;
    addCamera();
    wall = &addQuad({0, 0, 2}, material("Unlit/Color", Color(0.1f, 0.1f, 0.1f)), 1.5f, 3);
    SceneObject& o = scene().createObject("Projector");
    o.transform().setPosition({0, 0, 1});
    projector = &o.addComponent<Projector>();
    projector->orthographicSize = 0.2f;
    projector->farClipPlane = 4.0f;
    auto light = std::make_shared<Material>(Shader::find("Particles/Additive"), "Light");
    light->setColor(Color(1.0f, 0.0f, 0.0f));
    light->setTexture("_MainTex",
                      std::make_shared<Texture>("White", 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}));
    projector->material = light;
  }

  MeshRenderer* wall = nullptr;
  Projector* projector = nullptr;
};

TEST_F(ProjectorTest, AddsItsTextureOnlyInsideItsBox) {
  frame();
  EXPECT_GT(centre()[0], 150) << "lit red where the box meets the wall";
  EXPECT_LT(centre()[1], 40);
  EXPECT_TRUE(near(pixel(kWidth / 2 - 20, kHeight / 2), bytes({0.1f, 0.1f, 0.1f})))
      << "the wall beyond the box is as it was";
  EXPECT_EQ(renderer->stats().projected, 1);
}

TEST_F(ProjectorTest, IgnoredLayersAndSurfacesBeyondTheFarPlaneCatchNothing) {
  projector->ignoreLayers = LayerMask::none();
  // Bit 3 is the wall's layer, the last argument of addQuad in SetUp.
  projector->ignoreLayers.bits = 1u << 3;
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.1f, 0.1f, 0.1f})));
  projector->ignoreLayers = LayerMask::none();
  // From z = 1 the box now ends at 1.5, short of the wall at 2.
  projector->farClipPlane = 0.5f;
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.1f, 0.1f, 0.1f})));
}

TEST_F(ProjectorTest, AChangedTextureShowsOnTheNextFrame) {
  frame();
  // Black adds nothing, so the wall's grey returns only if the white texture of the first frame is
  // not reused.
  projector->material->setTexture("_MainTex",
                                  std::make_shared<Texture>("Black", 1, 1, std::vector<std::uint8_t>{0, 0, 0, 255}));
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.1f, 0.1f, 0.1f})));
}

TEST(ProjectorBox, MapsItsBoxOntoTheUnitCube) {
  Engine engine{1};
  SceneObject& o = engine.scene().createObject("P");
  o.transform().setPosition({1, 2, 3});
  Projector& p = o.addComponent<Projector>();
  p.orthographicSize = 2.0f;
  p.aspectRatio = 2.0f;
  p.nearClipPlane = 1.0f;
  p.farClipPlane = 5.0f;
  const Mat4 m = p.worldToProjector();
  const auto at = [&](const Vec3& w) { return Vec3(m * Vec4(w, 1.0f)); };
  EXPECT_NEAR(glm::length(at({1, 2, 4}) - Vec3(0.5f, 0.5f, 0.0f)), 0.0f, 1e-5f);
  // The box spans 2 x 2 = 4 to each side and 2 up and down, from z = 3 + 1 to 3 + 5, so this is
  // its far corner.
  EXPECT_NEAR(glm::length(at({5, 4, 8}) - Vec3(1.0f, 1.0f, 1.0f)), 0.0f, 1e-5f);
  EXPECT_TRUE(p.reaches({1, 2, 6}, 0.0f));
  // z = 9 is 1 past the far plane: a margin of 0.5 falls short, 4.5 reaches.
  EXPECT_FALSE(p.reaches({1, 2, 9}, 0.5f));
  EXPECT_TRUE(p.reaches({1, 2, 9}, 4.5f));
}

}  // namespace
}  // namespace fernway::testing
