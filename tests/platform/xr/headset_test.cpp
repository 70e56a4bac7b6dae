/*
 * Checks how the headset service turns polled device values into button, axis, pose and focus
 * answers. Tests change the device first and then run a frame, because the service takes in new
 * values during the frame and compares them with the previous ones to find presses and releases.
 * Most tests use the simulated device; one swaps in a device that can report non-finite values.
 * Render settings are checked to belong to the service and not to the scene.
 */
#include "platform/xr/headset.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "testing/engine_fixture.hpp"

namespace fernway {
namespace {

// One frame of a scripted input: the value applied before the frame and the answers expected after
// it. down and up mark changes of held, so they are not both true in one step.
struct Step {
  float value;
  bool held;
  bool down;
  bool up;
};

class HeadsetTest : public testing::EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  SimulatedHeadset& device = headset.simulated();

  // Runs one frame per step with its value applied and checks the button's three answers.
  template <class Apply>
  void expectSteps(Button button, Controller controller, const std::vector<Step>& steps, Apply apply) {
    // The button's state carries over from step to step, so the order of the steps is part of the
    // test. The same value can give different answers: 0.20 on the trigger is not held on the way
    // up but is held after a press.
    for (std::size_t i = 0; i < steps.size(); ++i) {
      apply(steps[i].value);
      runFrames(1);
      // All steps share the same three checks, so a failure needs the step index and value to be
      // traceable.
      SCOPED_TRACE(::testing::Message() << "step " << i << " value " << steps[i].value);
      EXPECT_EQ(headset.get(button, controller), steps[i].held);
      EXPECT_EQ(headset.getDown(button, controller), steps[i].down);
      EXPECT_EQ(headset.getUp(button, controller), steps[i].up);
    }
  }
};

TEST_F(HeadsetTest, TriggerCountsAsHeldFromItsThresholdAndLetsGoBelowTheRelease) {
  const std::vector<Step> steps = {
      {0.20f, false, false, false},  // below the press threshold
      {0.25f, true, true, false},    // reaches it: went down
      {0.20f, true, false, false},   // between release and press: still held
      {0.15f, true, false, false},   // at the release value: still held
      {0.14f, false, false, true},   // below it: went up
      {1.00f, true, true, false},
  };
  expectSteps(Button::PrimaryIndexTrigger, Controller::RightTouch, steps,
              [&](float v) { device.setAxis(Controller::RightTouch, Axis1D::PrimaryIndexTrigger, v); });
}

TEST_F(HeadsetTest, StickFlickHasHysteresis) {
  // The press value is 0.50 and the release lies between 0.34 and 0.36. Without that gap, a stick
  // resting near one threshold would flicker between down and up.
  const std::vector<Step> steps = {
      {0.49f, false, false, false}, {0.50f, true, true, false},   {0.36f, true, false, false},
      {0.34f, false, false, true},  {0.45f, false, false, false},  // back above the release but not the press value
      {0.90f, true, true, false},
  };
  expectSteps(Button::Right, Controller::LeftTouch, steps,
              [&](float v) { device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(v, 0.0f)); });
}

TEST_F(HeadsetTest, TouchpadFlicksLeftAndDown) {
  device.setConnected(Controller::LeftPad);
  // Only the x part is strong enough to count; -0.2 on y stays below the press value, so Down is
  // not held.
  device.setAxis(Controller::LeftPad, Axis2D::PrimaryTouchpad, Vec2(-0.8f, -0.2f));
  runFrames(1);
  EXPECT_TRUE(headset.getDown(Button::Left, Controller::LeftPad));
  EXPECT_FALSE(headset.get(Button::Down, Controller::LeftPad));
  EXPECT_FALSE(headset.get(Button::Right, Controller::LeftPad));
  // Moving from left to down in a single frame gives the release of one direction and the press of
  // the other together.
  device.setAxis(Controller::LeftPad, Axis2D::PrimaryTouchpad, Vec2(0.0f, -0.7f));
  runFrames(1);
  EXPECT_TRUE(headset.getUp(Button::Left, Controller::LeftPad));
  EXPECT_TRUE(headset.getDown(Button::Down, Controller::LeftPad));
}

TEST_F(HeadsetTest, DownAndUpLastOneFrameEach) {
  device.setButton(Controller::LeftTouch, Button::One, true);
  runFrames(1);
  EXPECT_TRUE(headset.getDown(Button::One, Controller::LeftTouch));
  EXPECT_FALSE(headset.getDown(Button::One, Controller::RightTouch));
  runFrames(1);
  EXPECT_FALSE(headset.getDown(Button::One, Controller::LeftTouch));
  EXPECT_TRUE(headset.get(Button::One, Controller::LeftTouch));
  device.setButton(Controller::LeftTouch, Button::One, false);
  runFrames(1);
  EXPECT_TRUE(headset.getUp(Button::One, Controller::LeftTouch));
  EXPECT_FALSE(headset.get(Button::One, Controller::LeftTouch));
  runFrames(1);
  EXPECT_FALSE(headset.getUp(Button::One, Controller::LeftTouch));
}

TEST_F(HeadsetTest, ActiveControllerAnswersForEitherTouchController) {
  device.setButton(Controller::RightTouch, Button::Two, true);
  runFrames(1);
  // With no controller named, the query goes to the active one, which here includes the right
  // Touch controller.
  EXPECT_TRUE(headset.getDown(Button::Two));
  EXPECT_TRUE(headset.getDown(Button::Two, Controller::Touch));
  EXPECT_FALSE(headset.getDown(Button::Two, Controller::Gamepad));
}

// A device that reports whatever the test puts in it, including values no real device should.
class RawDevice : public HeadsetDevice {
 public:
  DeviceState state;
  void poll(DeviceState& out) override { out = state; }
};

TEST_F(HeadsetTest, ValuesThatAreNotFiniteReadAsZeroOrKeepTheLastPose) {
  auto owned = std::make_unique<RawDevice>();
  // The reference is taken before ownership moves to the headset, since owned is null afterwards.
  // The test keeps editing the device through it.
  RawDevice& raw = *owned;
  headset.setDevice(std::move(owned));
  raw.state.connected = static_cast<std::uint32_t>(Controller::Touch);
  // A valid pose has to be seen first, so there is something to fall back on once the values turn
  // bad.
  raw.state.headPosition = Vec3(0.0f, 1.6f, 0.0f);
  runFrames(1);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  raw.state.controllers[0].axis1D[0] = nan;
  // If the infinity on y came through, the stick would pass its press value and Up would count as
  // held.
  raw.state.controllers[0].axis2D[0] = Vec2(nan, std::numeric_limits<float>::infinity());
  raw.state.headPosition = Vec3(nan);
  raw.state.headRotation = Quat(nan, 0.0f, 0.0f, 0.0f);
  runFrames(1);
  EXPECT_EQ(headset.axis(Axis1D::PrimaryIndexTrigger, Controller::LeftTouch), 0.0f);
  EXPECT_EQ(headset.axis(Axis2D::PrimaryThumbstick, Controller::LeftTouch), Vec2(0.0f));
  EXPECT_FALSE(headset.get(Button::PrimaryIndexTrigger, Controller::LeftTouch));
  EXPECT_FALSE(headset.get(Button::Up, Controller::LeftTouch));
  // Axes fall back to zero, but a head pose keeps its last good value: a jump to the origin would
  // be visible to the wearer.
  EXPECT_EQ(headset.state().headPosition, Vec3(0.0f, 1.6f, 0.0f));
  // Quat takes w first, so this is the identity rotation.
  EXPECT_EQ(headset.state().headRotation, Quat(1.0f, 0.0f, 0.0f, 0.0f));

  // The simulated device refuses them at the door too.
  SimulatedHeadset sim;
  sim.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, nan);
  // Index 1 is the right controller, and within axis1D it is the hand trigger.
  EXPECT_EQ(sim.state().controllers[1].axis1D[1], 0.0f);
}

TEST_F(HeadsetTest, RenderSettingsRefuseUnusableValuesAndOutlastTheScene) {
  EXPECT_TRUE(headset.setEyeTextureResolutionScale(1.25f));
  EXPECT_TRUE(headset.setMaxRenderScale(0.8f));
  // A refused value returns false and leaves the earlier one in place, which the checks after the
  // scene reset confirm with 0.8 and 1.25.
  EXPECT_FALSE(headset.setMaxRenderScale(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(headset.setEyeTextureResolutionScale(0.0f));
  headset.setFoveationLevel(FoveationLevel::Medium);
  headset.setTargetFrameRate(60);
  engine.resetScene("Another");
  runFrames(1);
  EXPECT_EQ(headset.eyeTextureResolutionScale(), 1.25f);
  EXPECT_EQ(headset.maxRenderScale(), 0.8f);
  EXPECT_EQ(headset.foveationLevel(), FoveationLevel::Medium);
  EXPECT_EQ(headset.targetFrameRate(), 60);
  // A level beyond the last one is clamped to High and not stored as given.
  headset.setFoveationLevel(static_cast<FoveationLevel>(9));
  EXPECT_EQ(headset.foveationLevel(), FoveationLevel::High);
}

class FocusListener {
 public:
  int lost = 0;
  int acquired = 0;
  void onLost() { ++lost; }
  void onAcquired() { ++acquired; }
};

TEST_F(HeadsetTest, InputFocusChangesAreAnnouncedOnce) {
  FocusListener listener;
  headset.inputFocusLost.subscribe(&listener, &FocusListener::onLost);
  headset.inputFocusAcquired.subscribe(&listener, &FocusListener::onAcquired);
  runFrames(2);
  // Having focus from the start is not a change, so nothing is announced. Neither count can go
  // negative, so a zero sum means both are zero.
  EXPECT_EQ(listener.lost + listener.acquired, 0);
  device.setInputFocus(false);
  // Several frames run after one change, to show that the notification comes once and not once per
  // frame.
  runFrames(3);
  EXPECT_EQ(listener.lost, 1);
  EXPECT_FALSE(headset.hasInputFocus());
  device.setInputFocus(true);
  runFrames(3);
  EXPECT_EQ(listener.acquired, 1);
  EXPECT_EQ(listener.lost, 1);
}

}  // namespace
}  // namespace fernway
