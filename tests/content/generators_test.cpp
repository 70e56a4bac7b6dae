/*
 * Checks that the procedural generators build usable meshes and that each shape keeps its promised
 * measurements. A table of seed-driven factories feeds one parameterised suite, which tests the
 * structure and the repeatability of each mesh in the table. Single tests then set a few
 * parameters and measure the result, mostly by filtering vertices by height or colour and taking
 * their distance from the vertical axis. The last fixture sends YAML text through the asset
 * library and checks that it reaches the same generators, or comes back as a readable error.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "content/generators/ground.hpp"
#include "content/generators/rock.hpp"
#include "content/generators/tree.hpp"
#include "content/generators/water.hpp"
#include "content/procedural.hpp"
#include "content_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;
using namespace fernway::generators;

// A row of the table below. Its factory takes nothing but a seed, so the suite sees each shape
// with its other parameters at their defaults, apart from a tree's species.
struct Generated {
  const char* name;
  std::function<std::shared_ptr<Mesh>(std::uint32_t seed)> make;
  std::size_t mostVertices;  // a software rasteriser draws dozens of these
};

// GoogleTest finds this overload through the type's namespace, so it must stay beside the struct;
// without it a failing case would print raw bytes instead of the name.
void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

// Sets only what the table varies; height, spread and colours keep the defaults of TreeShape.
TreeShape treeOf(TreeSpecies species, std::uint32_t seed) {
  TreeShape s;
  s.species = species;
  s.seed = seed;
  return s;
}

// The last number in a row is a ceiling that IsWhole holds the mesh to, not an expected count. A
// generator added here gets both parameterised tests.
const Generated kGenerated[] = {
    {"oak", [](std::uint32_t s) { return tree("t", treeOf(TreeSpecies::Oak, s)); }, 4000},
    {"pine", [](std::uint32_t s) { return tree("t", treeOf(TreeSpecies::Pine, s)); }, 4000},
    {"birch", [](std::uint32_t s) { return tree("t", treeOf(TreeSpecies::Birch, s)); }, 4000},
    {"larch", [](std::uint32_t s) { return tree("t", treeOf(TreeSpecies::Larch, s)); }, 4000},
    {"willow", [](std::uint32_t s) { return tree("t", treeOf(TreeSpecies::Willow, s)); }, 4000},
    {"rock", [](std::uint32_t s) { return rock("r", RockShape{.seed = s}); }, 1000},
    {"basalt", [](std::uint32_t s) { return basalt("b", BasaltShape{.seed = s}); }, 1000},
    {"waterfall", [](std::uint32_t s) { return waterfall("w", WaterfallShape{.seed = s}); }, 1500},
    {"stream banks", [](std::uint32_t s) { return streamBanks("s", StreamShape{.seed = s}); }, 1500},
    {"shore foam", [](std::uint32_t s) { return shoreFoam("f", FoamShape{.seed = s}); }, 2000},
};

class GeneratedMeshTest : public ::testing::TestWithParam<Generated> {};

// The order of the checks matters: sizes first, then index range, then geometry. The early ones
// are ASSERTs because the later loops index normals and vertices without checking again.
TEST_P(GeneratedMeshTest, IsWhole) {
  const auto mesh = GetParam().make(1);
  const Mesh& m = *mesh;
  ASSERT_GT(m.triangleCount(), 0u);
  EXPECT_LE(m.vertices.size(), GetParam().mostVertices);
  ASSERT_EQ(m.normals.size(), m.vertices.size());
  ASSERT_EQ(m.uv.size(), m.vertices.size());
  ASSERT_EQ(m.colors.size(), m.vertices.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  // Must come before the facing check, which uses these indices to look up vertices and normals.
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    // A NaN would slip through many comparisons unnoticed, so positions are tested outright; a NaN
    // normal fails the length check by itself.
    ASSERT_TRUE(std::isfinite(m.vertices[i].x) && std::isfinite(m.vertices[i].y) && std::isfinite(m.vertices[i].z));
    ASSERT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-3f) << "vertex " << i;
  }
  // Each triangle faces the way its normals point (the shadow pass and lighting rely on it).
  std::size_t against = 0;
  // Reading i + 1 and i + 2 stays in bounds because the index count was shown above to be a
  // multiple of three.
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    // The sum is left unnormalised, since only the sign of the dot product is used.
    const Vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    // For corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1); with three normals of
    // (0,0,1) the dot product is 3 and the triangle passes. Swapping the last two corners gives -3
    // and counts it. A triangle without area gives 0 and is not counted.
    if (glm::dot(glm::cross(b - a, c - a), n) < 0.0f) ++against;
  }
  // Counting first and checking once makes a failure say how many triangles are turned, rather
  // than stopping at the first.
  EXPECT_EQ(against, 0u);
}

// Equality is exact here, with no tolerance: one seed has to give the same numbers on each call,
// so a generator may not draw on state that survives between calls.
TEST_P(GeneratedMeshTest, TheSameSeedMakesTheSameMeshAndAnotherADifferentOne) {
  const auto a = GetParam().make(4), b = GetParam().make(4), c = GetParam().make(5);
  EXPECT_EQ(a->vertices, b->vertices);
  EXPECT_EQ(a->indices, b->indices);
  EXPECT_EQ(a->colors, b->colors);
  // The foam lies flat: its seed shows in where it breaks up, its colours' alpha.
  EXPECT_TRUE(a->vertices != c->vertices || a->colors != c->colors);
}

// GoogleTest allows no spaces in a parameter's name, so "stream banks" becomes "streambanks".
// Names must still differ once their spaces are gone.
INSTANTIATE_TEST_SUITE_P(Generators, GeneratedMeshTest, ::testing::ValuesIn(kGenerated), [](const auto& param) {
  std::string n = param.param.name;
  std::erase(n, ' ');
  return n;
});

// Gives the greatest distance from the y axis, not from the mesh's centre, among the vertices the
// filter accepts. The filter gets an index rather than a position so that it can look at colours
// too. When nothing matches the result is 0, which would satisfy a "less than" check without
// proving anything.
float horizontalReach(const Mesh& m, const std::function<bool(std::size_t)>& which) {
  float reach = 0.0f;
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    if (which(i)) reach = std::max(reach, glm::length(Vec2(m.vertices[i].x, m.vertices[i].z)));
  }
  return reach;
}

// Tells leaves from bark by ratio, so that shading which scales both channels alike does not
// matter. Leaves of (0.3, 0.5) pass, as 0.5 > 0.345; a grey of (0.5, 0.5) does not, as 0.5 <
// 0.575.
bool greenish(const Color& c) { return c.g > c.r * 1.15f; }

// A tree stands on its root (a little into the ground), reaches about its height, and spreads a
// crown far wider than the trunk it forks from; the trunk narrows as it rises.
TEST(TreeTest, EverySpeciesStandsOnItsRootWithACrownWiderThanItsTrunk) {
  // The names come from the library, so a species added to its list is tested without a change
  // here.
  for (const std::string& name : treeSpeciesNames()) {
    SCOPED_TRACE(name);
    TreeShape s = treeOf(*treeSpeciesNamed(name), 2);
    // With a height of 7 the root must end between -0.7 and 0, and the top must lie between 4.2
    // and 8.4.
    s.height = 7.0f;
    const auto m = tree("t", s);
    EXPECT_LT(m->boundsMin().y, 0.0f);
    EXPECT_GT(m->boundsMin().y, -0.1f * s.height);
    EXPECT_GT(m->boundsMax().y, 0.6f * s.height) << "a willow's curtains hang lower than its height";
    EXPECT_LT(m->boundsMax().y, 1.2f * s.height);
    const auto& v = m->vertices;
    const auto& c = m->colors;
    const float base = horizontalReach(*m, [&](std::size_t i) { return v[i].y < 0.0f; });  // the root ring
    const float crown = horizontalReach(*m, [&](std::size_t i) { return greenish(c[i]); });
    EXPECT_GT(crown, 4.0f * base);
  }
}

// Below its fork an oak's trunk narrows upwards; above it, its limbs spread far apart.
TEST(TreeTest, AnOakTapersAndForks) {
  TreeShape s = treeOf(TreeSpecies::Oak, 6);
  s.height = 8.0f;
  const auto m = tree("t", s);
  const auto& v = m->vertices;
  const float root = horizontalReach(*m, [&](std::size_t i) { return v[i].y < 0.0f; });
  // For a height of 8 this band runs from 0.16 to 1.92, clear of the ring in the ground and below
  // the fork.
  const float trunk =
      horizontalReach(*m, [&](std::size_t i) { return v[i].y > 0.02f * s.height && v[i].y < 0.24f * s.height; });
  // Looks above y = 4 and leaves out greenish vertices, so that the width measured is that of the
  // wood and not of the foliage.
  const float limbs =
      horizontalReach(*m, [&](std::size_t i) { return v[i].y > 0.5f * s.height && !greenish(m->colors[i]); });
  // Guards the next check: a band without vertices would give a reach of 0, which is also less
  // than the root's.
  EXPECT_GT(trunk, 0.0f);
  EXPECT_LT(trunk, root);
  EXPECT_GT(limbs, 4.0f * root);
}

// The wide tree is copied from the narrow one, seed included, so the difference in width comes
// from the spread and not from another random shape.
TEST(TreeTest, SpreadWidensTheCrownAndColoursCanBeChosen) {
  TreeShape narrow = treeOf(TreeSpecies::Oak, 3), wide = narrow;
  wide.spread = 1.8f;
  wide.leaves = Color(1.0f, 0.0f, 0.0f, 1.0f);
  const auto a = tree("a", narrow), b = tree("b", wide);
  EXPECT_GT(b->boundsMax().x - b->boundsMin().x, 1.3f * (a->boundsMax().x - a->boundsMin().x));
  // The limits leave room for shading around the pure red that was asked for, while still ruling
  // out green or brown.
  const bool red =
      std::any_of(b->colors.begin(), b->colors.end(), [](const Color& c) { return c.r > 0.5f && c.g < 0.1f; });
  EXPECT_TRUE(red);
}

// A rock's footprint at the ground line is broad (it sits in the ground, not on a point), a share
// of it lies buried, and moss greens the faces that look up.
TEST(RockTest, SitsInTheGroundWithMossOnTop) {
  // With a height of 1 and a sink of 0.3 the rock should run from about -0.3 to about 1: the sink
  // adds depth below the ground and is not taken off the top. The tolerances allow for its uneven
  // surface.
  RockShape s;
  s.size = Vec3(2.0f, 1.0f, 1.6f);
  s.sink = 0.3f;
  s.moss = 0.6f;
  const auto m = rock("r", s);
  EXPECT_NEAR(m->boundsMin().y, -0.3f, 0.15f);
  EXPECT_NEAR(m->boundsMax().y, 1.0f, 0.4f);
  const float footprint = horizontalReach(*m, [&](std::size_t i) { return std::abs(m->vertices[i].y) < 0.15f; });
  EXPECT_GT(footprint, 0.6f);
  float upGreen = 0, sideGreen = 0;
  int up = 0, side = 0;
  for (std::size_t i = 0; i < m->vertices.size(); ++i) {
    // Green minus red measures moss whatever the brightness of the stone: a grey gives 0.
    const float green = m->colors[i].g - m->colors[i].r;
    // The two groups leave a gap on purpose: slanting faces, with a normal's y between 0.2 and
    // 0.8, count for neither, and nor do faces that look down.
    if (m->normals[i].y > 0.8f) upGreen += green, ++up;
    if (std::abs(m->normals[i].y) < 0.2f) sideGreen += green, ++side;
  }
  // The averages below divide by these counts.
  ASSERT_GT(up, 0);
  ASSERT_GT(side, 0);
  EXPECT_GT(upGreen / static_cast<float>(up), sideGreen / static_cast<float>(side) + 0.03f);
  // The control: the same rock without moss may show no green beyond a rounding margin, so the
  // green measured above came from the moss setting.
  s.moss = 0.0f;
  const auto bare = rock("b", s);
  EXPECT_FALSE(std::any_of(bare->colors.begin(), bare->colors.end(), [](const Color& c) { return c.g > c.r + 0.01f; }));
}

TEST(RockTest, BasaltStandsInColumnsThatReachIntoTheGround) {
  BasaltShape s;
  s.columns = 7;
  s.height = 2.0f;
  s.sink = 0.25f;
  const auto m = basalt("b", s);
  // The sink is a share of the height: 0.25 of 2 puts the foot at -0.5.
  EXPECT_NEAR(m->boundsMin().y, -0.5f, 1e-4f);
  EXPECT_LE(m->boundsMax().y, 2.0f * 1.2f);
  // Six side quads and a six-piece cap a column, each facet its own three vertices.
  EXPECT_EQ(m->triangleCount(), 7u * 18u);
  // The filter accepts each vertex, so this bounds the whole cluster.
  EXPECT_LE(horizontalReach(*m, [](std::size_t) { return true; }), s.radius * 1.8f);
}

TEST(WaterTest, TheWaterfallFallsItsHeightThrownOutAndFoamsAtItsFoot) {
  WaterfallShape s;
  s.height = 3.0f;
  s.reach = 0.6f;
  const auto m = waterfall("w", s);
  // The lip is the origin: the water hangs from y = 0 down to minus its height, and z points away
  // from the cliff.
  EXPECT_NEAR(m->boundsMax().y, 0.0f, 1e-4f);
  EXPECT_NEAR(m->boundsMin().y, -3.0f, 0.05f);
  // Red alone serves as the measure of whiteness, and the brightest vertex of each end is
  // compared.
  float topWhite = 0, footWhite = 0;
  for (std::size_t i = 0; i < m->vertices.size(); ++i) {
    const Vec3& p = m->vertices[i];
    if (p.y > -0.3f) topWhite = std::max(topWhite, m->colors[i].r);
    if (p.y < -2.7f) footWhite = std::max(footWhite, m->colors[i].r);
    if (p.y < -2.99f) {
      EXPECT_GT(p.z, 0.4f) << "lands out from the cliff";
    }
  }
  EXPECT_GT(footWhite, topWhite + 0.1f);
}

TEST(WaterTest, TheStreamRunsBetweenBanksOverABedBelowIt) {
  StreamShape s;
  s.length = 20.0f;
  s.width = 2.0f;
  s.meander = 0.0f;  // straight, so its middle is x = 0
  const auto water = streamWater("w", s), banks = streamBanks("b", s);
  // The water's surface lies at y = 0, which makes the sign of y in the banks mesh mean above or
  // below the water.
  EXPECT_NEAR(water->boundsMin().y, 0.0f, 1e-5f);
  EXPECT_NEAR(water->boundsMax().y, 0.0f, 1e-5f);
  EXPECT_NEAR(water->boundsMax().z - water->boundsMin().z, 20.0f, 1e-3f);
  for (std::size_t i = 0; i < banks->vertices.size(); ++i) {
    const Vec3& p = banks->vertices[i];
    if (std::abs(p.x) < 0.5f) {
      EXPECT_LT(p.y, -0.1f) << "the bed lies under the water";
    }
    // Picks the vertices on one line along both banks: half the width of 2, plus 0.45 of the
    // bank's own width. Taking the absolute value of x covers the left and right side at once.
    if (std::abs(std::abs(p.x) - 1.0f - 0.45f * s.bank) < 0.01f) {
      EXPECT_GT(p.y, 0.0f) << "the banks rise above it";
    }
  }
  s.meander = 1.5f;
  s.length = 100.0f;
  // A straight stream of this width would end at x = 1, so passing 1.8 takes a course that itself
  // moves sideways.
  EXPECT_GT(streamWater("m", s)->boundsMax().x, 1.3f + 0.5f) << "a meander swings the course";
}

TEST(GroundTest, LayersPaintByHeightAndSlopeAndPathsOverThem) {
  auto field = procedural::terrain("g", {40.0f, 40.0f}, 32, 6.0f, 3);
  // Colours chosen so that a ratio tells them apart: the path's red is six times its blue, the
  // grass's green is three times its red, and only the snow has a high blue.
  const Color grass(0.2f, 0.6f, 0.2f, 1.0f), snow(1.0f, 1.0f, 1.0f, 1.0f), path(0.6f, 0.3f, 0.1f, 1.0f);
  // Grass comes first without limits as the base. Snow follows, for the top fifth of the height
  // range at slopes from 0 to 90. The path, 2 wide, runs along z = 0.
  paintGround(*field, {{grass}, {snow, {0.8f, 1.0f}, {0.0f, 90.0f}, 0.02f}},
              {{{{-20.0f, 0.0f}, {20.0f, 0.0f}}, 2.0f, path}}, 1);
  ASSERT_EQ(field->colors.size(), field->vertices.size());
  float low = 1e9f, high = -1e9f;
  for (const Vec3& v : field->vertices) low = std::min(low, v.y), high = std::max(high, v.y);
  for (std::size_t i = 0; i < field->vertices.size(); ++i) {
    const Vec3& v = field->vertices[i];
    const Color& c = field->colors[i];
    // The path is tested before height because it must cover whichever layer lies there. Vertices
    // with z between 0.3 and 3 either way, and middling heights away from the path, are left
    // unchecked, so blended edges cannot fail the test.
    if (std::abs(v.z) < 0.3f) {
      EXPECT_GT(c.r, c.b * 2.0f) << "on the path";
    } else if (std::abs(v.z) > 3.0f && (v.y - low) / (high - low) > 0.98f) {
      EXPECT_GT(c.b, 0.85f) << "snow on the tops";
    } else if (std::abs(v.z) > 3.0f && (v.y - low) / (high - low) < 0.5f) {
      EXPECT_GT(c.g, c.r * 2.0f) << "grass in the hollows";
    }
  }
}

// A channel levels the ground along its course and leaves it as it was beyond its width.
TEST(GroundTest, AChannelLevelsTheGroundAlongItsCourseOnly) {
  auto field = procedural::terrain("g", {40.0f, 40.0f}, 40, 4.0f, 5);
  // Built with the same arguments as the field to be cut, apart from the name, so the two match
  // vertex for vertex and can be compared by index.
  const auto untouched = procedural::terrain("h", {40.0f, 40.0f}, 40, 4.0f, 5);
  cutChannels(*field, {{{{0.0f, -20.0f}, {0.0f, 20.0f}}, 6.0f, 1.5f}});
  for (std::size_t i = 0; i < field->vertices.size(); ++i) {
    const Vec3& v = field->vertices[i];
    // A width of 6 means 3 to either side, where the ground must sit at the level of 1.5. From 6
    // outwards it must be exactly as before; the strip between is left free for the slope that
    // joins them.
    if (std::abs(v.x) <= 3.0f) {
      EXPECT_NEAR(v.y, 1.5f, 1e-4f);
    }
    if (std::abs(v.x) >= 6.0f) {
      EXPECT_EQ(v.y, untouched->vertices[i].y);
    }
  }
}

class GeneratedShapeFileTest : public ContentFixture {
 protected:
  // Returns the problems as text, empty when there were none. Text that fails to parse never
  // reaches the library, but its problem is reported the same way.
  std::string load(const std::string& text) {
    ContentProblems problems;
    YAML::Node doc;
    if (parseYaml(text, "assets.yaml", doc, problems))
      assets->loadDefinitions(doc, "assets.yaml", dir.string(), problems, AssetLibrary::kMaxDefinedBytes);
    return problems.message();
  }
};

TEST_F(GeneratedShapeFileTest, ADesignerNamesTheShapeAndItsParameters) {
  ASSERT_EQ(load(R"(meshes:
  - {name: Oak, shape: tree, species: oak, height: 4, spread: 1.2, leaves: [0.3, 0.5, 0.2, 1], seed: 2}
  - {name: Stone, shape: rock, size: [1, 0.5, 1], moss: 0.2, point: 0.3, seed: 3}
  - {name: Columns, shape: basalt, radius: 1, height: 2, columns: 3}
  - {name: Fall, shape: waterfall, width: 1, height: 2, reach: 0.4}
  - {name: Brook, shape: stream, length: 10, width: 1}
  - {name: Banks, shape: stream, part: banks, length: 10, width: 1}
  - {name: Surf, shape: foam, length: 10, depth: 2}
  - name: Field
    shape: terrain
    size: [10, 10]
    resolution: 8
    height: 2
    layers: [{color: [0.3, 0.5, 0.2, 1]}, {color: [1, 1, 1, 1], height: [0.8, 1]}]
    paths: [{points: [[0, 0], [3, 3]], width: 1}]
    channels: [{points: [[-5, 0], [5, 0]], width: 2, level: 0.5}]
)"),
            "");
  // Built directly with the values from the text, so equal vertices prove that the species,
  // height, spread and seed all arrived. The nullopt stands for the one setting the text leaves
  // out.
  EXPECT_EQ(assets->get<Mesh>("Oak")->vertices,
            tree("x", {TreeSpecies::Oak, 4.0f, 1.2f, std::nullopt, Color(0.3f, 0.5f, 0.2f, 1.0f), 2})->vertices);
  EXPECT_NEAR(assets->get<Mesh>("Fall")->boundsMin().y, -2.0f, 0.05f);
  // A resolution of 8 cells makes 9 by 9 vertices, and painting gives each of them a colour.
  EXPECT_EQ(assets->get<Mesh>("Field")->colors.size(), 81u);
  // Row 4, column 4 of a grid nine wide is index 40, the point (0, 0), which lies on the channel
  // from (-5, 0) to (5, 0).
  EXPECT_NEAR(assets->get<Mesh>("Field")->vertices[4 * 9 + 4].y, 0.5f, 1e-4f) << "the middle lies in the channel";
}

TEST_F(GeneratedShapeFileTest, OutOfRangeOrUnknownParametersAreClearErrors) {
  const std::string message = load(R"(meshes:
  - {name: A, shape: tree, species: palm}
  - {name: B, shape: tree, species: oak, height: 1000}
  - {name: C, shape: rock, size: [1, -1, 1]}
  - {name: D, shape: basalt, columns: 500}
  - {name: E, shape: stream, part: river}
  - {name: F, shape: foam, length: 1e9}
  - {name: G, shape: terrain, layers: [{color: [1, 1, 1, 1], height: [0.9, 0.1]}]}
  - {name: H, shape: tree, species: oak, leafs: [1, 0, 0, 1]}
  - {name: I, shape: trea}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'A.species': unknown species 'palm'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:3: field 'B.height': height must lie between 0.5 and 40"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:4: field 'C.size': each part of size must lie between"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:5: field 'D.columns': columns must lie between 1 and 19"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:6: field 'E.part': unknown part 'river'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'F.length': length must lie between"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:8: field 'G.layers[0]': a layer's height and slope ranges run from low"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:9: field 'H.leafs': unknown key; did you mean 'leaves'?"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:10: field 'I.shape': unknown shape 'trea'; did you mean 'tree'?"));
  // A refused definition must leave nothing behind under its name.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) EXPECT_FALSE(assets->find(name)) << name;
}

}  // namespace
}  // namespace fernway::testing
