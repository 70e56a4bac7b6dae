/*
 * Checks how plants and repeated meshes are drawn, using both the image and the renderer's
 * per-frame counters. The plant tests build a field with fixed scale, one tint and no sway, then
 * change only the property under test before drawing. The last test leaves plants aside and draws
 * one scene twice, with instancing off and on. Pixels and counters describe the latest frame, so
 * whatever is compared across frames is copied first.
 */
#include "platform/vegetation/vegetation.hpp"

#include "gl/gl_fixture.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// Plants of an upright white quad, standing on the plane of their object, before a camera at the
// origin looking along +Z into black.
class VegetationDrawTest : public GlFixture {
 protected:
  // Equal minimum and maximum scales and equal colours take the variation out of the plants, so a
  // test can expect one exact tint. The returned reference lets a test adjust the field before its
  // first frame.
  Vegetation& field(const Vec3& position, int count, Vec2 size = {0.5f, 0.5f}) {
    SceneObject& o = scene().createObject("Field");
    o.transform().setPosition(position);
    Vegetation& v = o.addComponent<Vegetation>();
    v.mesh = quadMesh(0.4f);
    v.material = material("Unlit/Color", Color::white());
    v.count = count;
    v.size = size;
    v.followGround = false;
    v.minScale = v.maxScale = 1.0f;
    v.color = v.colorVariant = Color(0.2f, 0.6f, 0.4f);
    v.swayAmplitude = 0.0f;
    return v;
  }
};

TEST_F(VegetationDrawTest, AThousandPlantsShowInTheirTintInOneDrawCall) {
  addCamera();
  field({0, 0, 3}, 1000);
  frame();
  EXPECT_TRUE(near(centre(), bytes({0.2f, 0.6f, 0.4f})));
  EXPECT_EQ(renderer->stats().plantsDrawn, 1000);
  // Each plant is a quad of two triangles, so 1000 plants make 2000.
  EXPECT_EQ(renderer->stats().plantTriangles, 2000);
  EXPECT_EQ(renderer->stats().drawCalls, 1);
}

struct HiddenCase {
  const char* name;
  Vec3 position;
  float drawDistance;
};

class VegetationHiddenTest : public VegetationDrawTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(VegetationHiddenTest, IsNeitherDrawnNorCounted) {
  addCamera();
  field(GetParam().position, 200).drawDistance = GetParam().drawDistance;
  frame();
  EXPECT_TRUE(near(centre(), bytes(Color::black())));
  EXPECT_EQ(renderer->stats().plantsDrawn, 0);
  EXPECT_EQ(renderer->stats().drawCalls, 0);
}

// Each case leaves one reason for hiding the field. At 12 m it is past a limit of 8 m; behind the
// eye, 12 m is well within 40 m; to the side it is about 61 m off, within 100 m, but some 79
// degrees away from the view direction.
INSTANTIATE_TEST_SUITE_P(Cases, VegetationHiddenTest,
                         ::testing::Values(HiddenCase{"BeyondTheDrawDistance", {0, 0, 12}, 8.0f},
                                           HiddenCase{"BehindTheEye", {0, 0, -12}, 40.0f},
                                           HiddenCase{"FarToTheSide", {60, 0, 12}, 100.0f}),
                         byName);

TEST_F(VegetationDrawTest, FarPlantsThinOutOverTheFadeAndNearOnesAllStay) {
  addCamera({0, 1, 0});
  Vegetation& v = field({0, 0, 40}, 4000, {20, 80});
  v.drawDistance = 40.0f;
  v.fadeDistance = 30.0f;
  frame();
  const int drawn = renderer->stats().plantsDrawn;
  EXPECT_GT(drawn, 200);
  EXPECT_LT(drawn, 2000) << "of the plants within 40 m, the far ones are mostly left out";
  // Without a fade the same field must count more plants, which shows that the fade, not the draw
  // distance alone, had thinned them.
  v.fadeDistance = 0.0f;
  frame();
  EXPECT_GT(renderer->stats().plantsDrawn, drawn);
}

TEST_F(VegetationDrawTest, PlantsSwayWithTimeAndStandStillWithoutSway) {
  addCamera({0, 0.3f, 0});
  Vegetation& v = field({0, 0, 2}, 1);
  frame();
  const std::vector<std::uint8_t> still = pixels;
  runFrames(20);
  frame();
  // The images must match byte for byte: with zero amplitude, passing time may not move a plant at
  // all.
  EXPECT_EQ(pixels, still);
  v.swayAmplitude = 1.5f;
  frame();
  // A fresh reference is taken with the sway already on. Compared with the upright image, a
  // constant lean would pass as movement.
  const std::vector<std::uint8_t> leaning = pixels;
  runFrames(20);
  frame();
  EXPECT_NE(pixels, leaning);
}

// Meshes sharing mesh and material (three rows of the same quad) among others of their own:
// instanced or one by one, the picture is the same, in fewer draw calls.
TEST_F(VegetationDrawTest, InstancedMeshesDrawTheSamePictureInFewerCalls) {
  addCamera();
  const auto shared = quadMesh(0.2f);
  const auto red = material("Standard", Color(0.8f, 0.2f, 0.2f));
  // Columns stand at x = -1.2, 0 and 1.2 and rows at y = -0.6, 0 and 0.6. Depth, turn and width
  // also differ for each stone, so an instance drawn with another's transform would change the
  // picture.
  for (int i = 0; i < 9; ++i) {
    SceneObject& o = scene().createObject("Stone");
    o.transform().setPosition({-1.2f + 0.3f * static_cast<float>(i % 3) * 4.0f,
                               -0.6f + 0.6f * static_cast<float>(i / 3), 3.0f + 0.4f * static_cast<float>(i)});
    o.transform().setRotation(fromEuler({0, 10.0f * static_cast<float>(i), 0}));
    o.transform().setLocalScale({1.0f + 0.1f * static_cast<float>(i), 1.0f, 1.0f});
    o.addComponent<MeshFilter>().sharedMesh = shared;
    o.addComponent<MeshRenderer>().sharedMaterial = red;
  }
  addQuad({0, 0, 6}, material("Standard", Color(0.2f, 0.7f, 0.3f)), 1.5f);
  addQuad({0.5f, 0, 3.5f}, material("Standard", Color(0.3f, 0.3f, 0.9f)), 0.3f);
  renderer->setInstancing(false);
  frame();
  const std::vector<std::uint8_t> single = pixels;
  const int singleCalls = renderer->stats().drawCalls;
  renderer->setInstancing(true);
  frame();
  EXPECT_EQ(pixels, single);
  // One by one, nine stones and two separate quads take 11 calls; instanced, the stones share one
  // call and the quads keep theirs, making 3.
  EXPECT_EQ(singleCalls, 11);
  EXPECT_EQ(renderer->stats().drawCalls, 3);
}

}  // namespace
}  // namespace fernway::testing
