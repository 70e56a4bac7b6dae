/*
 * Checks how a hand model follows the touch controller: finger curl, pointing and thumbs-up
 * gestures, the pose taken from a held object, and hiding when input focus is lost. The fixture
 * hangs the model under the right hand and wires the animator to its controller, default pose and
 * grab system. Tests then change the simulated device, run frames and read layer weights,
 * parameters or joint angles. Gestures blend over time, so the number of frames run decides the
 * expected weight.
 */
#include <gtest/gtest.h>

#include "hands_fixture.hpp"

namespace fernway::testing {
namespace {

// The right hand with a jointed model, its default pose and its animator.
class HandAnimationTest : public HandsFixture {
 protected:
  // The members depend on their order: the components are added to `model`, and `controller`
  // refers to the animator owned by `hand`.
  SceneObject& model = scene().createObject("Model", &right.transform());
  HandModel& hand = model.addComponent<HandModel>();
  VRGrabHandPose& defaultPose = model.addComponent<VRGrabHandPose>();
  VRHandAnimator& animator = model.addComponent<VRHandAnimator>();
  Animator& controller = hand.animator();

  HandAnimationTest() {
    defaultPose.m_allowPointing = true;
    defaultPose.m_allowThumbsUp = true;
    animator.m_controller = Controller::RightTouch;
    animator.m_animator = controller;
    animator.m_defaultGrabPose = defaultPose;
    animator.m_grabber = right;
    // Fingers resting on the trigger and the thumb buttons: no gesture.
    device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryIndexTrigger, true);
    device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryThumbButtons, true);
    runFrames(1);
  }
  float point() const { return controller.layerWeight(controller.layerIndex("Point Layer")); }
  float thumb() const { return controller.layerWeight(controller.layerIndex("Thumb Layer")); }
  int pose() const { return controller.getInteger(controller.parameterId("Pose")); }
  // The index finger's first joint's curl, degrees.
  float indexCurl() const { return deltaAngle(0.0f, hand.joints()[1][0]->localEulerAngles().x); }
};

TEST_F(HandAnimationTest, TheModelHasAPalmAndFiveFingersOfThreeJointsWithTheAnimationContract) {
  for (const auto& finger : hand.joints()) {
    for (Transform* joint : finger) ASSERT_NE(joint, nullptr);
  }
  // One palm and five fingers of three joints: 1 + 5 * 3 = 16 pieces.
  EXPECT_EQ(model.getComponentsInChildren<MeshRenderer>().size(), 16u);
  for (const char* p : {"Flex", "Pinch", "Pose"}) EXPECT_GE(controller.parameterId(p), 0) << p;
  for (const char* l : {"Point Layer", "Thumb Layer"}) EXPECT_GE(controller.layerIndex(l), 0) << l;
}

TEST_F(HandAnimationTest, LiftingTheIndexFingerPointsFullyWithinAtMostAFewHundredthsOfASecond) {
  EXPECT_EQ(point(), 0.0f);
  device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryIndexTrigger, false);
  runFrames(3);  // 3/64 s: 20 per second gives 0.9375
  EXPECT_NEAR(point(), 0.9375f, 1e-4f);
  // A fourth step would give 4 / 64 * 20 = 1.25, so the blend is held at 1. The way back is held
  // at 0 in the same manner, which lets the test compare for equality.
  runFrames(1);  // 0.0625 s
  EXPECT_EQ(point(), 1.0f);
  // deltaAngle gives a signed angle, so a joint at 357 degrees reads as -3. The tolerance accepts
  // -6.5 to 0.5.
  EXPECT_NEAR(indexCurl(), -3.0f, 3.5f);  // straight
  device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryThumbButtons, false);
  runFrames(4);
  EXPECT_EQ(thumb(), 1.0f);
  device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryIndexTrigger, true);
  runFrames(4);
  EXPECT_EQ(point(), 0.0f);
}

TEST_F(HandAnimationTest, TriggersCurlTheFingersAndThePoseIsTheDefaultOneWithNothingHeld) {
  EXPECT_EQ(pose(), static_cast<int>(HandPoseId::Default));
  // The resting curl is measured first, so the test checks the change and not a fixed angle for
  // this finger.
  const float open = indexCurl();
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, 1.0f);
  runFrames(1);
  EXPECT_GT(indexCurl(), open + 45.0f);
  EXPECT_GT(deltaAngle(0.0f, hand.joints()[3][1]->localEulerAngles().x), 60.0f);  // the ring finger
}

TEST_F(HandAnimationTest, AHeldObjectsPoseReplacesTheDefaultAndMayForbidPointing) {
  VRGrabObject& stick = addBall("Stick", right.transform().position());
  auto& stickPose = stick.object().addComponent<VRGrabHandPose>();
  stickPose.m_poseId = HandPoseId::Generic;
  stickPose.m_allowPointing = false;
  stickPose.m_allowThumbsUp = true;
  settle();
  press(right);
  runFrames(1);
  ASSERT_EQ(right.grabObject.get(), &stick);
  device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryIndexTrigger, false);
  device.setNearTouch(Controller::RightTouch, NearTouch::PrimaryThumbButtons, false);
  // Twice the four frames a full blend needs, so a weight of 0 comes from the pose and not from a
  // blend still under way.
  runFrames(8);
  EXPECT_EQ(pose(), static_cast<int>(HandPoseId::Generic));
  EXPECT_EQ(point(), 0.0f);
  EXPECT_EQ(thumb(), 1.0f);
  EXPECT_EQ(animator.pointBlend(), 1.0f);  // the gesture is tracked, only not shown
}

TEST_F(HandAnimationTest, FocusLossHidesTheShownRenderersAndGainShowsOnlyThoseAgain) {
  std::vector<MeshRenderer*> pieces = model.getComponentsInChildren<MeshRenderer>();
  pieces[3]->setEnabled(false);  // hidden before: stays hidden
  device.setInputFocus(false);
  runFrames(1);
  for (MeshRenderer* r : pieces) EXPECT_FALSE(r->enabled());
  // From here on pieces[5] points to a destroyed renderer. The pointer stays in the list to keep
  // the indices, and the last loop must skip it before any access.
  engine.destroy(pieces[5]->object());  // gone meanwhile: skipped
  runFrames(1);
  device.setInputFocus(true);
  runFrames(1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i == 5) continue;
    EXPECT_EQ(pieces[i]->enabled(), i != 3) << i;
  }
}

// The model is inactive when focus goes, so nothing is hidden or remembered. The test then hides
// the palm itself: if focus gain had a list to restore, the palm would come back on.
TEST_F(HandAnimationTest, FocusLossOfAnInactiveHandHidesNothingAndArmsNoRestore) {
  model.setActive(false);
  device.setInputFocus(false);
  runFrames(1);
  model.setActive(true);
  auto* palm = model.getComponentInChildren<MeshRenderer>();
  ASSERT_NE(palm, nullptr);
  EXPECT_TRUE(palm->enabled());
  palm->setEnabled(false);
  device.setInputFocus(true);
  runFrames(1);
  EXPECT_FALSE(palm->enabled());
}

}  // namespace
}  // namespace fernway::testing
