/*
 * Checks the grass and flower meshes, first as made directly and then as defined in an asset text.
 * One parameterised test covers what both plants share, such as standing on the ground and having
 * a colour for each vertex. The asset tests load a text into the fixture's library, compare the
 * problem message and count the triangles of the result.
 */
#include <gmock/gmock.h>

#include "content/plants.hpp"
#include "content_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;

struct Plant {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  float height;       // the top lies within 30% below this
  std::size_t faces;  // triangles
};

class PlantMeshTest : public ::testing::TestWithParam<Plant> {};

// Plants are placed by their origin on the ground: nothing may hang below it, and their normals
// lean up so that the blades light like the ground around them.
TEST_P(PlantMeshTest, StandsOnItsRootWithUpLeaningNormalsAndAColourPerVertex) {
  const Plant& p = GetParam();
  const Mesh& m = *p.mesh;
  // An exact count, so a change in how many triangles a plant costs does not go unnoticed.
  EXPECT_EQ(m.triangleCount(), p.faces);
  ASSERT_EQ(m.normals.size(), m.vertices.size());
  ASSERT_EQ(m.uv.size(), m.vertices.size());
  ASSERT_EQ(m.colors.size(), m.vertices.size());
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  EXPECT_NEAR(m.boundsMin().y, 0.0f, 1e-5f);
  // Together with the next line this allows 70% to 120% of the given height: for 0.4, a top
  // between 0.28 and 0.48.
  EXPECT_LE(m.boundsMax().y, p.height * 1.2f);
  EXPECT_GE(m.boundsMax().y, p.height * 0.7f);
  for (const Vec3& n : m.normals) {
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // For a normal of length 1, a y above 0.5 means that it leans less than 60 degrees from
    // straight up.
    EXPECT_GT(n.y, 0.5f);
  }
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    // The cross product's length is twice the area, so this only rules out collapsed triangles.
    // Which way they face is not checked.
    EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 1e-9f) << p.name << " triangle " << i / 3 << " has no area";
  }
}

// Grass has one triangle per blade. The flower has one for each of its five petals and four for
// the rest.
INSTANTIATE_TEST_SUITE_P(Plants, PlantMeshTest,
                         ::testing::Values(Plant{"grass", procedural::grassTuft("g", 0.4f, 0.2f, 7, 3), 0.4f, 7},
                                           Plant{"flower", procedural::flower("f", 0.3f, 0.06f, 5), 0.3f, 4 + 5}),
                         byName);

TEST(PlantMeshTest, AFlowersPetalsTakeTheTintAndItsStemAndHeartDoNot) {
  const auto m = procedural::flower("f", 0.3f, 0.06f, 5);
  int tinted = 0, kept = 0;
  for (std::size_t i = 0; i < m->vertices.size(); ++i) {
    // Finds petal vertices by place alone: near the top, and more than 0.03 from the flower's
    // centre line at x = 0.018. A vertex at (0.078, 0.3, 0) is 0.06 away and counts as petal. The
    // numbers fit this flower only and must change with its arguments.
    const bool petal =
        m->vertices[i].y > 0.28f && glm::length(Vec2(m->vertices[i].x - 0.018f, m->vertices[i].z)) > 0.03f;
    EXPECT_EQ(m->colors[i].a, petal ? 1.0f : 0.0f) << "vertex " << i;
    (petal ? tinted : kept) += 1;
  }
  // Fixed counts make sure that both groups were really met: two tinted vertices for each of five
  // petals, and nine others.
  EXPECT_EQ(tinted, 10);
  EXPECT_EQ(kept, 9);
}

// The names differ within each pair, so equal vertices show that only the seed and sizes matter.
TEST(PlantMeshTest, ATuftIsTheSameForTheSameSeed) {
  EXPECT_EQ(procedural::grassTuft("a", 0.4f, 0.2f, 6, 5)->vertices,
            procedural::grassTuft("b", 0.4f, 0.2f, 6, 5)->vertices);
  EXPECT_NE(procedural::grassTuft("a", 0.4f, 0.2f, 6, 5)->vertices,
            procedural::grassTuft("c", 0.4f, 0.2f, 6, 6)->vertices);
}

class PlantAssetTest : public ContentFixture {
 protected:
  // Returns the problems as text, empty when all went well, under the library's default memory
  // limit.
  std::string load(const std::string& text) {
    ContentProblems problems;
    YAML::Node doc;
    if (parseYaml(text, "assets.yaml", doc, problems))
      assets->loadDefinitions(doc, "assets.yaml", dir.string(), problems);
    return problems.message();
  }
};

TEST_F(PlantAssetTest, GrassAndFlowerShapesAreMadeAndCheckedByName) {
  EXPECT_EQ(load(R"(meshes:
  - {name: Tuft, shape: grass, height: 0.5, radius: 0.2, segments: 9, seed: 4}
  - {name: Bloom, shape: flower}
)"),
            "");
  ASSERT_TRUE(assets->get<Mesh>("Tuft"));
  // For grass, segments is the number of blades; for a flower it is the number of petals.
  EXPECT_EQ(assets->get<Mesh>("Tuft")->triangleCount(), 9u);
  ASSERT_TRUE(assets->get<Mesh>("Bloom"));
  EXPECT_EQ(assets->get<Mesh>("Bloom")->triangleCount(), 4u + 5u) << "the defaults: five petals";
  // Goes into the same library as the first text, so these entries use new names to avoid a clash.
  const std::string message = load(R"(meshes:
  - {name: Flat, shape: grass, height: 0}
  - {name: Bush, shape: flower, segments: 100}
  - {name: Odd, shape: grass, petals: 3}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'Flat.height': height must lie between 0.01 and 10"));
  // The limits depend on the shape: a flower stops at 64 segments, while a sphere may have up to
  // 256.
  EXPECT_THAT(message, HasSubstr("assets.yaml:3: field 'Bush.segments': segments must lie between 3 and 64"));
  // The shape has no key called petals, so the message must name both the asset and that key.
  EXPECT_THAT(message, HasSubstr("Odd"));
  EXPECT_THAT(message, HasSubstr("petals"));
}

}  // namespace
}  // namespace fernway::testing
