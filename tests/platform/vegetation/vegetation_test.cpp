/*
 * Scatters plants over colliders built for each test and checks how many stand and where. A test
 * lays ground, makes a field, changes its settings and runs a frame, in which the plants are
 * placed; settings changed after that take effect through Scatter(). Placing repeats exactly for
 * the same seed, which lets one field serve as the reference for another. The wind tests stand
 * apart and look only at the horizontal vector worked out from a direction and a strength.
 */
#include "platform/vegetation/vegetation.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/vegetation/wind.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

// A field of plants over flat ground whose top is at y = 0, on the Default layer.
class VegetationTest : public EngineFixture {
 public:
  VegetationTest() : world(engine.install<PhysicsWorld>()) {}

  // The top face lies at centre.y + size.y / 2, so a centre of -0.5 and a height of 1 put the
  // ground at y = 0.
  BoxCollider& box(const char* name, const Vec3& centre, const Vec3& size, int layer = 0) {
    SceneObject& o = scene().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(centre);
    auto& b = o.addComponent<BoxCollider>();
    b.size = size;
    // The size was changed after the component had been added, so the collider is refreshed to
    // take it up.
    b.refresh();
    return b;
  }

  // The tests' limits follow from these numbers: 10 by 6 gives half extents of 5 and 3, and a
  // circle reaches 4. The seed keeps its default, so two fields made here try the same places.
  Vegetation& field(const Vec3& position = Vec3(0.0f)) {
    SceneObject& o = scene().createObject("Field");
    o.transform().setPosition(position);
    Vegetation& v = o.addComponent<Vegetation>();
    v.count = 400;
    v.size = {10.0f, 6.0f};
    v.radius = 4.0f;
    return v;
  }

  PhysicsWorld& world;
};

TEST_F(VegetationTest, TheSameSeedPlacesEveryPlantTheSameWayAnotherSeedDoesNot) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Vegetation& a = field();
  Vegetation& b = field();
  Vegetation& c = field();
  // The test holds only as long as the default seed is a different number.
  c.seed = 2;
  runFrames(1);
  ASSERT_EQ(a.instances().size(), 400u);
  ASSERT_EQ(b.instances().size(), 400u);
  ASSERT_EQ(c.instances().size(), 400u);
  int different = 0;
  for (std::size_t i = 0; i < 400; ++i) {
    EXPECT_EQ(a.instances()[i].position, b.instances()[i].position);
    EXPECT_EQ(a.instances()[i].heading, b.instances()[i].heading);
    EXPECT_EQ(a.instances()[i].tint, b.instances()[i].tint);
    different += a.instances()[i].position != c.instances()[i].position;
  }
  // Leaves room for a few chance matches among the 400.
  EXPECT_GT(different, 390);
}

struct AreaCase {
  const char* name;
  VegetationArea area;
};

class VegetationAreaTest : public VegetationTest, public ::testing::WithParamInterface<AreaCase> {};

// Plants fill their area around the object (turned with it), stand on the ground and keep their
// sizes and tints within the designer's ranges.
TEST_P(VegetationAreaTest, PlantsStayInsideTheAreaOnTheGroundWithinTheirRanges) {
  box("Ground", {0, 0.5f, 0}, {100, 1, 100});  // its top at y = 1
  // Away from the origin, turned, and 1 m below the ground's top, so that an area laid out in
  // world axes or a height taken from the object would show.
  Vegetation& v = field({20, 0, -5});
  v.transform().setRotation(fromEuler({0, 90, 0}));
  v.area = GetParam().area;
  v.minScale = 0.5f;
  v.maxScale = 2.0f;
  v.color = Color(0.2f, 0.4f, 0.6f);
  v.colorVariant = Color(0.4f, 0.8f, 0.2f);
  runFrames(1);
  ASSERT_EQ(v.instances().size(), 400u);
  Vec2 reach(0.0f);
  for (const VegetationInstance& plant : v.instances()) {
    // Brings the plant back into the field's own axes, where the limits are plain half extents
    // despite the 90 degree turn.
    const Vec3 local = v.transform().inverseTransformPoint(plant.position);
    if (v.area == VegetationArea::Circle) {
      EXPECT_LE(glm::length(Vec2(local.x, local.z)), 4.0f + 1e-3f);
    } else {
      EXPECT_LE(std::abs(local.x), 5.0f + 1e-3f);
      EXPECT_LE(std::abs(local.z), 3.0f + 1e-3f);
    }
    // Collects the farthest distance on each axis, used below to show that the plants spread out.
    reach = glm::max(reach, glm::abs(Vec2(local.x, local.z)));
    EXPECT_NEAR(plant.position.y, 1.0f, 1e-3f);
    EXPECT_GE(plant.scale, 0.5f);
    EXPECT_LE(plant.scale, 2.0f);
    // The green channel runs from 0.4 in one colour to 0.8 in the other; the allowance covers
    // rounding in the blend.
    EXPECT_GE(plant.tint.g, 0.4f - 1e-5f);
    EXPECT_LE(plant.tint.g, 0.8f + 1e-5f);
  }
  // The whole area is used, not a corner of it.
  EXPECT_GT(reach.x, v.area == VegetationArea::Circle ? 3.5f : 4.5f);
  EXPECT_GT(reach.y, v.area == VegetationArea::Circle ? 3.5f : 2.5f);
}

INSTANTIATE_TEST_SUITE_P(Areas, VegetationAreaTest,
                         ::testing::Values(AreaCase{"Rectangle", VegetationArea::Rectangle},
                                           AreaCase{"Circle", VegetationArea::Circle}),
                         byName);

// Each case takes some of the ground away from the plants; the rest keep the places they had.
struct LeftOutCase {
  const char* name;
  // A plain function pointer, so the lambdas can capture nothing and get the test as an argument.
  // They call its box() from outside the class, which is why the fixture's members are public.
  void (*arrange)(VegetationTest&, Vegetation&);
  bool (*keeps)(const Vec3& position);  // where plants may still stand
};

class VegetationLeftOutTest : public VegetationTest, public ::testing::WithParamInterface<LeftOutCase> {};

// Places a full field first, then a second one with the same seed after the ground has been
// changed, and walks both lists together. The second has to be the first with some plants taken
// out.
TEST_P(VegetationLeftOutTest, PlantsAreLeftOutWhereTheyCannotStandAndNoOtherMoves) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Vegetation& all = field();
  all.groundLayers = LayerMask::of(0);
  runFrames(1);
  // A copy from before the change, which later scattering cannot alter.
  const std::vector<VegetationInstance> before = all.instances();
  Vegetation& v = field();
  v.groundLayers = LayerMask::of(0);
  GetParam().arrange(*this, v);
  v.Scatter();
  // These two limits keep the comparison from passing emptily, with nothing or nearly everything
  // left out.
  ASSERT_LT(v.instances().size(), before.size()) << "some plants are left out";
  ASSERT_GT(v.instances().size(), before.size() / 4) << "but not all";
  // Index into the new field's plants. It moves on only when a plant from before is found again.
  std::size_t k = 0;
  for (const VegetationInstance& plant : before) {
    if (std::abs(plant.position.x) < 0.1f) {
      // On the edge of a collider (its margin rounds it): kept or not, as long as nothing else moves.
      if (k < v.instances().size() && v.instances()[k].heading == plant.heading) ++k;
      continue;
    }
    if (!GetParam().keeps(plant.position)) continue;
    ASSERT_LT(k, v.instances().size());
    // The heading identifies a plant, since the same seed gives the same one at the same turn.
    EXPECT_EQ(v.instances()[k].heading, plant.heading) << "the kept plants are those of before, in order";
    EXPECT_NEAR(v.instances()[k].position.x, plant.position.x, 1e-5f);
    ++k;
  }
  // No plant may be left over that was not in the first field.
  EXPECT_EQ(k, v.instances().size());
}

INSTANTIATE_TEST_SUITE_P(Reasons, VegetationLeftOutTest,
                         ::testing::Values(
                             // A rock on an avoided layer over the half x > 0.
                             LeftOutCase{"AvoidedRock",
                                         [](VegetationTest& test, Vegetation& v) {
                                           // Covers x from 0 to 6 and z from -10 to 10, beyond the
                                           // field's edges, so the whole half x > 0 is taken. The
                                           // bank and the shelf below span their halves in the
                                           // same way.
                                           test.box("Rock", {3, 0.5f, 0}, {6, 1, 20}, 4);
                                           v.avoidLayers = LayerMask::of(4);
                                         },
                                         [](const Vec3& p) { return p.x < 0.0f; }},
                             // Ground only under x < 0 (the ground layer is 8, the flat ground is not on it).
                             LeftOutCase{"NoGroundBelow",
                                         [](VegetationTest& test, Vegetation& v) {
                                           // Its top is at y = 0, the height of the flat ground,
                                           // so the plants that stay keep their height as well.
                                           test.box("Bank", {-3, -0.5f, 0}, {6, 1, 20}, 8);
                                           v.groundLayers = LayerMask::of(8);
                                         },
                                         [](const Vec3& p) { return p.x < 0.0f; }},
                             // A step up to y = 3 under x > 0, above the highest a plant may stand.
                             LeftOutCase{"AboveTheHeightRange",
                                         [](VegetationTest& test, Vegetation& v) {
                                           // Stays on layer 0, which counts as ground here; only
                                           // its height of 3 against the upper limit of 2 rules
                                           // plants out.
                                           test.box("Shelf", {3, 1.5f, 0}, {6, 3, 20});
                                           v.heightRange = {-1.0f, 2.0f};
                                         },
                                         [](const Vec3& p) { return p.x < 0.0f; }}),
                         byName);

TEST_F(VegetationTest, AFlatFloorOnAnAvoidedLayerKeepsNoPlantAway) {
  // The relief (layer 8) dips 0.2 m below a floor on the avoided layer, as the worlds' terrains
  // dip below their walking floor here and there.
  box("Relief", {0, -0.7f, 0}, {100, 1, 100}, 8);
  // Its top is at -0.1 + 0.1 = 0 and the relief's at -0.7 + 0.5 = -0.2, so the floor covers every
  // plant's foot by 0.2 m. Compare AvoidedRock, which rises 1 m above the ground and does keep
  // plants away.
  box("Floor", {0, -0.1f, 0}, {100, 0.2f, 100});
  Vegetation& v = field();
  v.groundLayers = LayerMask::of(8);
  v.avoidLayers = LayerMask::of(0);
  runFrames(1);
  EXPECT_EQ(v.instances().size(), 400u);
}

TEST_F(VegetationTest, NoPlantOnGroundSteeperThanTheLimit) {
  SceneObject& o = scene().createObject("Slope");
  auto& slope = o.addComponent<MeshCollider>();
  // Rising 1 m per metre along x (45 degrees) under the whole field.
  slope.vertices = {{-20, -20, -20}, {-20, -20, 20}, {20, 20, 20}, {20, 20, -20}};
  // Two triangles sharing the diagonal from corner 0 to corner 2 make one flat sheet, on which y
  // equals x.
  slope.triangles = {0, 1, 2, 0, 2, 3};
  slope.refresh();
  Vegetation& v = field();
  // The slope of 45 degrees lies between this limit and the 50 tried afterwards.
  v.maxSlope = 40.0f;
  runFrames(1);
  EXPECT_TRUE(v.instances().empty());
  v.maxSlope = 50.0f;
  // The first frame has already placed the field, so the new limit needs an explicit Scatter().
  v.Scatter();
  ASSERT_EQ(v.instances().size(), 400u);
  for (const VegetationInstance& plant : v.instances()) EXPECT_NEAR(plant.position.y, plant.position.x, 1e-3f);
}

TEST_F(VegetationTest, ScatterPlacesAnewAndTellsTheRendererByItsVersion) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Vegetation& v = field();
  runFrames(1);
  const std::uint64_t first = v.version();
  v.count = 10;
  v.Scatter();
  // Checks only that the version grew; by how much is left open.
  EXPECT_GT(v.version(), first);
  // The new plants replace the earlier 400 and are not added to them.
  EXPECT_EQ(v.instances().size(), 10u);
}

// Numbers a designer (or a broken file) can set that must neither crash nor place nonsense.
struct BadCase {
  const char* name;
  void (*set)(Vegetation&);
  std::size_t expected;
};

class VegetationBadInputTest : public VegetationTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(VegetationBadInputTest, IsClampedOrLeftOut) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Vegetation& v = field();
  GetParam().set(v);
  runFrames(1);
  // For the cases that expect no plants this count is the whole check, as the loop below has
  // nothing to visit.
  EXPECT_EQ(v.instances().size(), GetParam().expected);
  for (const VegetationInstance& plant : v.instances()) {
    EXPECT_TRUE(std::isfinite(plant.position.x) && std::isfinite(plant.position.y) && std::isfinite(plant.position.z));
    EXPECT_GT(plant.scale, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VegetationBadInputTest,
    ::testing::Values(BadCase{"NegativeCount", [](Vegetation& v) { v.count = -5; }, 0},
                      BadCase{"HugeCount",
                              [](Vegetation& v) {
                                // 1 << 30 still fits in a 32-bit int, so the count arrives as a
                                // huge positive number and is cut to kMaxCount.
                                v.count = 1 << 30, v.size = {1, 1};
                              },
                              static_cast<std::size_t>(Vegetation::kMaxCount)},
                      BadCase{"NotANumberSize",
                              [](Vegetation& v) {
                                // One bad side is enough to leave the field empty, although the
                                // other is valid.
                                v.size = {NAN, 3};
                              },
                              0},
                      BadCase{"ZeroScale", [](Vegetation& v) { v.minScale = v.maxScale = 0.0f; }, 0},
                      BadCase{"ScalesSwapped", [](Vegetation& v) { v.minScale = 2.0f, v.maxScale = 1.0f; }, 400}),
    byName);

using VegetationWithoutPhysicsTest = EngineFixture;

// The fixture here installs no physics world, so there is no ground to find. The plants take the
// object's own height of 2, and a warning says so.
TEST_F(VegetationWithoutPhysicsTest, PlantsStandOnTheObjectsPlaneAndTheDesignerIsTold) {
  SceneObject& o = scene().createObject("Field");
  o.transform().setPosition({0, 2, 0});
  Vegetation& v = o.addComponent<Vegetation>();
  v.count = 20;
  // Stands before runFrames(), during which the field is placed and the warning is given.
  ExpectLog expect(engine, LogLevel::Warning, "follows no ground");
  runFrames(1);
  ASSERT_EQ(v.instances().size(), 20u);
  for (const VegetationInstance& plant : v.instances()) EXPECT_EQ(plant.position.y, 2.0f);
}

TEST(WindTest, BlowsAcrossTheGroundWithItsStrength) {
  Engine engine{1};
  EXPECT_EQ(Wind::find(engine.scene()), nullptr);
  Wind& wind = engine.scene().createObject("Wind").addComponent<Wind>();
  wind.direction = {3, 5, 4};
  wind.strength = 2.0f;
  EXPECT_EQ(Wind::find(engine.scene()), &wind);
  // The vertical part is dropped before scaling: (3, 4) has length 5, giving (0.6, 0.8), and a
  // strength of 2 makes it (1.2, 1.6). A tilted direction therefore does not weaken the wind.
  EXPECT_NEAR(glm::length(wind.horizontal() - Vec3(1.2f, 0.0f, 1.6f)), 0.0f, 1e-5f);
  wind.direction = {0, 1, 0};
  EXPECT_EQ(wind.horizontal(), Vec3(0.0f)) << "straight up has no direction across the ground";
  // A direction that is not a number gives no wind at all, so the NaN does not spread to whatever
  // uses the vector.
  wind.direction = {NAN, 0, 1};
  EXPECT_EQ(wind.horizontal(), Vec3(0.0f));
}

}  // namespace
}  // namespace fernway::testing
