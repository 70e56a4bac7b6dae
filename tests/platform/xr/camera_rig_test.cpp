/*
 * Poses a simulated headset and checks where a CameraRig's anchors end up, both in tracking space
 * and in the world. Most tests set a pose on the fixture's device, run a frame and read the
 * anchors. Recentring and re-enabling the rig are the exceptions: both have to move the anchors at
 * once, with no frame in between.
 */
#include "platform/xr/camera_rig.hpp"

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway {
namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records where the centre-eye anchor is when the frame updates run.
class EyeProbe : public Component {
  FERNWAY_COMPONENT(EyeProbe)
 public:
  // Has to be assigned before a frame runs, because onFrame goes straight through it.
  Ref<Transform> eye;
  Vec3 seen{0.0f};
  void onFrame() override { seen = eye->position(); }
};

class CameraRigTest : public testing::EngineFixture {
 protected:
  // Members initialise in declaration order, so the headset exists before device refers into it,
  // and root before rig is added to it.
  Headset& headset = engine.install<Headset>();
  SimulatedHeadset& device = headset.simulated();
  SceneObject& root = scene().createObject("Player");
  CameraRig& rig = root.addComponent<CameraRig>();
};

TEST_F(CameraRigTest, MakesItsAnchorsUnderTheTrackingSpace) {
  ASSERT_TRUE(rig.trackingSpace && rig.centerEyeAnchor && rig.leftHandAnchor && rig.rightHandAnchor);
  EXPECT_EQ(rig.trackingSpace->parent(), &root.transform());
  EXPECT_EQ(rig.centerEyeAnchor->object().path(), "Player/TrackingSpace/CenterEyeAnchor");
  EXPECT_EQ(rig.leftHandAnchor->parent(), rig.trackingSpace.get());
  EXPECT_EQ(rig.rightHandAnchor->object().name(), "RightHandAnchor");
}

TEST_F(CameraRigTest, ReusesAnchorsTheSceneAlreadyHas) {
  SceneObject& other = scene().createObject("Other");
  SceneObject& space = scene().createObject("TrackingSpace", &other.transform());
  SceneObject& eye = scene().createObject("CenterEyeAnchor", &space.transform());
  CameraRig& second = other.addComponent<CameraRig>();
  EXPECT_EQ(second.trackingSpace.get(), &space.transform());
  EXPECT_EQ(second.centerEyeAnchor.get(), &eye.transform());
  // The eye that was already there plus the two hand anchors the rig had to add. A duplicated eye
  // would make four.
  EXPECT_EQ(space.transform().children().size(), 3u);
}

TEST_F(CameraRigTest, AnchorsFollowTheDeviceBeforeTheFrameUpdates) {
  root.transform().setPositionAndRotation(Vec3(5.0f, 0.0f, 0.0f), angleAxis(90.0f, kUp));
  EyeProbe& probe = scene().createObject("Probe").addComponent<EyeProbe>();
  probe.eye = rig.centerEyeAnchor;
  // This frame leaves an older position in the probe. Were the anchors posed after onFrame, the
  // next check would still see that stale value.
  runFrames(1);
  device.setHeadPose(Vec3(0.0f, 1.6f, 1.0f), Quat(1, 0, 0, 0));
  device.setHandPose(Controller::LeftTouch, Vec3(-0.2f, 1.0f, 0.3f), angleAxis(30.0f, kUp));
  runFrames(1);
  // One metre ahead of the head in tracking space is +X in the world once the rig faces +X.
  expectNear(probe.seen, Vec3(6.0f, 1.6f, 0.0f));
  expectNear(rig.leftHandAnchor->localPosition(), Vec3(-0.2f, 1.0f, 0.3f));
  // World yaw is the rig's 90 degrees plus the hand's own 30.
  EXPECT_NEAR(rig.leftHandAnchor->eulerAngles().y, 120.0f, 1e-3f);
}

TEST_F(CameraRigTest, HandAnchorFollowsTheOneTouchpadControllerWhenNoTouchControllerIsThere) {
  device.setConnected(Controller::RightPad);
  device.setHandPose(Controller::RightPad, Vec3(0.3f, 1.1f, 0.2f), Quat(1, 0, 0, 0));
  runFrames(1);
  expectNear(rig.rightHandAnchor->localPosition(), Vec3(0.3f, 1.1f, 0.2f));
}

TEST_F(CameraRigTest, RecentringMakesTheHeadYawForwardAndIsCountedPerCall) {
  // Recentring takes the 90 degree yaw out of the position as well: (1, 1.6, 0) turned back about
  // up becomes (0, 1.6, 1). Height and distance from the origin stay as they were.
  device.setHeadPose(Vec3(1.0f, 1.6f, 0.0f), angleAxis(90.0f, kUp));
  runFrames(1);
  EXPECT_NEAR(rig.centerEyeAnchor->localEulerAngles().y, 90.0f, 1e-3f);

  headset.recenterTracking();
  // At once, not only from the next frame.
  EXPECT_NEAR(deltaAngle(rig.centerEyeAnchor->localEulerAngles().y, 0.0f), 0.0f, 1e-3f);
  expectNear(rig.centerEyeAnchor->localPosition(), Vec3(0.0f, 1.6f, 1.0f));
  EXPECT_EQ(headset.trackingRecenterCount(), 1);
  EXPECT_EQ(headset.poseRecenterCount(), 0);

  // The offset is absolute: recentring again on the same pose changes nothing.
  headset.recenterPose();
  runFrames(1);
  // deltaAngle is used because a yaw just under zero may read as nearly 360.
  EXPECT_NEAR(deltaAngle(rig.centerEyeAnchor->localEulerAngles().y, 0.0f), 0.0f, 1e-3f);
  EXPECT_EQ(headset.poseRecenterCount(), 1);
  EXPECT_NEAR(headset.recenterYaw(), 90.0f, 1e-3f);
}

TEST_F(CameraRigTest, ADisabledRigIsNotPosed) {
  rig.setEnabled(false);
  device.setHeadPose(Vec3(0.0f, 1.7f, 0.0f), Quat(1, 0, 0, 0));
  runFrames(1);
  expectNear(rig.centerEyeAnchor->localPosition(), Vec3(0.0f));
  // Enabling alone applies the pose that the disabled rig ignored; no frame runs before the check.
  rig.setEnabled(true);
  expectNear(rig.centerEyeAnchor->localPosition(), Vec3(0.0f, 1.7f, 0.0f));
}

}  // namespace
}  // namespace fernway
