/*
 * Checks generated meshes by their geometry and vertex colours instead of by stored copies.
 * signedVolume gives one overall sign for the winding, and expectEveryTriangleOutwardOfItsPiece
 * adds checks of array sizes, index ranges and each triangle against its own normals; creature
 * parts, the full moon and the cloud all pass through it. The first tests call the generators
 * directly with fixed seeds. The last fixture goes through YAML text and the asset library
 * instead, to show that keys reach the generators and that refused entries leave no mesh behind.
 */
#include <gmock/gmock.h>

#include <fmt/format.h>

#include "content/generators/creatures.hpp"
#include "content/generators/piece_builder.hpp"
#include "content/generators/sky_shapes.hpp"
#include "content_fixture.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::testing {
namespace {

using generators::CreatureKind;
using generators::CreaturePart;
using ::testing::HasSubstr;
using ::testing::Not;

// Six times the volume the triangles enclose, positive when they all face outwards (clockwise
// seen from outside, as the renderer culls). A piece wound inside out takes its volume away.
float signedVolume(const Mesh& m) {
  // Each triangle forms a tetrahedron with the origin, and the triple product is six times its
  // signed volume. On a closed surface the parts outside cancel, wherever the origin lies. The
  // triangle (1,0,0), (0,1,0), (0,0,1) adds 1, six times its volume of 1/6.
  float v = 0.0f;
  // Writing the bound as i + 2 keeps an empty index list from wrapping the unsigned size below
  // zero, and skips an incomplete triple at the end.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
    v += glm::dot(m.vertices[m.indices[i]], glm::cross(m.vertices[m.indices[i + 1]], m.vertices[m.indices[i + 2]]));
  return v;
}

// Each piece on its own: every closed piece of a mesh wound outwards.
void expectEveryTriangleOutwardOfItsPiece(const Mesh& m, const std::string& what) {
  // These checks are fatal because the loops below index the arrays without bounds checks. A
  // failed ASSERT leaves only this function, so the calling test carries on.
  ASSERT_GT(m.triangleCount(), 0u) << what;
  ASSERT_EQ(m.colors.size(), m.vertices.size()) << what;
  ASSERT_EQ(m.normals.size(), m.vertices.size()) << what;
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  // This is a total over all pieces, so a small inverted piece could hide behind a large correct
  // one; the count of triangles against their normals below covers that.
  EXPECT_GT(signedVolume(m), 0.0f) << what << " is wound inside out";
  // The smooth normals agree with the winding: no triangle faces against its own vertices.
  std::size_t against = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    // Left unnormalised, since only the sign of the dot product matters.
    const Vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    // The comparison adds 0 or 1. A triangle with no area has a zero cross product and is not
    // counted.
    against += glm::dot(glm::cross(b - a, c - a), n) < 0.0f;
  }
  EXPECT_EQ(against, 0u) << what;
}

struct CreatureCase {
  CreatureKind kind;
  CreaturePart part;
  float legLength;  // a leg's reach below its hip; 0: not a leg
};

class CreaturePartTest : public ::testing::TestWithParam<CreatureCase> {};

TEST_P(CreaturePartTest, IsClosedOutwardLightEnoughForTheSoftwareRasteriserAndStandsOnItsLeg) {
  const CreatureCase& c = GetParam();
  const auto look = generators::defaultLook(c.kind);
  const auto mesh = generators::creature("Part", c.kind, c.part, look, 10, 3);
  ASSERT_TRUE(mesh);
  const std::string what = fmt::format("kind {} part {}", static_cast<int>(c.kind), static_cast<int>(c.part));
  expectEveryTriangleOutwardOfItsPiece(*mesh, what);
  EXPECT_LT(mesh->vertices.size(), 2000u) << what;
  // A leg is modelled with its hip at y = 0. The deer's 0.7 means that its lowest vertex must lie
  // within 0.01 of y = -0.7, and some of the leg must rise above 0 to overlap the body. The crab's
  // leg is left out of both checks although it has a length.
  if (c.legLength > 0.0f && c.kind != CreatureKind::Crab) {
    EXPECT_NEAR(mesh->boundsMin().y, -c.legLength, 0.01f) << what << " does not reach the ground";
    EXPECT_GT(mesh->boundsMax().y, 0.0f) << what << " leaves a gap under its hip";
  }
  // The most detailed is still a few thousand vertices, not a huge mesh.
  EXPECT_LT(generators::creature("Fine", c.kind, c.part, look, 32, 3)->vertices.size(), 12000u);
}

// Lists only parts that the kind has: for others, such as a crab's wing, creature() gives no mesh
// and the test's ASSERT would fail.
INSTANTIATE_TEST_SUITE_P(EveryPart, CreaturePartTest,
                         ::testing::Values(CreatureCase{CreatureKind::Sheep, CreaturePart::Body, 0},
                                           CreatureCase{CreatureKind::Sheep, CreaturePart::Head, 0},
                                           CreatureCase{CreatureKind::Sheep, CreaturePart::Leg, 0.42f},
                                           CreatureCase{CreatureKind::Deer, CreaturePart::Body, 0},
                                           CreatureCase{CreatureKind::Deer, CreaturePart::Neck, 0},
                                           CreatureCase{CreatureKind::Deer, CreaturePart::Head, 0},
                                           CreatureCase{CreatureKind::Deer, CreaturePart::Leg, 0.7f},
                                           CreatureCase{CreatureKind::Goat, CreaturePart::Body, 0},
                                           CreatureCase{CreatureKind::Goat, CreaturePart::Head, 0},
                                           CreatureCase{CreatureKind::Goat, CreaturePart::Leg, 0.42f},
                                           CreatureCase{CreatureKind::Crab, CreaturePart::Body, 0},
                                           CreatureCase{CreatureKind::Crab, CreaturePart::Claw, 0},
                                           CreatureCase{CreatureKind::Crab, CreaturePart::Leg, 0.07f},
                                           CreatureCase{CreatureKind::Bird, CreaturePart::Body, 0},
                                           CreatureCase{CreatureKind::Bird, CreaturePart::Wing, 0}));

TEST(CreatureTest, TheSeedMovesTheWoolAndTheSameSeedMakesTheSameSheep) {
  const auto look = generators::defaultLook(CreatureKind::Sheep);
  const auto a = generators::creature("A", CreatureKind::Sheep, CreaturePart::Body, look, 10, 3);
  const auto same = generators::creature("B", CreatureKind::Sheep, CreaturePart::Body, look, 10, 3);
  const auto other = generators::creature("C", CreatureKind::Sheep, CreaturePart::Body, look, 10, 4);
  // Compared exactly, so the same seed must reproduce each coordinate to the bit. The names
  // differ, which shows that the name plays no part in the shape.
  EXPECT_EQ(a->vertices, same->vertices);
  EXPECT_NE(a->vertices, other->vertices);
  EXPECT_FALSE(generators::creature("D", CreatureKind::Crab, CreaturePart::Wing, look, 10, 3)) << "a crab has no wings";
}

TEST(CreatureTest, ABirdsWingReachesOutFromItsShoulderAlongX) {
  const auto look = generators::defaultLook(CreatureKind::Bird);
  const auto wing = generators::creature("W", CreatureKind::Bird, CreaturePart::Wing, look, 8, 1);
  // The wing is one unit long, from the shoulder at x = 0 to the tip at x = 1.
  EXPECT_NEAR(wing->boundsMin().x, 0.0f, 1e-4f);
  EXPECT_NEAR(wing->boundsMax().x, 1.0f, 1e-4f);
  EXPECT_LT(wing->boundsMax().y - wing->boundsMin().y, 0.1f) << "a wing is thin";
}

TEST(RoundedBoxTest, KeepsItsSizeCutsItsCornersAndFacesOut) {
  // The radii run from a sharp box to 9, far beyond half the shortest side (0.5). The outer size
  // must stay the same for all of them.
  for (const float radius : {0.0f, 0.1f, 0.5f, 9.0f}) {
    const auto m = generators::roundedBox("R", Vec3(1.0f, 1.0f, 1.3f), radius, 3);
    const Vec3 size = m->boundsMax() - m->boundsMin();
    EXPECT_NEAR(size.x, 1.0f, 1e-4f) << radius;
    EXPECT_NEAR(size.z, 1.3f, 1e-4f) << radius;
    EXPECT_GT(signedVolume(*m), 0.0f) << radius;
    float corner = 0.0f;  // how far the farthest vertex reaches towards a corner
    for (const Vec3& v : m->vertices) corner = std::max(corner, glm::dot(glm::abs(v), Vec3(1.0f)));
    // A sharp corner reaches 0.5 + 0.5 + 0.65 = 1.65. Rounding must cut at least half the radius
    // off that, with the radius capped at 0.5: for 0.1 the limit is 1.6, and for both 0.5 and 9 it
    // is 1.4.
    if (radius == 0.0f)
      EXPECT_NEAR(corner, 1.65f, 1e-4f);
    else
      EXPECT_LT(corner, 1.65f - 0.5f * std::min(radius, 0.5f)) << radius;
  }
}

// How bright the moon is on the part of its face at `side` (−1 left, +1 right, as the viewer sees
// it from +z).
float brightnessOn(const Mesh& moon, float side) {
  float sum = 0.0f;
  int n = 0;
  for (std::size_t i = 0; i < moon.vertices.size(); ++i) {
    const Vec3 v = glm::normalize(moon.vertices[i]);
    // Takes vertices on the near face that lie well to one side. The sign of x is flipped because
    // this viewer has -x on the right: the direction (-0.8, 0, 0.6) counts for side +1. Red alone
    // stands for brightness.
    if (v.z > 0.3f && -v.x * side > 0.5f) sum += moon.colors[i].r, ++n;
  }
  // With no matching vertex the result is 0 instead of a division by zero.
  return n ? sum / static_cast<float>(n) : 0.0f;
}

TEST(MoonTest, ItsPhaseLightsTheSideTheSunIsOn) {
  // Phase is a fraction of the cycle: 0 is new, 0.25 waxing, 0.5 full and 0.75 waning.
  const auto full = generators::moon("F", 5.0f, 0.5f, 32, 1);
  const auto waxing = generators::moon("W", 5.0f, 0.25f, 32, 1);
  const auto waning = generators::moon("L", 5.0f, 0.75f, 32, 1);
  const auto fresh = generators::moon("N", 5.0f, 0.0f, 32, 1);
  expectEveryTriangleOutwardOfItsPiece(*full, "moon");
  EXPECT_GT(brightnessOn(*full, -1.0f), 0.5f);
  EXPECT_GT(brightnessOn(*full, 1.0f), 0.5f);
  // A ratio between the two sides, so the dark side may keep some light without failing the check.
  EXPECT_GT(brightnessOn(*waxing, 1.0f), 3.0f * brightnessOn(*waxing, -1.0f)) << "a waxing moon is lit on the right";
  EXPECT_GT(brightnessOn(*waning, -1.0f), 3.0f * brightnessOn(*waning, 1.0f)) << "a waning moon is lit on the left";
  // A new moon is dark, but its earthshine keeps it from black.
  EXPECT_LT(brightnessOn(*fresh, 1.0f), 0.15f);
  EXPECT_GT(brightnessOn(*fresh, 1.0f), 0.02f);
}

TEST(GlowAndCloudTest, TheGlowFadesOutwardAndTheCloudsEdgesAreFainterThanItsCore) {
  const auto halo = generators::glow("G", 10.0f, Color(1, 1, 1, 0.8f), 16);
  // Relies on the order of the vertices: the first is the bright centre and the last lies on the
  // transparent rim.
  EXPECT_FLOAT_EQ(halo->colors.front().a, 0.8f);
  EXPECT_FLOAT_EQ(halo->colors.back().a, 0.0f);
  for (std::size_t i = 0; i + 2 < halo->indices.size(); i += 3) {
    const Vec3 a = halo->vertices[halo->indices[i]], b = halo->vertices[halo->indices[i + 1]],
               c = halo->vertices[halo->indices[i + 2]];
    // Facing is judged for each triangle by the z of its cross product, not by enclosed volume as
    // for the cloud below.
    ASSERT_GT(glm::cross(b - a, c - a).z, 0.0f) << "the halo faces +z";
  }
  const auto cloud = generators::cloud("C", 18.0f, 7, 10, 3);
  expectEveryTriangleOutwardOfItsPiece(*cloud, "cloud");
  float lowest = 1.0f, highest = 0.0f;
  for (const Color& c : cloud->colors) lowest = std::min(lowest, c.a), highest = std::max(highest, c.a);
  // Exact equality: at least one vertex must be fully opaque, while the faintest must fall below
  // 0.3.
  EXPECT_EQ(highest, 1.0f);
  EXPECT_LT(lowest, 0.3f);
  // The size is approximate, since the puffs are scattered: for 18, any width from 12 to 24
  // passes.
  EXPECT_NEAR(cloud->boundsMax().x - cloud->boundsMin().x, 18.0f, 6.0f);
}

class CreatureAndSkyShapeFileTest : public ContentFixture {
 protected:
  // Definitions are read only if the YAML parses, so a syntax error is reported alone. Each call
  // starts with no problems, but the meshes of all calls in a test gather in the same library.
  std::string load(const std::string& text) {
    ContentProblems problems;
    YAML::Node doc;
    if (parseYaml(text, "assets.yaml", doc, problems))
      assets->loadDefinitions(doc, "assets.yaml", dir.string(), problems);
    return problems.message();
  }
};

TEST_F(CreatureAndSkyShapeFileTest, MakesEachShapeFromItsKeys) {
  ASSERT_EQ(load(R"(meshes:
  - {name: Ewe, shape: creature, kind: sheep, part: body, seed: 2}
  - {name: BlackLeg, shape: creature, kind: sheep, part: leg, colors: [[0.1, 0.1, 0.1, 1]]}
  - {name: Bone, shape: rounded-box, size: [1, 1, 1.3], radius: 0.45}
  - {name: Luna, shape: moon, radius: 3, phase: 0.3}
  - {name: Halo, shape: glow, radius: 9, color: [1, 1, 1, 0.5]}
  - {name: Puffy, shape: cloud, size: 10, puffs: 4}
)"),
            "");
  for (const char* name : {"Ewe", "BlackLeg", "Bone", "Luna", "Halo", "Puffy"})
    EXPECT_TRUE(assets->get<Mesh>(name)) << name;
  // The coat colour given: the top of the leg (the coat) is black, not the sheep's cream.
  const auto leg = assets->get<Mesh>("BlackLeg");
  const auto top = std::max_element(leg->vertices.begin(), leg->vertices.end(),
                                    [](const Vec3& a, const Vec3& b) { return a.y < b.y; });
  // Vertices and colours are parallel arrays, so the position of the highest vertex also finds its
  // colour.
  EXPECT_EQ(leg->colors[static_cast<std::size_t>(top - leg->vertices.begin())], Color(0.1f, 0.1f, 0.1f, 1));
  EXPECT_NEAR(assets->get<Mesh>("Luna")->boundsMax().x, 3.0f, 0.01f);
}

TEST_F(CreatureAndSkyShapeFileTest, RefusesBadKeysByNameAndLineWithoutMakingHugeMeshes) {
  const std::string message = load(R"(meshes:
  - {name: A, shape: creature, kind: shep, part: body}
  - {name: B, shape: creature, kind: crab, part: head}
  - {name: C, shape: creature, kind: deer, part: leg, detail: 5000}
  - {name: D, shape: creature, kind: goat, part: body, colors: [[1, 1, 1], [1, 1, 1], [1, 1, 1], [1, 1, 1]]}
  - {name: E, shape: moon, phase: 1.5}
  - {name: F, shape: cloud, puffs: 100000, segments: 100000}
  - {name: G, shape: rounded-box, size: [1, -1, 1]}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'A.kind': unknown creature 'shep'; did you mean 'sheep'?"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:3: field 'B.part': a crab has no part 'head'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:4: field 'C.detail': detail must lie between 4 and 32"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:5: field 'D.colors': colors are [coat, accent, dark], at most three"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:6: field 'E.phase': phase must lie between 0 and 1"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'F.puffs': puffs must lie between 1 and 24"));
  EXPECT_THAT(message,
              HasSubstr("assets.yaml:8: field 'G.size': each side of a rounded box lies between 0 and 1000 m"));
  EXPECT_THAT(message, Not(HasSubstr("between 3 and 256"))) << "the plain shapes' limits are not theirs";
  const std::string more = load(R"(meshes:
  - {name: H, shape: creature, part: body}
  - {name: I, shape: moon, radius: .nan}
)");
  EXPECT_THAT(more, HasSubstr("assets.yaml:2: field 'kind': this key is required"));
  EXPECT_THAT(more, HasSubstr("assets.yaml:3: field 'I.radius': '.nan' is not a number"));
  // Covers both loads, since they filled the same library: a refused entry must not remain under
  // its name.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) EXPECT_FALSE(assets->find(name)) << name;
}

}  // namespace
}  // namespace fernway::testing
