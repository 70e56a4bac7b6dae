/*
 * Runs small physics scenes through the shared fixture and checks where bodies end up, how fast
 * they move and what rays hit after a known number of fixed steps. Each test builds its own
 * objects, then changes fields, velocities or transforms between calls to steps(), which is what
 * moves simulated time on. Expected values are worked out from the step length, so tests that
 * isolate one effect turn gravity off first. Exact comparison is kept for values that nothing
 * should have touched; integrated or contact results get a tolerance.
 */
#include <vector>

#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, DroppedSphereComesToRestOnTheGround) {
  ground();
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 3.0f, 0.0f));
  // Checked after every step, not just at the end, so a ball that sinks in and is pushed back out
  // still fails. The fall of 2.5 m takes about 0.71 s, or 36 steps of 0.02 s; the rest of the 300
  // let the ball settle and fall asleep.
  for (int i = 0; i < 300; ++i) {
    steps(1);
    ASSERT_GT(ball.transform().position().y, 0.25f) << "never sinks through, step " << i;
  }
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.transform().position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(ball.transform().position().z, 0.0f, 1e-3f);
  EXPECT_LT(glm::length(ball.velocity()), 0.01f);
  EXPECT_TRUE(ball.isSleeping());
}

TEST_F(RigidbodyTest, BodiesMadeWhereDestroyedOnesWereMoveOnTheirOwn) {
  // Each body's Bullet body takes the place a destroyed one left; none inherits its motion.
  std::vector<Rigidbody*> first;
  // The spheres stand 3 m apart so they do not touch, and they move along z only, so motion taken
  // over by the later body would show up there.
  for (int i = 0; i < 5; ++i) {
    first.push_back(&sphereBody("Old", Vec3(3.0f * static_cast<float>(i), 10.0f, 0.0f)));
    first.back()->setVelocity(Vec3(0.0f, 0.0f, 4.0f));
  }
  steps(2);
  for (Rigidbody* b : first) engine.destroy(b->object());
  // Destruction takes effect at the end of a frame, so this step must run before the new body is
  // made, or the old places would still be occupied.
  steps(1);
  Rigidbody& fresh = sphereBody("New", Vec3(0.0f, 10.0f, 0.0f));
  fresh.useGravity = false;
  EXPECT_EQ(fresh.velocity(), Vec3(0.0f));
  steps(3);
  // With gravity off and no velocity, nothing may move the body, hence the exact comparison.
  EXPECT_EQ(fresh.transform().position(), Vec3(0.0f, 10.0f, 0.0f));
}

TEST_F(RigidbodyTest, ADisabledBodyKeepsItsVelocityForWhenItIsEnabled) {
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 10.0f, 0.0f));
  ball.useGravity = false;
  ball.setVelocity(Vec3(1.0f, 0.0f, 0.0f));
  steps(1);
  ball.setEnabled(false);
  steps(3);
  // One enabled step at 1 m/s covers 0.02 m, and the three disabled steps add nothing. The step
  // after enabling brings x to 0.04 m without the velocity being set again.
  EXPECT_NEAR(ball.transform().position().x, kStep, 1e-5f) << "a disabled body does not move";
  ball.setEnabled(true);
  steps(1);
  EXPECT_NEAR(ball.velocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(ball.transform().position().x, 2.0f * kStep, 1e-5f);
}

TEST_F(RigidbodyTest, FallsUnderTheWorldsGravityOnly) {
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 10.0f, 0.0f));
  steps(1);
  // From rest, one step gives -9.81 * 0.02 = -0.1962 m/s. Turning gravity off must then leave that
  // speed as it is for five steps: neither more fall nor a reset to zero.
  EXPECT_NEAR(ball.velocity().y, -9.81f * kStep, 1e-5f);
  ball.useGravity = false;
  steps(5);
  EXPECT_NEAR(ball.velocity().y, -9.81f * kStep, 1e-5f);
}

struct ForceCase {
  ForceMode mode;
  float expectedSpeed;  // after one step, for 4 N (or m/s, ...) on 2 kg
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityAsTheModeSaysForOneStep) {
  Rigidbody& body = sphereBody("Body", Vec3(0.0f), 0.5f, 2.0f);
  body.useGravity = false;
  steps(1);
  body.addForce(Vec3(4.0f, 0.0f, 0.0f), GetParam().mode);
  steps(1);
  EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-5f);
  steps(1);
  EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-5f) << "acts for one step only";
}

// Force and Impulse divide by the mass, and Force and Acceleration are scaled by the step. An
// input of 4 on 2 kg gives 0.04, 0.08, 2 and 4 m/s, all different, so a mode handled as another
// one cannot pass.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{ForceMode::Force, 4.0f / 2.0f * 0.02f},
                                           ForceCase{ForceMode::Acceleration, 4.0f * 0.02f},
                                           ForceCase{ForceMode::Impulse, 4.0f / 2.0f},
                                           ForceCase{ForceMode::VelocityChange, 4.0f}),
                         [](const auto& p) { return caseName(p.param.mode); });

TEST_F(RigidbodyTest, TorqueImpulseSpinsAndMaxAngularVelocityCapsIt) {
  Rigidbody& body = sphereBody("Body", Vec3(0.0f));
  body.useGravity = false;
  body.angularDrag = 0.0f;
  // VelocityChange leaves inertia out, so an input of 1 gives 1 rad/s whatever the sphere's
  // inertia is. Angular drag is zero because it would already lower that value within the step.
  body.addTorque(Vec3(0.0f, 1.0f, 0.0f), ForceMode::VelocityChange);
  steps(1);
  EXPECT_NEAR(body.angularVelocity().y, 1.0f, 1e-5f);
  body.setAngularVelocity(Vec3(0.0f, 50.0f, 0.0f));
  steps(1);
  // The limit is read from the body itself, so the test holds for whatever default it has,
  // provided that is below 50 rad/s.
  EXPECT_NEAR(glm::length(body.angularVelocity()), body.maxAngularVelocity, 1e-4f);
}

TEST_F(RigidbodyTest, DragSlowsByOneOverOnePlusDragTimesStep) {
  Rigidbody& body = sphereBody("Body", Vec3(0.0f));
  body.useGravity = false;
  body.drag = 1.0f;
  body.setVelocity(Vec3(1.0f, 0.0f, 0.0f));
  steps(1);
  // For drag 1 and a step of 0.02 this is 1 / 1.02 = 0.98039. The simpler 1 - drag * step would
  // give 0.98, which is further off than the tolerance allows, so the two formulas cannot be
  // confused.
  EXPECT_NEAR(body.velocity().x, 1.0f / (1.0f + 1.0f * kStep), 1e-5f);
}

TEST_F(RigidbodyTest, ABodyJustMadeDynamicTakesAnImpulseAtOnce) {
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 3.0f, 0.0f), 0.5f, 2.0f);
  ball.isKinematic = true;
  ball.useGravity = false;
  // These steps run the body as kinematic first, so the switch below has to bring its mass back
  // into effect before the impulse arrives.
  steps(2);
  ball.isKinematic = false;  // between steps, as a hand lets go
  ball.addForce(Vec3(4.0f, 0.0f, 0.0f), ForceMode::Impulse);
  // Read before any step: 4 / 2 kg = 2 m/s must show at once. The same check after the step makes
  // sure that the impulse is not applied a second time, which would give 4.
  EXPECT_NEAR(ball.velocity().x, 2.0f, 1e-5f);
  steps(1);
  EXPECT_NEAR(ball.velocity().x, 2.0f, 1e-5f);
  EXPECT_NEAR(ball.transform().position().x, 2.0f * kStep, 1e-4f);
}

TEST_F(RigidbodyTest, MovingTheTransformTeleportsADynamicBody) {
  Rigidbody& body = sphereBody("Body", Vec3(0.0f));
  body.useGravity = false;
  body.setVelocity(Vec3(1.0f, 0.0f, 0.0f));
  steps(1);
  body.transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
  steps(1);
  // The step starts from the new place and adds 1 m/s * 0.02 s, giving 10.02. The jump must not be
  // turned into speed: 10 m in one step would read as about 500 m/s.
  EXPECT_NEAR(body.transform().position().x, 10.0f + kStep, 1e-5f);
  EXPECT_NEAR(body.velocity().x, 1.0f, 1e-5f);
}

TEST_F(RigidbodyTest, KinematicAndStaticCollidersFollowTheirTransforms) {
  SceneObject& platform = object("Platform", Vec3(0.0f, 0.0f, 0.0f));
  platform.addComponent<BoxCollider>();
  platform.addComponent<Rigidbody>().isKinematic = true;
  BoxCollider& wall = staticBox("Wall", Vec3(0.0f, 0.0f, 5.0f), Vec3(1.0f));
  // Puts both colliders into the world at their first poses, so the rays below can only pass if
  // the later moves were followed.
  steps(1);
  platform.transform().setPosition(Vec3(0.0f, 3.0f, 0.0f));
  wall.transform().setPosition(Vec3(0.0f, 3.0f, 8.0f));
  steps(1);
  auto down = world.raycast(Vec3(0.0f, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
  ASSERT_TRUE(down);
  EXPECT_EQ(&down->collider->object(), &platform);
  // The platform's box is 1 m high by default, so its top is at 3 + 0.5; in the same way the
  // wall's near face is at 8 - 0.5 = 7.5.
  EXPECT_NEAR(down->point.y, 3.5f, 1e-4f);
  // Starts at z = 1, outside the platform's box, which reaches z = 0.5 and would otherwise be in
  // the way of the wall.
  auto forward = world.raycast(Vec3(0.0f, 3.0f, 0.0f) + Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->collider, &wall);
  EXPECT_NEAR(forward->point.z, 7.5f, 1e-4f);
  EXPECT_EQ(platform.transform().position(), Vec3(0.0f, 3.0f, 0.0f)) << "a kinematic body is never moved by the world";
}

TEST_F(RigidbodyTest, StaticColliderFollowsAMovedAncestorAndItsScale) {
  SceneObject& root = object("Root", Vec3(0.0f));
  SceneObject& child = engine.scene().createObject("Child", &root.transform());
  child.transform().setLocalPosition(Vec3(0.0f, 0.0f, 5.0f));
  BoxCollider& box = child.addComponent<BoxCollider>();
  steps(1);
  // Only the root changes; the child's local pose stays as it was. The scale acts on both its
  // offset (5 * 2 = 10) and its half size (0.5 * 2 = 1), so the ray meets the near face at 9.
  root.transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
  root.transform().setLocalScale(Vec3(2.0f));
  steps(1);
  auto hit = world.raycast(Vec3(10.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &box);
  EXPECT_NEAR(hit->distance, 10.0f - 1.0f, 1e-4f) << "centre at z = 10, half size 1";
}

TEST_F(RigidbodyTest, ANonFiniteTransformIsReportedAndNotFollowed) {
  BoxCollider& wall = staticBox("Wall", Vec3(0.0f, 0.0f, 5.0f), Vec3(1.0f));
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 10.0f, 0.0f));
  CharacterController& cc = controller(Vec3(10.0f, 0.0f, 0.0f));
  steps(1);
  const float nan = std::nanf("");
  wall.transform().setPosition(Vec3(nan, 0.0f, 5.0f));
  ball.transform().setPosition(Vec3(0.0f, nan, 0.0f));
  cc.transform().setPosition(Vec3(nan));
  steps(3);
  // Three steps with three bad poses would give nine warnings if each step reported them again.
  EXPECT_EQ(engine.log().count(LogLevel::Warning, "not finite"), 3u) << "once each";
  auto hit = world.raycast(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &wall) << "still where it was";
  EXPECT_EQ(cc.move(Vec3(1.0f, 0.0f, 0.0f)), CollisionFlags::None);
  // Given a finite pose again, each follows it.
  wall.transform().setPosition(Vec3(0.0f, 0.0f, 8.0f));
  ball.transform().setPosition(Vec3(0.0f, 10.0f, 0.0f));
  steps(1);
  EXPECT_NEAR(world.raycast(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f))->distance, 7.5f, 1e-4f);
  // The ball still has gravity and falls a little in this step, so only finiteness is checked. It
  // also shows that no NaN stayed behind in its motion.
  EXPECT_TRUE(std::isfinite(ball.transform().position().y));
}

TEST_F(RigidbodyTest, KinematicMovePositionCarriesADynamicBodyOnTop) {
  SceneObject& lift = object("Lift", Vec3(0.0f, -0.5f, 0.0f));
  auto& liftBox = lift.addComponent<BoxCollider>();
  liftBox.size = Vec3(4.0f, 1.0f, 4.0f);
  // The size was changed after the collider was added, so the shape has to be rebuilt for the lift
  // to be 4 m wide with its top at y = 0.
  liftBox.refresh();
  Rigidbody& liftBody = lift.addComponent<Rigidbody>();
  liftBody.isKinematic = true;
  Rigidbody& crate = sphereBody("Crate", Vec3(0.0f, 0.5f, 0.0f));
  steps(20);
  // Fifty targets 0.02 m apart raise the lift by 1 m, from -0.5 to 0.5, at a steady 1 m/s. The
  // sphere is carried by contact alone from 0.5 to 1.5, hence its wider tolerance.
  for (int i = 1; i <= 50; ++i) {
    liftBody.movePosition(Vec3(0.0f, -0.5f + 0.02f * static_cast<float>(i), 0.0f));
    steps(1);
  }
  EXPECT_NEAR(lift.transform().position().y, 0.5f, 1e-5f);
  EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.05f);
}

TEST_F(RigidbodyTest, CollidersOnChildrenJoinTheParentsBody) {
  SceneObject& root = object("Dumbbell", Vec3(0.0f, 5.0f, 0.0f));
  Rigidbody& body = root.addComponent<Rigidbody>();
  for (float x : {-1.0f, 1.0f}) {
    // The body already exists when these children are made, so each collider has to find it by
    // looking up through its parents.
    SceneObject& end = engine.scene().createObject("End", &root.transform());
    end.transform().setLocalPosition(Vec3(x, 0.0f, 0.0f));
    end.addComponent<SphereCollider>();
  }
  for (Collider* c : root.getComponentsInChildren<Collider>()) EXPECT_EQ(c->attachedRigidbody(), &body);
  ground();
  steps(200);
  EXPECT_NEAR(root.transform().position().y, 0.5f, 0.05f) << "rests on both spheres";
  // Disabling the body must release its colliders, although the hierarchy itself is unchanged.
  body.setEnabled(false);
  for (Collider* c : root.getComponentsInChildren<Collider>()) EXPECT_EQ(c->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace fernway::testing
