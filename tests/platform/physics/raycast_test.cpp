/*
 * Tests ray queries on the physics world: the nearest hit, the segment form, the list of all hits,
 * and the filters by layer, trigger and mesh side. Many scenes are boxes set along +z, with the
 * expected distances worked out from their near faces. Queries often follow the placing of objects
 * without a step between, so the world has to answer for colliders as soon as they are set up.
 * Rays without length or direction, or with NaN in them, must give no hit.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using RaycastTest = PhysicsTest;

constexpr Vec3 kForwardRay{0.0f, 0.0f, 1.0f};

TEST_F(RaycastTest, ReportsTheNearestHitWithPointNormalAndDistance) {
  // The farther box is made first, so the right answer cannot come from the order of creation.
  staticBox("Far", Vec3(0.0f, 0.0f, 10.0f), Vec3(2.0f));
  BoxCollider& near = staticBox("Near", Vec3(0.0f, 0.0f, 5.0f), Vec3(2.0f));
  auto hit = world.raycast(Vec3(0.0f), kForwardRay * 3.0f);  // the direction need not be unit
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &near);
  // Near spans z from 4 to 6, so its face is 4 away. The distance is in world units and not in
  // multiples of the direction, whose length here is 3.
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
  EXPECT_NEAR(hit->point.z, 4.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(&hit->transform(), &near.transform());
  EXPECT_FALSE(world.raycast(Vec3(0.0f), kForwardRay, 3.9f)) << "beyond maxDistance";
  EXPECT_FALSE(world.raycast(Vec3(0.0f), -kForwardRay));
  EXPECT_FALSE(world.raycast(Vec3(0.0f), Vec3(0.0f))) << "no direction";
}

TEST_F(RaycastTest, ARayStartingJustAboveAWideBoxHitsIt) {
  // A start 0.01 above a box 400 wide is hard on a cast that works with tolerances, which may take
  // the ray as already touching. The allowed error of 1e-4 is a hundredth of the smallest height.
  staticBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(400.0f, 1.0f, 400.0f));
  for (const float height : {0.1f, 0.04f, 0.01f}) {
    const std::optional<RaycastHit> hit = world.raycast(Vec3(0.2f, height, 1.9f), Vec3(0.0f, -1.0f, 0.0f), 1.0f);
    ASSERT_TRUE(hit) << "from " << height << " m above";
    EXPECT_NEAR(hit->distance, height, 1e-4f);
  }
}

TEST_F(RaycastTest, ARayStartingJustAboveAWideBoxOnABodyBesideASphereHitsIt) {
  // The body's shape is a compound of a wide box and a sphere: the box still needs the exact cast.
  SceneObject& raft = object("Raft", Vec3(0.0f, -0.5f, 0.0f));
  // The raft's centre is at y = -0.5 and its height 1, so its top is at 0 and the heights below
  // are the expected distances.
  raft.addComponent<BoxCollider>().size = Vec3(400.0f, 1.0f, 400.0f);
  SceneObject& buoy = engine.scene().createObject("Buoy", &raft.transform());
  // Far off to the side of the ray, so the sphere changes the make-up of the body's shape but
  // cannot be what is hit.
  buoy.transform().setLocalPosition(Vec3(50.0f, 1.0f, 50.0f));
  buoy.addComponent<SphereCollider>();
  raft.addComponent<Rigidbody>().isKinematic = true;
  for (const float height : {0.1f, 0.04f, 0.01f}) {
    const std::optional<RaycastHit> hit = world.raycast(Vec3(0.2f, height, 1.9f), Vec3(0.0f, -1.0f, 0.0f), 1.0f);
    ASSERT_TRUE(hit) << "from " << height << " m above";
    EXPECT_EQ(hit->collider, raft.getComponent<BoxCollider>());
    EXPECT_NEAR(hit->distance, height, 1e-4f);
  }
}

TEST_F(RaycastTest, ASegmentHitsWhatTheRayAlongItHitsUpToItsEnd) {
  staticBox("Wall", Vec3(0.0f, 0.0f, 5.0f), Vec3(2.0f));
  SphereCollider& ball = object("Ball", Vec3(3.0f, 0.0f, 5.0f)).addComponent<SphereCollider>();
  const Vec3 from(0.0f, 0.0f, 0.0f);
  // The first segment runs into the wall's face at z = 4. The second goes through the ball's
  // centre at its midpoint and passes beside the wall, being at x = 2.4 when z is 4. The third
  // ends at z = 3, short of the wall.
  for (const Vec3& to : {Vec3(0.0f, 0.0f, 8.0f), Vec3(6.0f, 0.0f, 10.0f), Vec3(3.0f, 0.0f, 3.0f)}) {
    // The difference of the ends serves as the direction and its length as the limit, so the ray
    // covers just the segment.
    const std::optional<RaycastHit> ray = world.raycast(from, to - from, glm::distance(from, to));
    const std::optional<RaycastHit> segment = world.raycastSegment(from, to);
    ASSERT_EQ(ray.has_value(), segment.has_value());
    if (!ray) continue;
    EXPECT_EQ(segment->collider, ray->collider);
    // The segment's distance is in world units from its start too, not a fraction of its length.
    EXPECT_NEAR(segment->distance, ray->distance, 1e-4f);
    EXPECT_NEAR(glm::distance(segment->point, ray->point), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(segment->normal, ray->normal), 0.0f, 1e-4f);
  }
  EXPECT_EQ(world.raycastSegment(from, Vec3(6.0f, 0.0f, 10.0f))->collider, &ball);
  EXPECT_FALSE(world.raycastSegment(from, Vec3(0.0f, 0.0f, 3.9f))) << "ends before the wall";
  EXPECT_FALSE(world.raycastSegment(from, from)) << "no length";
  EXPECT_FALSE(world.raycastSegment(Vec3(std::nanf(""), 0.0f, 0.0f), Vec3(0.0f, 0.0f, 8.0f))) << "not finite";
}

TEST_F(RaycastTest, LayerMaskFiltersByTheCollidersObjectLayer) {
  BoxCollider& near = staticBox("Near", Vec3(0.0f, 0.0f, 5.0f), Vec3(2.0f));
  BoxCollider& far = staticBox("Far", Vec3(0.0f, 0.0f, 10.0f), Vec3(2.0f));
  near.object().setLayer(8);
  // Near stands in front but is on layer 8, so a mask of layer 0 alone must look past it to Far.
  auto hit = world.raycast(Vec3(0.0f), kForwardRay, 100.0f, LayerMask::of(0));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &far);
  hit = world.raycast(Vec3(0.0f), kForwardRay, 100.0f, LayerMask::of(8));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &near);
  EXPECT_FALSE(world.raycast(Vec3(0.0f), kForwardRay, 100.0f, LayerMask::none()));
  // A layer change is seen at once, without a step.
  near.object().setLayer(kIgnoreRaycastLayer);
  hit = world.raycast(Vec3(0.0f), kForwardRay);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &far) << "the default mask leaves out Ignore Raycast";
  far.object().setLayer(31);
  hit = world.raycast(Vec3(0.0f), kForwardRay, 100.0f, LayerMask::of(31));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &far) << "high layers filter both ways too";
}

enum class Shape { Box, Sphere, Capsule, Controller, BodyChild };
FERNWAY_ENUM(Shape, Box, Sphere, Capsule, Controller, BodyChild)

class StartInsideTest : public PhysicsTest, public ::testing::WithParamInterface<Shape> {};

// The ray starts at z = 0.2, within the container in each of the cases, and must leave it without
// a hit and go on to the box behind, whose face is at z = 4.
TEST_P(StartInsideTest, ARayDoesNotHitTheColliderItStartsIn) {
  SceneObject& container = object("Container", Vec3(0.0f));
  switch (GetParam()) {
    case Shape::Box: container.addComponent<BoxCollider>().size = Vec3(2.0f); break;
    case Shape::Sphere: container.addComponent<SphereCollider>().radius = 1.0f; break;
    // Laid along z, the capsule has its long axis in line with the ray.
    case Shape::Capsule: container.addComponent<CapsuleCollider>().direction = CapsuleDirection::Z; break;
    case Shape::Controller: container.addComponent<CharacterController>(); break;
    case Shape::BodyChild: {
      container.addComponent<Rigidbody>().isKinematic = true;
      SceneObject& child = engine.scene().createObject("Child", &container.transform());
      // The child's sphere is centred at z = 0.5, so the ray starts 0.3 from its centre, inside
      // it.
      child.transform().setLocalPosition(Vec3(0.0f, 0.0f, 0.5f));
      child.addComponent<SphereCollider>();
      // This second sphere lies behind the start, so the forward ray cannot meet it.
      container.addComponent<SphereCollider>().center = Vec3(0.0f, 0.0f, -3.0f);  // forces a compound
      break;
    }
  }
  // The fields above were set after the components were added. Going through the children as well
  // reaches the child's sphere of the BodyChild case.
  for (Collider* c : container.getComponentsInChildren<Collider>()) c->refresh();
  BoxCollider& beyond = staticBox("Beyond", Vec3(0.0f, 0.0f, 5.0f), Vec3(2.0f));
  auto hit = world.raycast(Vec3(0.0f, 0.0f, 0.2f), kForwardRay);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &beyond);
  // From outside it is hit.
  hit = world.raycast(Vec3(0.0f, 0.0f, -10.0f), kForwardRay);
  ASSERT_TRUE(hit);
  // In the BodyChild case there are two colliders on two objects, so the hit is traced up to the
  // root instead of being compared with one collider.
  EXPECT_EQ(&hit->collider->object().transform().root()->object(), &container);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StartInsideTest,
                         ::testing::Values(Shape::Box, Shape::Sphere, Shape::Capsule, Shape::Controller,
                                           Shape::BodyChild),
                         byEnumName);

TEST_F(RaycastTest, TriggersAreHitUnlessAskedToIgnoreThem) {
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f, 0.0f, 3.0f), Vec3(1.0f));
  zone.isTrigger = true;
  zone.refresh();
  BoxCollider& wall = staticBox("Wall", Vec3(0.0f, 0.0f, 6.0f), Vec3(1.0f));
  // The zone's face is at z = 2.5, ahead of the wall's at 5.5. With no trigger argument the
  // trigger counts as a hit like any solid.
  EXPECT_EQ(world.raycast(Vec3(0.0f), kForwardRay)->collider, &zone);
  EXPECT_EQ(world.raycast(Vec3(0.0f), kForwardRay, 100.0f, kDefaultRaycastLayers, QueryTriggers::Ignore)->collider,
            &wall);
}

TEST_F(RaycastTest, MeshesAreHitFromTheFrontOnly) {
  auto& mesh = object("Floor").addComponent<MeshCollider>();
  // cross(b - a, c - a) points up.
  mesh.vertices = {{-5.0f, 0.0f, -5.0f}, {-5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, -5.0f}};
  // For the first triangle b - a is (0, 0, 10) and c - a is (10, 0, 10), whose cross product is
  // (0, 100, 0). The second comes out the same, so both fronts face up and the ray from below
  // meets only backs.
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  mesh.refresh();
  auto hit = world.raycast(Vec3(1.0f, 2.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &mesh);
  EXPECT_NEAR(hit->distance, 2.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
  EXPECT_FALSE(world.raycast(Vec3(1.0f, -2.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f)));
  // Scaled meshes are hit where they are drawn.
  mesh.transform().setLocalScale(Vec3(2.0f));
  // Doubled, the floor reaches 10 from its centre, so (8, 8) lies on it only if the scale counts.
  // Raised to y = 1, it is 1 below the ray's start.
  mesh.transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
  steps(1);
  hit = world.raycast(Vec3(8.0f, 2.0f, 8.0f), Vec3(0.0f, -1.0f, 0.0f));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 1.0f, 1e-4f);
}

TEST_F(RaycastTest, MeshColliderTakesASharedMeshAndSkipsBadTriangles) {
  auto mesh = std::make_shared<Mesh>("Floor");
  mesh->vertices = {{-5.0f, 0.0f, -5.0f}, {-5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, -5.0f}};
  // Index 99 is past the four vertices. That triangle must be left out without losing the two good
  // ones before it.
  mesh->indices = {0, 1, 2, 0, 2, 3, 0, 1, 99};
  auto& collider = object("Floor").addComponent<MeshCollider>();
  collider.sharedMesh = mesh;
  collider.refresh();
  auto hit = world.raycast(Vec3(1.0f, 2.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &collider);
  EXPECT_NEAR(hit->distance, 2.0f, 1e-4f);
}

TEST_F(RaycastTest, RaycastAllListsEveryColliderNearestFirst) {
  // Made in the order C, A, B, so a list in order of creation would fail the checks below.
  BoxCollider& c = staticBox("C", Vec3(0.0f, 0.0f, 9.0f), Vec3(1.0f));
  BoxCollider& a = staticBox("A", Vec3(0.0f, 0.0f, 3.0f), Vec3(1.0f));
  BoxCollider& b = staticBox("B", Vec3(0.0f, 0.0f, 6.0f), Vec3(1.0f));
  const auto hits = world.raycastAll(Vec3(0.0f), kForwardRay);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, &a);
  EXPECT_EQ(hits[1].collider, &b);
  EXPECT_EQ(hits[2].collider, &c);
  // The near faces are at 2.5, 5.5 and 8.5, so a limit of 6 keeps the first two.
  EXPECT_NEAR(hits[1].distance, 5.5f, 1e-4f);
  EXPECT_EQ(world.raycastAll(Vec3(0.0f), kForwardRay, 6.0f).size(), 2u);
}

}  // namespace
}  // namespace fernway::testing
