/*
 * Ties a small weightless sphere to the world or to another body, gives it a velocity and checks
 * which axes yield and how far. A joint forms during a step and not when the component is added,
 * so the tests run one step before they push or change anything. Travel is measured from where the
 * body stood at the start.
 */
#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace fernway::testing {
namespace {

// Refers to two components that live on the scene object and owns neither; tests unpack it with
// auto [body, joint].
struct Knob {
  Rigidbody& body;
  ConfigurableJoint& joint;
};

class JointTest : public PhysicsTest {
 protected:
  // A knob that slides along its local x, up to `limit` either way, held to the world.
  Knob knob(const Vec3& position, float limit) {
    Rigidbody& body = sphereBody("Knob", position, 0.1f);
    body.useGravity = false;
    auto& joint = body.object().addComponent<ConfigurableJoint>();
    joint.xMotion = JointMotion::Limited;
    joint.yMotion = JointMotion::Locked;
    joint.zMotion = JointMotion::Locked;
    // With all rotation locked the local x axis keeps its direction, so the slide stays on one
    // line.
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = AngularMotion::Locked;
    joint.linearLimit = limit;
    return {body, joint};
  }
};

TEST_F(JointTest, LinearLimitHoldsTheBodyWithinTheLimitOfItsStart) {
  const Vec3 start(1.0f, 2.0f, 3.0f);
  auto [body, joint] = knob(start, 0.1f);
  steps(1);
  ASSERT_TRUE(joint.formed());
  // Free travel would be 1 m/s for 60 steps of 0.02 s, or 1.2 m, so stopping at 0.1 m is the
  // joint's doing.
  body.setVelocity(Vec3(1.0f, 0.0f, 0.0f));
  steps(60);
  EXPECT_NEAR(body.transform().position().x, start.x + 0.1f, 0.01f);
  body.setVelocity(Vec3(-1.0f, 0.0f, 0.0f));
  steps(60);
  EXPECT_NEAR(body.transform().position().x, start.x - 0.1f, 0.01f);
  body.setVelocity(Vec3(0.0f, 1.0f, 1.0f));
  steps(60);
  EXPECT_NEAR(body.transform().position().y, start.y, 0.005f) << "locked axes stay put";
  EXPECT_NEAR(body.transform().position().z, start.z, 0.005f);
}

TEST_F(JointTest, LimitIsAlongTheObjectsLocalAxis) {
  const Vec3 start(0.0f);
  SceneObject& o = object("Knob", start);
  o.transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));  // local x now points along world -z
  auto& sphere = o.addComponent<SphereCollider>();
  sphere.radius = 0.1f;
  sphere.refresh();
  Rigidbody& body = o.addComponent<Rigidbody>();
  body.useGravity = false;
  auto& joint = o.addComponent<ConfigurableJoint>();
  joint.xMotion = JointMotion::Limited;
  joint.yMotion = joint.zMotion = JointMotion::Locked;
  joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = AngularMotion::Locked;
  joint.linearLimit = 0.2f;
  steps(1);
  // Equal pushes along world x and z: after the turn x is a locked axis and z the sliding one.
  body.setVelocity(Vec3(1.0f, 0.0f, 1.0f));
  steps(60);
  EXPECT_NEAR(body.transform().position().x, 0.0f, 0.005f);
  // Only the distance from the start counts here, not the side.
  EXPECT_NEAR(std::abs(body.transform().position().z), 0.2f, 0.01f);
}

TEST_F(JointTest, ConnectsToAnotherBodyAndWaitsForIt) {
  Rigidbody& anchorBody = sphereBody("Anchor", Vec3(0.0f), 0.1f);
  anchorBody.isKinematic = true;
  anchorBody.setEnabled(false);
  auto [body, joint] = knob(Vec3(0.0f, 1.0f, 0.0f), 0.05f);
  // Set before the first step, so the joint has not yet formed to the world.
  joint.connectedBody = &anchorBody;
  steps(1);
  EXPECT_FALSE(joint.formed());
  anchorBody.setEnabled(true);
  steps(1);
  EXPECT_TRUE(joint.formed());
  // The anchor moves; the knob is dragged along with it.
  anchorBody.transform().setPosition(Vec3(0.0f, 0.0f, 1.0f));
  steps(60);
  // z is a locked axis, so the knob follows the full 1 m and keeps its height of 1 m above the
  // anchor.
  EXPECT_NEAR(body.transform().position().z, 1.0f, 0.01f);
  EXPECT_NEAR(body.transform().position().y, 1.0f, 0.01f);
}

TEST_F(JointTest, AFreeAxisLetsTheBodyGo) {
  auto [body, joint] = knob(Vec3(0.0f), 0.1f);
  steps(1);
  joint.zMotion = JointMotion::Free;  // a change while formed applies at the next step
  body.setVelocity(Vec3(0.0f, 0.0f, 1.0f));
  steps(50);
  // 50 steps of 0.02 s at 1 m/s make 1 m; the limit of 0.1 does not hold on the freed axis.
  EXPECT_NEAR(body.transform().position().z, 1.0f, 0.05f);
}

}  // namespace
}  // namespace fernway::testing
