/*
 * Tests switching off collisions for single pairs of colliders, and the overlap query that takes
 * no notice of that setting. Tests place shapes through the physics fixture, set the pair on the
 * world and step it, then look at where bodies end up, at trigger calls or at the query's answer.
 * A pair has no order, so it may be set one way round and asked for the other. Disabling a
 * collider ends the setting.
 */
#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using IgnoreCollisionTest = PhysicsTest;

TEST_F(IgnoreCollisionTest, AnIgnoredPairPassesThroughAndCanBeRestored) {
  BoxCollider& floor = ground();
  // With a radius of 0.5 the ball starts exactly at rest on the ground's top at y = 0.
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 0.5f, 0.0f));
  Collider& ballCollider = *ball.getComponent<SphereCollider>();
  steps(10);  // resting: a contact exists already
  world.ignoreCollision(ballCollider, floor);
  EXPECT_TRUE(world.isIgnoringCollision(floor, ballCollider));
  // 30 steps of 0.02 make 0.6 seconds, long enough for a ball that nothing holds to sink its own
  // radius below the floor's top.
  steps(30);
  EXPECT_LT(ball.transform().position().y, -0.5f);

  // The first ball is already inside or below the floor, so a fresh one, 3 units aside, shows that
  // the floor still carries others.
  Rigidbody& other = sphereBody("Other", Vec3(3.0f, 0.5f, 0.0f));
  world.ignoreCollision(ballCollider, floor, false);
  EXPECT_FALSE(world.isIgnoringCollision(floor, ballCollider));
  steps(30);
  EXPECT_NEAR(other.transform().position().y, 0.5f, 0.02f) << "others were never affected";
}

TEST_F(IgnoreCollisionTest, ControllerWalksThroughAnIgnoredColliderOnly) {
  ground();
  BoxCollider& door = staticBox("Door", Vec3(2.0f, 1.0f, 0.0f), Vec3(0.2f, 2.0f, 4.0f));
  staticBox("Wall", Vec3(6.0f, 1.0f, 0.0f), Vec3(0.2f, 2.0f, 4.0f));
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  world.ignoreCollision(cc, door);
  // Unhindered, 100 moves of 0.1 would end at x = 10. The small downward part presses the
  // controller to the ground.
  for (int i = 0; i < 100; ++i) cc.move(Vec3(0.1f, -0.05f, 0.0f));
  EXPECT_GT(cc.transform().position().x, 3.0f);
  // The wall's near face is at 6 - 0.1 = 5.9, and the controller's centre stops a radius before
  // it.
  EXPECT_LT(cc.transform().position().x, 6.0f - 0.1f - cc.radius + 1e-4f);
}

TEST_F(IgnoreCollisionTest, IgnoredTriggerPairIsNotReported) {
  class Counter : public Component {
   public:
    const TypeInfo& typeInfo() const override { return typeInfoOf<Counter>(); }
    int enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
  };
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
  zone.isTrigger = true;
  zone.refresh();
  Counter& counter = zone.object().addComponent<Counter>();
  // The zone spans y from -1 to 1. In 100 steps, 2 seconds, the ball drops from 5 into it, so only
  // the ignored pair keeps the count at 0.
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 5.0f, 0.0f), 0.25f);
  world.ignoreCollision(zone, *ball.getComponent<SphereCollider>());
  steps(100);
  EXPECT_EQ(counter.enters, 0);
}

TEST_F(IgnoreCollisionTest, TheSettingEndsWhenAColliderIsDisabled) {
  BoxCollider& floor = ground();
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 0.5f, 0.0f));
  SphereCollider& sphere = *ball.getComponent<SphereCollider>();
  world.ignoreCollision(sphere, floor);
  // Were the setting to outlast this, the ball would fall through the floor instead of resting at
  // 0.5.
  sphere.setEnabled(false);
  sphere.setEnabled(true);
  EXPECT_FALSE(world.isIgnoringCollision(sphere, floor));
  steps(30);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

// Whether a ball of radius 0.1 at a place overlaps a standing controller (radius 0.5, 2 high).
struct OverlapCase {
  const char* name;
  Vec3 ball;
  bool ignored;
  bool overlapping;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of its
// raw bytes.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapTest : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, SaysWhetherTwoShapesOverlapIgnoredOrNot) {
  const OverlapCase& c = GetParam();
  CharacterController& cc = controller(Vec3(0.0f, 1.0f, 0.0f));
  Rigidbody& ball = sphereBody("Ball", c.ball, 0.1f);
  // Kinematic, so that neither gravity nor contact moves the ball from its place during the step.
  ball.isKinematic = true;
  SphereCollider& sphere = *ball.getComponent<SphereCollider>();
  if (c.ignored) world.ignoreCollision(sphere, cc);
  steps(1);
  EXPECT_EQ(world.overlapping(sphere, cc), c.overlapping);
  EXPECT_EQ(world.overlapping(cc, sphere), c.overlapping);
  sphere.setEnabled(false);
  EXPECT_FALSE(world.overlapping(sphere, cc)) << "a disabled collider overlaps nothing";
}

INSTANTIATE_TEST_SUITE_P(Places, OverlapTest,
                         ::testing::Values(OverlapCase{"inside", {0.2f, 1.0f, 0.1f}, false, true},
                                           OverlapCase{"inside and ignored", {0.2f, 0.2f, 0.1f}, true, true},
                                           OverlapCase{"through the side", {0.55f, 1.0f, 0.0f}, false, true},
                                           OverlapCase{"just outside", {0.0f, 1.0f, 0.65f}, false, false},
                                           OverlapCase{"below the feet", {0.0f, -0.15f, 0.0f}, false, false},
                                           OverlapCase{"far and ignored", {3.0f, 1.0f, 0.0f}, true, false}),
                         byName);

}  // namespace
}  // namespace fernway::testing
