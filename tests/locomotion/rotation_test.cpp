/*
 * Checks how the rotation component turns the rig for each mode, hand setting and timing. A test
 * sets public fields on the component or the movement core, feeds the simulated headset, runs
 * frames, and reads the yaw of the rig's root. Input is seen only when a frame runs, so a press
 * has to be released for a frame before it can count again. The component and the core share the
 * choice of hand, and the recentre and fade tests follow the side effects of a turn on the headset
 * and the fader.
 */
#include "locomotion/rotation.hpp"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace fernway::testing {
namespace {

class RotationTest : public RigFixture {
 protected:
  // The pad position and the button are both set before the frame runs, so the click is read
  // together with its place on the pad. The second frame sees the release. Only the clicking
  // controller stays connected afterwards, so a later case has to reconnect the pair.
  void click(Controller c, float x) {
    device.setConnected(c);
    device.setAxis(c, Axis2D::PrimaryTouchpad, Vec2(x, 0.0f));
    device.setButton(c, Button::PrimaryTouchpad, true);
    runFrames(1);
    device.setButton(c, Button::PrimaryTouchpad, false);
    device.setAxis(c, Axis2D::PrimaryTouchpad, Vec2(0.0f));
    runFrames(1);
  }
  void press(Controller c, Button b) {
    device.setButton(c, b, true);
    runFrames(1);
    device.setButton(c, b, false);
    runFrames(1);
  }
  // Leaves the stick pushed, unlike flick(). The slow mode turns on each frame the stick is held,
  // so a release frame is not needed to finish the turn.
  void stick(Controller c, float x) {
    device.setAxis(c, Axis2D::PrimaryThumbstick, Vec2(x, 0.0f));
    runFrames(1);
  }
};

TEST_F(RotationTest, EachModeTurnsByItsOwnInput) {
  struct Case {
    const char* name;
    eRotationMode mode;
    std::function<void()> act;
    float turn;
  };
  // The turn is in degrees from a yaw of zero. The slow stick gives 0.7 degrees a frame at full
  // push, in proportion to the push: 0.11 gives 0.077, and 64 frames at -1 give -44.8. A push of
  // exactly 0.1 still lies in the dead zone. On the pads the left controller turns the opposite
  // way to the right one.
  const std::vector<Case> cases = {
      {"quick stick right", eRotationMode::QuickStick, [this] { flick(Controller::LeftTouch, 0.9f); }, 45.0f},
      {"quick stick left", eRotationMode::QuickStick, [this] { flick(Controller::LeftTouch, -0.9f); }, -45.0f},
      {"swipe as quick stick", eRotationMode::TouchPadSwipe, [this] { flick(Controller::LeftTouch, 0.9f); }, 45.0f},
      {"slow stick under the dead zone", eRotationMode::SlowStick, [this] { stick(Controller::LeftTouch, 0.1f); },
       0.0f},
      {"slow stick just past it", eRotationMode::SlowStick, [this] { stick(Controller::LeftTouch, 0.11f); }, 0.077f},
      {"slow stick for a second", eRotationMode::SlowStick,
       [this] {
         device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(-1.0f, 0.0f));
         runFrames(64);
       },
       -0.7f * 64.0f},
      {"button on the left controller", eRotationMode::ButtonRotateLR,
       [this] { press(Controller::LeftTouch, Button::One); }, -45.0f},
      {"button on the right controller", eRotationMode::ButtonRotateLR,
       [this] { press(Controller::RightTouch, Button::One); }, 45.0f},
      {"left pad, right half", eRotationMode::TouchPadClick, [this] { click(Controller::LeftTouch, 0.5f); }, -45.0f},
      {"left pad, left half", eRotationMode::TouchPadClick, [this] { click(Controller::LeftTouch, -0.2f); }, 45.0f},
      {"left pad, middle", eRotationMode::TouchPadClick, [this] { click(Controller::LeftTouch, 0.19f); }, 0.0f},
      {"right pad, right half", eRotationMode::TouchPadClick, [this] { click(Controller::RightTouch, 0.2f); }, 45.0f},
      {"right pad, left half", eRotationMode::TouchPadClick, [this] { click(Controller::RightTouch, -0.5f); }, -45.0f},
      {"none", eRotationMode::None, [this] { flick(Controller::LeftTouch, 0.9f); }, 0.0f},
  };
  startUp();
  rotate.RotateButton = Button::One;
  core.ControlsOn = eControllerType::Left;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rotate.RotationMode = c.mode;
    // The previous case may have left a stick pushed or a single controller connected. One frame
    // with everything released lets the component see the release, and the yaw is zeroed after
    // that frame so that nothing but the case's own act is measured.
    device.releaseAll();
    device.setConnected(Controller::Touch);
    runFrames(1);
    player.setRotation(Quat(1, 0, 0, 0));
    c.act();
    expectYaw(yaw(), c.turn);
  }
}

TEST_F(RotationTest, TheRigTurnsAboutItsOwnOriginAndKeepsItsPlace) {
  startUp();
  player.setPosition(Vec3(3.0f, 0.0f, -2.0f));
  flick(Controller::LeftTouch, 1.0f);
  expectYaw(yaw(), 45.0f);
  EXPECT_EQ(player.position().x, 3.0f);  // the height bobs with gravity on the ground
  EXPECT_EQ(player.position().z, -2.0f);
}

TEST_F(RotationTest, ATurnGlidesOverRotateTime) {
  startUp();
  rotate.rotateTime = 0.5f;
  // The stick stays pushed to the end of the test, so the final 45 degrees also shows that one
  // push makes one turn, however long it is held.
  device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(1.0f, 0.0f));
  runFrames(1);
  const float first = yaw();
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 45.0f);
  runFor(0.5);
  expectYaw(yaw(), 45.0f);
}

TEST_F(RotationTest, DoubleFlickTurnsOnlyInsideItsWindow) {
  startUp();
  rotate.RotationMode = eRotationMode::DoubleTapQuickStick;
  core.ControlsOn = eControllerType::Right;
  runFor(1.0);  // past the window that opens at time 0
  // A flick, a release and a second flick, with `gap` seconds between the two flicks.
  auto doubleFlick = [&](float gap) {
    player.setRotation(Quat(1, 0, 0, 0));
    device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.9f, 0.0f));
    // The second argument is the length of the frame. Two frames of half the gap put the second
    // push one gap after the first: 0.29 is 0.145 twice. The 0.30 case shows that the limit itself
    // is already too late.
    runFrames(1, gap / 2.0f);
    device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.0f));
    runFrames(1, gap / 2.0f);
    device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.9f, 0.0f));
    runFrames(1);
    device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.0f));
    runFrames(1);
    // Read before the idle second below, which closes the window so that the next call starts
    // afresh.
    const float turned = yaw();
    runFor(1.0);
    return turned;
  };
  expectYaw(doubleFlick(0.29f), 45.0f);
  expectYaw(doubleFlick(0.30f), 0.0f);
  // A single flick long after the last one does nothing; a third quick one turns again.
  player.setRotation(Quat(1, 0, 0, 0));
  flick(Controller::RightTouch, 0.9f);
  expectYaw(yaw(), 0.0f);
  flick(Controller::RightTouch, 0.9f);
  flick(Controller::RightTouch, 0.9f);
  // The first flick gives 0, the second 45 and the third 90, because each is timed against the
  // flick just before it and not used up in pairs.
  expectYaw(yaw(), 90.0f);
}

TEST_F(RotationTest, AFlickSoonAfterStartUpAlreadyCountsAsADoubleFlick) {
  // Only the start-up frames have run, so the clock is still inside the window counted from time 0
  // and one flick is enough.
  startUp();
  rotate.RotationMode = eRotationMode::DoubleTapQuickStick;
  flick(Controller::LeftTouch, -0.9f);
  expectYaw(yaw(), -45.0f);
}

TEST_F(RotationTest, QuickStickReadsTheHandCopiedFromTheMovementCore) {
  struct Case {
    eControllerType controls;
    bool invert;
    bool readsLeft;
    bool readsRight;
  };
  // Inverting swaps Left and Right, and turns Both into neither hand. The trace number below is
  // the hand's value times ten plus the flag, so Both inverted shows as 21.
  const std::vector<Case> cases = {
      {eControllerType::Right, false, false, true}, {eControllerType::Right, true, true, false},
      {eControllerType::Left, true, false, true},   {eControllerType::Both, false, true, true},
      {eControllerType::Both, true, true, false},
  };
  startUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.controls) * 10 + c.invert);
    core.ControlsOn = c.controls;
    rotate.invertHand = c.invert;
    player.setRotation(Quat(1, 0, 0, 0));
    flick(Controller::LeftTouch, 0.9f);
    expectYaw(yaw(), c.readsLeft ? 45.0f : 0.0f);
    player.setRotation(Quat(1, 0, 0, 0));
    flick(Controller::RightTouch, 0.9f);
    expectYaw(yaw(), c.readsRight ? 45.0f : 0.0f);
  }
}

TEST_F(RotationTest, HandCopyingHappensEvenWhileTurningIsOffAndCanBeSwitchedOff) {
  startUp();
  rotate.canRotate = false;
  core.ControlsOn = eControllerType::Right;
  runFrames(1);
  EXPECT_EQ(rotate.RotateOnHand, eControllerType::Right);
  flick(Controller::RightTouch, 0.9f);
  expectYaw(yaw(), 0.0f);

  rotate.canRotate = true;
  rotate.copyHandFromMain = false;
  // The core still says Right. With copying off, the hand set here has to survive the coming
  // frames, so the right stick is ignored and the left one turns.
  rotate.RotateOnHand = eControllerType::Left;
  flick(Controller::RightTouch, 0.9f);
  expectYaw(yaw(), 0.0f);
  flick(Controller::LeftTouch, 0.9f);
  expectYaw(yaw(), 45.0f);
}

TEST_F(RotationTest, DoubleFlickFollowsControlsOnNotTheRotationHand) {
  startUp();
  rotate.RotationMode = eRotationMode::DoubleTapQuickStick;
  core.ControlsOn = eControllerType::Right;
  rotate.invertHand = true;  // RotateOnHand becomes Left, which the double flick ignores
  flick(Controller::LeftTouch, 0.9f);
  expectYaw(yaw(), 0.0f);
  flick(Controller::RightTouch, 0.9f);
  expectYaw(yaw(), 45.0f);
}

TEST_F(RotationTest, EveryTurnButPointAndShootRecentresTheTrackingFirst) {
  startUp();
  flick(Controller::LeftTouch, 0.9f);
  flick(Controller::LeftTouch, -0.9f);
  EXPECT_EQ(headset.trackingRecenterCount(), 2);
  // The slow stick recentres on each turning frame, so two frames raise the count from 2 to 4. The
  // pointing turn then leaves it at 4.
  rotate.RotationMode = eRotationMode::SlowStick;
  stick(Controller::LeftTouch, 0.5f);
  stick(Controller::LeftTouch, 0.5f);
  EXPECT_EQ(headset.trackingRecenterCount(), 4);
  rotate.RotationMode = eRotationMode::ButtonPointAndShoot;
  rotate.RotateButton = Button::One;
  press(Controller::LeftTouch, Button::One);
  EXPECT_EQ(headset.trackingRecenterCount(), 4);
  EXPECT_EQ(headset.poseRecenterCount(), 0);
}

TEST_F(RotationTest, SnapTurnsFlashTheFaderOnlyWhenAsked) {
  startUp();
  ASSERT_FALSE(rig.fader.fading());
  flick(Controller::LeftTouch, 0.9f);
  EXPECT_FALSE(rig.fader.fading());

  rotate.fadeRotate = true;
  device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(0.9f, 0.0f));
  runFrames(1);
  EXPECT_TRUE(rig.fader.fading());
  // Counted while the fade is running, so the lower count afterwards shows that its sequence ended
  // and did not linger.
  const std::size_t running = engine.runningSequences();
  runFor(core.fadeTime);
  EXPECT_FALSE(rig.fader.fading());
  EXPECT_LT(engine.runningSequences(), running);
}

TEST_F(RotationTest, SlowStickStartsAFadeOnEveryTurningFrame) {
  startUp();
  rotate.RotationMode = eRotationMode::SlowStick;
  rotate.fadeRotate = true;
  const std::size_t before = engine.runningSequences();
  device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(0.5f, 0.0f));
  runFrames(3);
  EXPECT_EQ(engine.runningSequences(), before + 3);
}

TEST_F(RotationTest, PointAndShootFacesWhereTheHandPointsRightHandFirst) {
  startUp();
  rotate.RotationMode = eRotationMode::ButtonPointAndShoot;
  rotate.RotateButton = Button::PrimaryIndexTrigger;
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1, 0, 0, 0));
  device.setHandPose(Controller::RightTouch, Vec3(0.0f, 1.6f, 0.0f), angleAxis(90.0f, kUp));
  device.setHandPose(Controller::LeftTouch, Vec3(0.0f, 1.6f, 0.0f), angleAxis(-30.0f, kUp));
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  runFrames(1);
  expectYaw(yaw(), 90.0f);
  device.releaseAll();
  runFrames(1);

  // Both hands in one frame: the right hand's turn is started first, so the left one's lands last.
  player.setRotation(Quat(1, 0, 0, 0));
  runFrames(1);
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  device.setAxis(Controller::LeftTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  runFrames(1);
  expectYaw(yaw(), -30.0f);
}

TEST_F(RotationTest, WithoutAMovementCoreItReportsAndTurnsItselfOff) {
  ExpectLog expect(engine, LogLevel::Error, "there is no VRMovementOculus on its object");
  SceneObject& lone = scene().createObject("Lone");
  VROculusRotate& lonely = lone.addComponent<VROculusRotate>();
  runFrames(2);
  EXPECT_FALSE(lonely.enabled());
  // Two frames have run but the message appears once, since the component is disabled after
  // reporting.
  EXPECT_EQ(engine.log().count(LogLevel::Error, "there is no VRMovementOculus on its object"), 1u);
}

}  // namespace
}  // namespace fernway::testing
