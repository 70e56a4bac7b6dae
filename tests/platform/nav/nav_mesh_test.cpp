/*
 * Checks which colliders end up in the navigation mesh and which queries for its nearest point
 * succeed. The fixture installs the physics world and the mesh, and its helpers put boxes into the
 * scene before the mesh is built from it. Tests then probe the result with samplePosition, giving
 * a point, a greatest distance and a mask of areas, where an empty optional means that nothing was
 * found.
 */
#include "platform/nav/nav_mesh.hpp"

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class NavMeshTest : public EngineFixture {
 protected:
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  NavMesh& nav = engine.install<NavMesh>();
  // The mask has one bit per area, so areas can be joined with |. Walkable has index 0, which
  // makes this mask 1.
  const unsigned walkable = 1u << NavMesh::kWalkableArea;

  // A box whose top face is at `top`.
  BoxCollider& addBox(const std::string& name, const Vec3& centre, const Vec3& size) {
    SceneObject& o = scene().createObject(name);
    // The position is the centre, so the top lies half of size.y above it: the ground at y = -0.5
    // with a height of 1 ends at y = 0.
    o.transform().setPosition(centre);
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.refresh();
    return box;
  }
  void addGround() { addBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f)); }
};

TEST_F(NavMeshTest, AreasAreNamedWithWalkableFirst) {
  EXPECT_EQ(nav.areaFromName("Walkable"), 0);
  EXPECT_EQ(nav.areaNames().front(), "Walkable");
  EXPECT_EQ(nav.areaFromName("Lava"), -1);
}

TEST_F(NavMeshTest, SamplesTheNearestPointOfTheGround) {
  addGround();
  ASSERT_TRUE(nav.build(scene()));
  EXPECT_GT(nav.polygonCount(), 0u);

  // The point hangs 0.5 m above the ground, so the answer must keep x and z and drop to the
  // surface.
  const std::optional<Vec3> near = nav.samplePosition(Vec3(1.0f, 0.5f, 2.0f), 1.0f, walkable);
  ASSERT_TRUE(near);
  EXPECT_NEAR(near->x, 1.0f, 0.05f);
  EXPECT_NEAR(near->y, 0.0f, 0.15f);
  EXPECT_NEAR(near->z, 2.0f, 0.05f);
}

struct MissCase {
  const char* name;
  Vec3 point;
  float maxDistance;
  unsigned areaMask;
};

class NavMeshMissTest : public NavMeshTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(NavMeshMissTest, FindsNothing) {
  addGround();
  // Without this check a failed build would also find nothing, and the cases would pass for the
  // wrong reason.
  ASSERT_TRUE(nav.build(scene()));
  EXPECT_FALSE(nav.samplePosition(GetParam().point, GetParam().maxDistance, GetParam().areaMask));
}

INSTANTIATE_TEST_SUITE_P(Cases, NavMeshMissTest,
                         ::testing::Values(MissCase{"TooHighAbove", Vec3(0.0f, 3.0f, 0.0f), 1.0f, 1u},
                                           MissCase{"BeyondTheEdge", Vec3(14.0f, 0.0f, 0.0f), 1.0f, 1u},
                                           // The border is eroded by the agent's radius.
                                           MissCase{"OnTheErodedBorder", Vec3(9.95f, 0.0f, 0.0f), 0.1f, 1u},
                                           MissCase{"AnotherArea", Vec3(0.0f, 0.0f, 0.0f), 1.0f, 1u << 1},
                                           MissCase{"NoArea", Vec3(0.0f, 0.0f, 0.0f), 1.0f, 0u},
                                           MissCase{"NotANumber", Vec3(NAN, 0.0f, 0.0f), 1.0f, 1u}),
                         byName);

TEST_F(NavMeshTest, LeavesOutMovingBodiesTriggersAndInactiveColliders) {
  addGround();
  // The four boxes have the same size and height, one in each quarter of the ground, with their
  // tops at y = 3. Only the table is an ordinary static box, and it shows that the spot checks can
  // succeed.
  BoxCollider& crate = addBox("Crate", Vec3(5.0f, 2.5f, 5.0f), Vec3(4.0f, 1.0f, 4.0f));
  crate.object().addComponent<Rigidbody>();
  BoxCollider& zone = addBox("Zone", Vec3(-5.0f, 2.5f, -5.0f), Vec3(4.0f, 1.0f, 4.0f));
  zone.isTrigger = true;
  zone.refresh();
  BoxCollider& off = addBox("Off", Vec3(-5.0f, 2.5f, 5.0f), Vec3(4.0f, 1.0f, 4.0f));
  off.object().setActive(false);
  BoxCollider& table = addBox("Table", Vec3(5.0f, 2.5f, -5.0f), Vec3(4.0f, 1.0f, 4.0f));
  ASSERT_TRUE(nav.build(scene()));

  // The reach of 0.3 m keeps the ground, 3 m below, from answering in place of the box.
  EXPECT_FALSE(nav.samplePosition(Vec3(5.0f, 3.0f, 5.0f), 0.3f, walkable));
  EXPECT_FALSE(nav.samplePosition(Vec3(-5.0f, 3.0f, -5.0f), 0.3f, walkable));
  EXPECT_FALSE(nav.samplePosition(Vec3(-5.0f, 3.0f, 5.0f), 0.3f, walkable));
  EXPECT_TRUE(nav.samplePosition(table.transform().position() + Vec3(0.0f, 0.5f, 0.0f), 0.3f, walkable));
}

TEST_F(NavMeshTest, ASceneWithoutGeometryHasNoMesh) {
  const Result<void> built = nav.build(scene());
  EXPECT_FALSE(built);
  // A failed build leaves an empty mesh that can still be queried, and even a wide search finds
  // nothing.
  EXPECT_TRUE(nav.empty());
  EXPECT_FALSE(nav.samplePosition(Vec3(0.0f), 10.0f, walkable));
}

TEST_F(NavMeshTest, IsBuiltWhenASceneLoads) {
  engine.sceneList().add("Field", [](Scene& s) -> Result<void> {
    SceneObject& o = s.createObject("Ground");
    o.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    o.addComponent<BoxCollider>().size = Vec3(20.0f, 1.0f, 20.0f);
    return {};
  });
  // Nothing in this test calls build, so the mesh must come from the load, after the loader has
  // filled the scene.
  ASSERT_TRUE(engine.loadSceneNow("Field"));
  EXPECT_TRUE(nav.samplePosition(Vec3(0.0f, 0.2f, 0.0f), 1.0f, walkable));
}

}  // namespace
}  // namespace fernway::testing
