/*
 * Checks the component that moves the player's rig: its start-up, button queries, speed build-up,
 * gravity, developer modes and turning. Tests choose a mode and which hands are read, let start-up
 * finish, then set device or keyboard state and step a known number of frames. Because each frame
 * lasts a fixed time, the expected speeds and distances are worked out as sums over frames.
 * Several tests depend on start-up taking two frames when references are assigned automatically,
 * with movement beginning on the third. Device state persists between frames until a test changes
 * it.
 */
#include "locomotion/movement_core.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace fernway::testing {
namespace {

class MovementCoreTest : public RigFixture {
 protected:
  // Sets an analogue value that holds until the next call, so passing 0 is how a test lets go.
  void pressHandTrigger(Controller c, float value) { device.setAxis(c, Axis1D::PrimaryHandTrigger, value); }
  // Measures from the world's vertical axis, not from where the rig started, so it equals the
  // distance walked only if the rig set out from x = z = 0.
  float horizontalDistance() const {
    const Vec3 p = player.position();
    return std::sqrt(p.x * p.x + p.z * p.z);
  }
};

// ---- Start-up ----

TEST_F(MovementCoreTest, HeadsetKindChoosesTheControllersAndGoForcesBothHands) {
  struct Case {
    eHMD kind;
    eControllerType designerSet;
    eControllerType controls;
    Controller left;
    Controller right;
  };
  const std::vector<Case> cases = {
      {eHMD::Rift, eControllerType::Left, eControllerType::Left, Controller::LeftTouch, Controller::RightTouch},
      {eHMD::Rift, eControllerType::Right, eControllerType::Right, Controller::LeftTouch, Controller::RightTouch},
      {eHMD::Go, eControllerType::Left, eControllerType::Both, Controller::LeftPad, Controller::RightPad},
      {eHMD::Go, eControllerType::Right, eControllerType::Both, Controller::LeftPad, Controller::RightPad},
  };
  for (const Case& c : cases) {
    // Each row needs an untouched start-up, so the scene is emptied and a new rig built. From here
    // on the row works with `other`, not with the fixture's rig.
    engine.resetScene();
    PlayerRig other = buildPlayerRig(scene(), {.headset = c.kind});
    other.movement.ControlsOn = c.designerSet;
    other.movement.defaultLeft = Controller::Gamepad;  // overwritten whatever the designer set
    // The first frame is the wait and the second does the assignment, so one frame would be too
    // few.
    runFrames(2);
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.designerSet));
    EXPECT_EQ(other.movement.ControlsOn, c.controls);
    EXPECT_EQ(other.movement.defaultLeft, c.left);
    EXPECT_EQ(other.movement.defaultRight, c.right);
  }
}

// The trigger is held from the outset to expose any early movement. Frame 1 assigns nothing, frame
// 2 fills in the references and sets canMove, and frame 3 is the first to move the rig.
TEST_F(MovementCoreTest, StartUpWaitsOneFrameThenTakesHeadHandsAndFaderFromTheCameraRig) {
  core.MovementMode = eMovementMode::Flight;
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(1);
  EXPECT_FALSE(core.canMove);
  EXPECT_FALSE(core.leftController);
  EXPECT_FALSE(core.headRig);
  EXPECT_EQ(player.position(), start);
  runFrames(1);
  EXPECT_TRUE(core.canMove);
  EXPECT_EQ(core.leftController.get(), rig.cameraRig.leftHandAnchor.get());
  EXPECT_EQ(core.rightController.get(), rig.cameraRig.rightHandAnchor.get());
  EXPECT_EQ(core.headRig.get(), rig.cameraRig.centerEyeAnchor.get());
  EXPECT_EQ(core.myFade.get(), &rig.fader);  // the head's own fader, not a new one
  EXPECT_EQ(core.headRig->object().getComponents<VRFadeScript>().size(), 1u);
  EXPECT_EQ(player.position(), start);  // the frame that ends start-up moves nothing yet
  runFrames(1);
  EXPECT_GT(player.position().z, start.z);
}

// Built by hand without a fader on the head, unlike the fixture's rig. The component must add one
// to the centre eye's own object.
TEST_F(MovementCoreTest, AddsAFaderToAHeadThatHasNone) {
  engine.resetScene();
  SceneObject& bare = scene().createObject("Bare");
  CharacterController& body = bare.addComponent<CharacterController>();
  CameraRig& cameraRig = bare.addComponent<CameraRig>();
  VRMovementOculus& movement = bare.addComponent<VRMovementOculus>();
  movement.yourRig = body;
  runFrames(2);
  ASSERT_TRUE(movement.myFade);
  EXPECT_EQ(&movement.myFade->object(), &cameraRig.centerEyeAnchor->object());
  EXPECT_TRUE(movement.myFade->fading());  // an added fader fades the view in, as at scene start
}

TEST_F(MovementCoreTest, HeadIsForwardPointsBothHandsAtTheHead) {
  core.headIsForward = true;
  startUp();
  EXPECT_EQ(core.leftController.get(), rig.cameraRig.centerEyeAnchor.get());
  EXPECT_EQ(core.rightController.get(), rig.cameraRig.centerEyeAnchor.get());
}

TEST_F(MovementCoreTest, WithoutAutoAssignmentThereIsNoWaitAndTheDesignersReferencesStay) {
  core.AutoAssignTheRest = false;
  // The left slot is given the right hand's anchor on purpose: if automatic assignment still ran,
  // it would put the left anchor there and the check below would fail.
  core.leftController = rig.cameraRig.rightHandAnchor;
  runFrames(1);
  EXPECT_TRUE(core.canMove);
  EXPECT_EQ(core.leftController.get(), rig.cameraRig.rightHandAnchor.get());
  EXPECT_FALSE(core.myFade);
  // The warning names the two empty references and leaves out leftController, which was set.
  EXPECT_EQ(engine.log().count(LogLevel::Warning, "headRig, rightController not set"), 1u);
}

// Two faults with different outcomes. Without a character controller the component disables
// itself; without a CameraRig it logs an error but stays enabled and may move. Three frames are
// run each time to show that the error is not repeated.
TEST_F(MovementCoreTest, MissingReferencesAreReportedOnce) {
  ExpectLog notSet(engine, LogLevel::Error, "yourRig (the character controller) is not set");
  core.yourRig = nullptr;
  runFrames(3);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "yourRig (the character controller) is not set"), 1u);
  EXPECT_FALSE(core.enabled());

  engine.resetScene();
  ExpectLog noCameraRig(engine, LogLevel::Error, "has no CameraRig");
  SceneObject& noRig = scene().createObject("NoRig");
  VRMovementOculus& movement = noRig.addComponent<VRMovementOculus>();
  movement.yourRig = noRig.addComponent<CharacterController>();
  runFrames(3);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "has no CameraRig"), 1u);
  EXPECT_TRUE(movement.canMove);
  EXPECT_TRUE(movement.enabled());
}

// ---- Button queries ----

TEST_F(MovementCoreTest, ButtonQueriesAnswerForTheHandsThatAreRead) {
  startUp();
  Transform* left = core.leftController.get();
  Transform* right = core.rightController.get();
  struct Case {
    eControllerType controls;
    bool leftPressed;
    bool rightPressed;
    bool pressed;
    bool isLeft;
    bool isRight;
    Transform* selected;
  };
  const std::vector<Case> cases = {
      {eControllerType::Both, false, false, false, false, false, nullptr},
      {eControllerType::Both, true, false, true, true, false, left},
      {eControllerType::Both, false, true, true, false, true, right},
      {eControllerType::Both, true, true, true, true, true, right},
      {eControllerType::Right, false, false, false, false, false, right},
      {eControllerType::Right, true, false, false, false, false, right},
      {eControllerType::Right, true, true, true, false, true, right},
      {eControllerType::Left, true, false, true, true, false, left},
      {eControllerType::Left, false, true, false, false, false, left},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    core.ControlsOn = c.controls;
    // `happened` says whether this kind of query should answer in this frame; if not, the three
    // flags must be false. With both hands read the selected controller is then null, while a
    // one-handed setting reports its own hand even with nothing pressed.
    auto expect = [&](const InputData& d, bool happened) {
      EXPECT_EQ(d.pressed, c.pressed && happened);
      EXPECT_EQ(d.isLeft, c.isLeft && happened);
      EXPECT_EQ(d.isRight, c.isRight && happened);
      if (c.controls == eControllerType::Both) {
        EXPECT_EQ(d.selectedController.get(), happened ? c.selected : nullptr);
      } else {
        EXPECT_EQ(d.selectedController.get(), c.selected);
      }
    };
    device.setButton(Controller::LeftTouch, Button::One, c.leftPressed);
    device.setButton(Controller::RightTouch, Button::One, c.rightPressed);
    // Frame one is the press, so Down and Get answer. In the second the button is merely held and
    // only Get does. After the release Up answers alone.
    runFrames(1);
    expect(core.InputReturnDown(Button::One), true);
    expect(core.InputReturnGet(Button::One), true);
    expect(core.InputReturnUp(Button::One), false);
    runFrames(1);
    expect(core.InputReturnDown(Button::One), false);
    expect(core.InputReturnGet(Button::One), true);
    device.releaseAll();
    runFrames(1);
    expect(core.InputReturnUp(Button::One), true);
    expect(core.InputReturnGet(Button::One), false);
  }
}

// ---- Accelerated movement ----

TEST_F(MovementCoreTest, APartialTriggerSettlesAtACrawl) {
  const float dt = 1.0f / 72.0f;
  core.MovementMode = eMovementMode::Flight;
  core.ControlsOn = eControllerType::Left;
  // Start-up is stepped by hand so that it uses this test's frame time too.
  runFrames(2, dt);
  pressHandTrigger(Controller::LeftTouch, 0.6f);
  runFrames(60, dt);
  const float acc = core.moveSpeed * core.basicAcceleration;
  EXPECT_NEAR(core.currentSpeed(), acc * dt * 0.36f / 0.4f, 1e-6f);
  EXPECT_NEAR(core.currentSpeed(), 0.05f, 1e-6f);
}

// A gain of 1/16 m/s per frame reaches 5 m/s in 80 frames, which is 1.25 s at 1/64 s each. After
// 79 frames the speed is 4.9375, still below the top.
TEST_F(MovementCoreTest, AFullTriggerReachesTopSpeedInOneAndAQuarterSeconds) {
  core.MovementMode = eMovementMode::Flight;
  core.ControlsOn = eControllerType::Right;
  startUp();
  pressHandTrigger(Controller::RightTouch, 1.0f);
  runFor(1.25 - kDt);
  EXPECT_LT(core.currentSpeed(), core.moveSpeed);
  runFrames(1);
  EXPECT_EQ(core.currentSpeed(), core.moveSpeed);
  // Each frame moved the speed of that frame: 1/16 m/s more every 1/64 s.
  EXPECT_NEAR(player.position().z, 80.0f * 81.0f / 2.0f / 16.0f / 64.0f, 1e-3f);
  runFrames(10);
  EXPECT_EQ(core.currentSpeed(), core.moveSpeed);
}

// With one hand read, letting go resets the speed to 0. With both, the rig stands still but keeps
// its 10/16, so the next press, here by the other hand, carries on at 11/16.
TEST_F(MovementCoreTest, ReleasingStopsOneHandedButBothHandsKeepTheSpeed) {
  core.MovementMode = eMovementMode::Flight;
  core.ControlsOn = eControllerType::Left;
  startUp();
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(10);
  pressHandTrigger(Controller::LeftTouch, 0.0f);
  runFrames(1);
  EXPECT_EQ(core.currentSpeed(), 0.0f);

  core.ControlsOn = eControllerType::Both;
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(10);
  pressHandTrigger(Controller::LeftTouch, 0.0f);
  runFrames(1);
  // Read after the frame that saw the release, so the five frames that follow must add no movement
  // at all.
  const Vec3 stopped = player.position();
  runFrames(5);
  EXPECT_EQ(core.currentSpeed(), 10.0f / 16.0f);
  EXPECT_EQ(player.position(), stopped);
  pressHandTrigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  EXPECT_EQ(core.currentSpeed(), 11.0f / 16.0f);
}

// Sixteen forward frames give 16/16 = 1 m/s. The frame that reverses takes off one step and flips
// the sign, giving -0.9375, so the rig does not first brake through zero.
TEST_F(MovementCoreTest, ReversingFlipsTheDirectionAtOnceAndAMissingBackwardButtonNeverReverses) {
  core.MovementMode = eMovementMode::Flight;
  core.ControlsOn = eControllerType::Left;
  startUp();
  device.setAxis(Controller::LeftTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  runFrames(5);
  EXPECT_EQ(player.position(), start);  // BackwardButton is none: the index trigger does nothing

  core.BackwardButton = Button::PrimaryIndexTrigger;
  // The index trigger has just become the backward button and is still held from the first part,
  // so it is let go before driving forward.
  device.setAxis(Controller::LeftTouch, Axis1D::PrimaryIndexTrigger, 0.0f);
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(16);
  EXPECT_EQ(core.currentSpeed(), 1.0f);
  const float z = player.position().z;
  // Backward wins while both are held.
  device.setAxis(Controller::LeftTouch, Axis1D::PrimaryIndexTrigger, 1.0f);
  runFrames(1);
  EXPECT_EQ(core.currentSpeed(), -(1.0f - 1.0f / 16.0f));
  EXPECT_LT(player.position().z, z);
}

// Ground speed shrinks with the cosine of the pitch: 1 at level, 0.5 at 60 degrees, 0 when
// pointing straight down. The level distance is 1 + 2 + ... + 32 = 528 sixteenths over 64, about
// 0.516 m.
TEST_F(MovementCoreTest, WalkingLosesGroundSpeedWithTheHandsPitch) {
  core.ControlsOn = eControllerType::Left;
  startUp();
  struct Case {
    float pitch;
    float share;
  };
  const float level = 32.0f * 33.0f / 2.0f / 16.0f / 64.0f;  // 32 frames from rest
  for (const Case c : {Case{0.0f, 1.0f}, Case{60.0f, 0.5f}, Case{90.0f, 0.0f}}) {
    SCOPED_TRACE(c.pitch);
    device.setHandPose(Controller::LeftTouch, Vec3(0.0f, 1.0f, 0.0f), fromEuler(Vec3(c.pitch, 0.0f, 0.0f)));
    pressHandTrigger(Controller::LeftTouch, 1.0f);
    runFrames(32);
    EXPECT_NEAR(horizontalDistance(), level * c.share, 1e-3f);
    // One-handed, the release brings the speed back to 0, so the next case starts from rest. The
    // rig then returns to x = z = 0, where horizontalDistance measures from.
    pressHandTrigger(Controller::LeftTouch, 0.0f);
    runFrames(1);
    player.setPosition(Vec3(0.0f, player.position().y, 0.0f));
  }
}

// The speed cancels out of the ratio, leaving the slope of the hand: tan 30, about 0.577. Starting
// 5 m up keeps the ground out of the way.
TEST_F(MovementCoreTest, FlyingFollowsTheHandUpAndDown) {
  core.MovementMode = eMovementMode::Flight;
  core.ControlsOn = eControllerType::Left;
  player.setPosition(Vec3(0.0f, 5.0f, 0.0f));
  startUp();
  device.setHandPose(Controller::LeftTouch, Vec3(0.0f), fromEuler(Vec3(-30.0f, 0.0f, 0.0f)));
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(32);
  const Vec3 moved = player.position() - Vec3(0.0f, 5.0f, 0.0f);
  EXPECT_NEAR(moved.y / moved.z, std::tan(glm::radians(30.0f)), 1e-3f);
}

// ---- Gravity ----

TEST_F(MovementCoreTest, AGroundedRigStepsUpOneFrameAndFallsBackTheNext) {
  core.MovementMode = eMovementMode::NoneWithGravity;
  startUp();
  runFrames(1);
  ASSERT_TRUE(rig.body.isGrounded());
  const float rest = player.position().y;
  runFrames(1);
  EXPECT_NEAR(player.position().y - rest, 0.075f * kDt, 1e-6f);
  EXPECT_FALSE(rig.body.isGrounded());
  runFrames(1);
  EXPECT_NEAR(player.position().y, rest, 1e-6f);
  EXPECT_TRUE(rig.body.isGrounded());
}

// The drop per frame is constant, so ten frames give 10 times the first drop. A fall that gained
// speed at each step would give 1 + 2 + ... + 10 = 55 times.
TEST_F(MovementCoreTest, AFallDoesNotBuildUpSpeed) {
  core.MovementMode = eMovementMode::NoneWithGravity;
  player.setPosition(Vec3(0.0f, 10.0f, 0.0f));
  startUp();
  const float perFrame = core.PlayerGravity * core.moveSpeed * kDt * kDt;
  // Taken after start-up, so any drop during those frames is left out.
  const float top = player.position().y;
  runFrames(1);
  EXPECT_NEAR(top - player.position().y, perFrame, 1e-5f);
  runFrames(9);
  EXPECT_NEAR(top - player.position().y, 10.0f * perFrame, 1e-4f);
}

TEST_F(MovementCoreTest, FlightAndNoneHaveNoGravity) {
  for (eMovementMode mode : {eMovementMode::Flight, eMovementMode::None}) {
    core.MovementMode = mode;
    player.setPosition(Vec3(0.0f, 10.0f, 0.0f));
    runFrames(3);
    EXPECT_EQ(player.position().y, 10.0f);
  }
}

// ---- Developer modes and turning ----

TEST_F(MovementCoreTest, KeyboardModeMovesAlongTheHeadAndTurnsWithQAndE) {
  core.MovementMode = eMovementMode::Keyboard;
  startUp();
  rig.body.transform().setPosition(Vec3(0.0f, 5.0f, 0.0f));
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), fromEuler(Vec3(-45.0f, 0.0f, 0.0f)));
  engine.keyboard().setAxis("Vertical", 1.0f);
  runFrames(1);
  // Looking up and pushing forward climbs; gravity is off unless asked for.
  const float step = core.moveSpeed * kDt;
  // Looking up by 45 degrees splits the step evenly between z and y, each being the step times the
  // square root of one half.
  EXPECT_NEAR(player.position().z, step * std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(player.position().y, 5.0f + step * std::sqrt(0.5f), 1e-5f);

  core.gravityInDebug = true;
  // Forward input is stopped first, so gravity is all that can change the height in the turning
  // frame. The whole 45 degree turn and the start of the fade must show after that one frame.
  engine.keyboard().setAxis("Vertical", 0.0f);
  engine.keyboard().setHeld(Key::Q, true);
  runFrames(1);
  expectYaw(yaw(), -45.0f);
  EXPECT_TRUE(rig.fader.fading());
  EXPECT_LT(player.position().y, 5.0f + step * std::sqrt(0.5f));  // gravity with gravityInDebug
}

// There is no build-up in this mode: four frames at full speed give 4 * 5 / 64 = 0.3125 m, towards
// negative z.
TEST_F(MovementCoreTest, RemoteModeBacksOffWhileDownIsHeld) {
  core.MovementMode = eMovementMode::Remote;
  startUp();
  device.setConnected(Controller::Remote);
  device.setAxis(Controller::Remote, Axis2D::PrimaryTouchpad, Vec2(0.0f, -1.0f));
  runFrames(4);
  EXPECT_NEAR(player.position().z, -4.0f * core.moveSpeed * kDt, 1e-5f);
}

// The same override stays on for both halves: the trigger in Flight moves nothing, while the
// gamepad in Controller mode gets a full-speed step in its first frame.
TEST_F(MovementCoreTest, OverRideStopsOwnMovementButNotTheDeveloperModes) {
  core.MovementMode = eMovementMode::Flight;
  core.mainMovementOverRide = true;
  startUp();
  pressHandTrigger(Controller::LeftTouch, 1.0f);
  runFrames(5);
  EXPECT_EQ(player.position(), start);
  core.MovementMode = eMovementMode::Controller;
  device.setConnected(Controller::Gamepad);
  device.setAxis(Controller::Gamepad, Axis2D::PrimaryThumbstick, Vec2(1.0f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(player.position().x, core.moveSpeed * kDt, 1e-5f);
}

// The headset counts pose and tracking recentres separately, so this catches a call that asks for
// just one of them or repeats either.
TEST_F(MovementCoreTest, ReCenterAsksBothRecentres) {
  startUp();
  core.ReCenter();
  EXPECT_EQ(headset.poseRecenterCount(), 1);
  EXPECT_EQ(headset.trackingRecenterCount(), 1);
}

}  // namespace
}  // namespace fernway::testing
