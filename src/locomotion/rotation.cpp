/*
 * Turns the player rig about its vertical axis from controller input. Each frame it may copy the
 * hand choice from the VRMovementOculus on its own object, then runs the handler of the current
 * RotationMode. Snap and smooth turns end in RotateByDegrees2, while pointing turns use
 * PointAndShootRotation; both hand the rig's transform to the tween system. The movement component
 * also supplies the controllers, the hand and head transforms, the rig and the fader, so nothing
 * here works until onStart has found it.
 */
#include "locomotion/rotation.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void VROculusRotate::describe(Describer<VROculusRotate>& d) {
  d.summary("Turns the player rig from the controllers, in steps or smoothly");
  d.field("canRotate", &VROculusRotate::canRotate)
      .doc("master switch")
      .field("RotateOnHand", &VROculusRotate::RotateOnHand)
      .doc("the hand or hands read by the QuickStick, TouchPadSwipe and SlowStick modes")
      .field("copyHandFromMain", &VROculusRotate::copyHandFromMain)
      .doc("each frame, take RotateOnHand from the ControlsOn of the VRMovementOculus on its object")
      .field("invertHand", &VROculusRotate::invertHand)
      .doc("when copying, take the other hand: Left gives Right, Right and Both give Left")
      .field("RotationMode", &VROculusRotate::RotationMode)
      .doc(
          "how it turns: ButtonPointAndShoot faces where a hand points, QuickStick and TouchPadSwipe snap on a stick "
          "flick, DoubleTapQuickStick on a second quick flick, SlowStick turns smoothly, ButtonRotateLR snaps on "
          "RotateButton (left hand left, right hand right), TouchPadClick snaps on a pad click, None")
      .field("RotateButton", &VROculusRotate::RotateButton)
      .doc("the button of ButtonPointAndShoot and ButtonRotateLR")
      .field("fadeRotate", &VROculusRotate::fadeRotate)
      .doc("flash the screen fade on each turn")
      .field("rotateDegrees", &VROculusRotate::rotateDegrees)
      .doc("degrees of one snap turn")
      .field("rotateTime", &VROculusRotate::rotateTime)
      .doc("seconds each turn takes; 0: at once")
      .field("slowRotateSpeed", &VROculusRotate::slowRotateSpeed)
      .doc("SlowStick: degrees turned per frame at full stick (not per second)")
      .field("doubleTapTime", &VROculusRotate::doubleTapTime)
      .doc("DoubleTapQuickStick: seconds within which a second flick turns")
      .method("RotateByDegrees", &VROculusRotate::RotateByDegrees)
      .method("RotateByDegrees2", &VROculusRotate::RotateByDegrees2);
}

Headset& VROculusRotate::headset() const { return engine().system<Headset>(); }

// The handlers use refSystem without testing it. Disabling the component when none is found is
// what keeps onFrame from dereferencing an empty reference.
void VROculusRotate::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  if (!refSystem) {
    engine().log().error(fmt::format(
        "VROculusRotate on '{}': there is no VRMovementOculus on its object; it turns itself off", object().path()));
    setEnabled(false);
  }
}

void VROculusRotate::onFrame() {
  VRMovementOculus& main = *refSystem;
  // Done before the canRotate test, so RotateOnHand stays up to date while turning is off. It also
  // means a value set by hand lasts only until the next frame while copying is on.
  if (copyHandFromMain) {
    RotateOnHand = !invertHand                                ? main.ControlsOn
                   : main.ControlsOn == eControllerType::Left ? eControllerType::Right
                                                              : eControllerType::Left;
  }
  if (!canRotate) return;
  // Tested one after the other, as a turn could change the mode.
  if (RotationMode == eRotationMode::ButtonPointAndShoot) PointShootPressed();
  if (RotationMode == eRotationMode::QuickStick) QuickStickRotate();
  if (RotationMode == eRotationMode::DoubleTapQuickStick) DoubleTapQuickStick();
  if (RotationMode == eRotationMode::SlowStick) SlowStickRotate();
  if (RotationMode == eRotationMode::ButtonRotateLR) ButtonRotateLR();
  if (RotationMode == eRotationMode::TouchPadClick) TouchPadMove();
  // A swipe is handled exactly like a stick flick, through the same left and right direction
  // buttons.
  if (RotationMode == eRotationMode::TouchPadSwipe) QuickStickRotate();
}

// ---- Turning ----

void VROculusRotate::startFade() {
  // The fade is optional: without a fader the turn goes ahead unfaded. Its length comes from the
  // movement component's fadeTime, not from rotateTime, so the two can end at different moments.
  if (VRFadeScript* fader = refSystem->myFade.get()) fader->startSequence(fader->FadeIn(refSystem->fadeTime));
}

void VROculusRotate::RotateByDegrees(float degrees) { RotateByDegrees2(degrees); }

// The common end of the snap and smooth turns; positive degrees are added to the rig's current
// yaw. It recentres the tracking first, on each call.
void VROculusRotate::RotateByDegrees2(float degrees) {
  VRMovementOculus& main = *refSystem;
  headset().recenterTracking();
  if (fadeRotate) startFade();
  Transform& rig = main.yourRig->transform();
  // The target is worked out from the yaw at this moment. If an earlier 45 degree turn from 0 has
  // only reached 20, another one aims at 65 and not at 90.
  const Vec3 angles = rig.eulerAngles();
  engine().system<Tweens>().rotate(rig, Vec3(angles.x, angles.y + degrees, angles.z), rotateTime, true);
}

// Faces the rig towards a spot in front of the hand instead of turning it by a fixed amount. The
// hand and headRig must both be set, since neither is tested.
void VROculusRotate::PointAndShootRotation(const Ref<Transform>& hand) {
  VRMovementOculus& main = *refSystem;
  // Unlike the snap turns this one does not recentre.
  if (fadeRotate) startFade();
  const Transform& pointer = *hand;
  // The spot lies one unit ahead of the hand and is seen from the head, so the hand's sideways
  // offset counts too. With the head at (0, 1.6, 0) and the hand at (0.3, 1.2, 0.4) pointing along
  // z, the direction is (0.3, -0.4, 1.4), a yaw of about 12 degrees.
  Vec3 direction = (pointer.position() + pointer.forward()) - main.headRig->position();
  // Only the heading matters; levelling the direction keeps the hand's pitch and height out of the
  // yaw.
  direction.y = 0.0f;
  const float targetYaw = toEuler(lookRotation(direction)).y;
  const float ownYaw = main.transform().localEulerAngles().y;
  engine().system<Tweens>().rotate(main.yourRig->transform(), Vec3(0.0f, targetYaw - ownYaw, 0.0f), rotateTime, true);
}

// ---- The modes ----

void VROculusRotate::PointShootPressed() {
  VRMovementOculus& main = *refSystem;
  // This query follows the movement component's ControlsOn, so RotateOnHand has no effect in this
  // mode. If both hands press in the same frame, both turns are started, the right one first.
  const InputData input = main.InputReturnDown(RotateButton);
  if (input.isRight) PointAndShootRotation(main.rightController);
  if (input.isLeft) PointAndShootRotation(main.leftController);
}

void VROculusRotate::QuickStickRotate() {
  const VRMovementOculus& main = *refSystem;
  switch (RotateOnHand) {
    case eControllerType::Both:
      // With both hands chosen each stick is resolved separately, so two flicks in the same frame
      // start two turns.
      QuickStickResolve(main.defaultLeft);
      QuickStickResolve(main.defaultRight);
      break;
    case eControllerType::Right: QuickStickResolve(main.defaultRight); break;
    case eControllerType::Left: QuickStickResolve(main.defaultLeft); break;
  }
}

void VROculusRotate::QuickStickResolve(Controller controller) {
  const Headset& h = headset();
  // getDown answers in the frame the flick begins, so holding the stick over gives one turn and it
  // has to come back before the next.
  if (h.getDown(Button::Left, controller)) RotateByDegrees2(-rotateDegrees);
  if (h.getDown(Button::Right, controller)) RotateByDegrees2(rotateDegrees);
}

void VROculusRotate::DoubleTapQuickStick() {
  const VRMovementOculus& main = *refSystem;
  // The hands come from ControlsOn here, not from RotateOnHand, so copyHandFromMain and invertHand
  // do not affect this mode.
  switch (main.ControlsOn) {
    case eControllerType::Both:
      DoubleTapResolve(main.defaultLeft);
      DoubleTapResolve(main.defaultRight);
      break;
    case eControllerType::Right: DoubleTapResolve(main.defaultRight); break;
    case eControllerType::Left: DoubleTapResolve(main.defaultLeft); break;
  }
}

// Left and right flicks keep separate times, so a left flick followed by a right one is not a
// double tap. The times are shared by the two controllers, however, so matching flicks on
// different hands do count as a pair. The two flags are cleared on each call and carry nothing
// from one call to the next.
void VROculusRotate::DoubleTapResolve(Controller controller) {
  const Headset& h = headset();
  const double now = engine().time().time;
  doubleTapLeft = false;
  doubleTapRight = false;
  if (h.getDown(Button::Left, controller)) {
    if (now < dTapTimeLeft + doubleTapTime) doubleTapLeft = true;
    // The time is stored after a turn as well, so a third quick flick turns again. With
    // doubleTapTime at 0.3, flicks at 1.0, 1.2 and 1.4 s turn at 1.2 and at 1.4.
    dTapTimeLeft = now;
  }
  if (doubleTapLeft) RotateByDegrees2(-rotateDegrees);
  if (h.getDown(Button::Right, controller)) {
    if (now < dTapTimeRight + doubleTapTime) doubleTapRight = true;
    dTapTimeRight = now;
  }
  if (doubleTapRight) RotateByDegrees2(rotateDegrees);
}

// Past the dead zone each frame is a complete RotateByDegrees2 call, with its recentring and, if
// fadeRotate is set, its fade. A stick at 0.5 with slowRotateSpeed 2 turns 1 degree per frame.
void VROculusRotate::SlowStickRotate() {
  const VRMovementOculus& main = *refSystem;
  const Headset& h = headset();
  auto stickX = [&](Controller c) { return h.axis(Axis2D::PrimaryThumbstick, c).x; };
  float x = 0.0f;
  switch (RotateOnHand) {
    case eControllerType::Both:
      // The sticks are added so that either one can turn the rig. Opposite pushes cancel out, and
      // the clamp keeps two full pushes from turning twice as fast.
      x = std::clamp(stickX(main.defaultLeft) + stickX(main.defaultRight), -1.0f, 1.0f);
      break;
    case eControllerType::Right: x = stickX(main.defaultRight); break;
    case eControllerType::Left: x = stickX(main.defaultLeft); break;
  }
  // Per frame, not per second.
  if (std::abs(x) > 0.1f) RotateByDegrees2(x * slowRotateSpeed);
}

// The hand itself gives the direction, so both controllers are read whatever RotateOnHand or
// ControlsOn says.
void VROculusRotate::ButtonRotateLR() {
  const VRMovementOculus& main = *refSystem;
  const Headset& h = headset();
  if (h.getDown(RotateButton, main.defaultLeft)) RotateByDegrees2(-rotateDegrees);
  if (h.getDown(RotateButton, main.defaultRight)) RotateByDegrees2(rotateDegrees);
}

void VROculusRotate::TouchPadMove() {
  const VRMovementOculus& main = *refSystem;
  const Headset& h = headset();
  // A click on the left controller's right half turns left, on its left half right. On the
  // right controller a click turns towards the side clicked, as the stick does.
  auto click = [&](Controller c, float rightHalfTurn) {
    if (!h.getDown(Button::PrimaryTouchpad, c)) return;
    // The finger's position is read in the same frame as the click. The middle strip between -0.2
    // and 0.2 does nothing, so a click near the centre does not turn the rig by accident.
    const float x = h.axis(Axis2D::PrimaryTouchpad, c).x;
    if (x >= 0.2f) {
      RotateByDegrees2(rightHalfTurn * rotateDegrees);
    } else if (x <= -0.2f) {
      RotateByDegrees2(-rightHalfTurn * rotateDegrees);
    }
  };
  // The factor reverses the left pad: with rotateDegrees 45, a click at x = 0.5 gives -45 here and
  // 45 on the right controller.
  click(main.defaultLeft, -1.0f);
  click(main.defaultRight, 1.0f);
}

}  // namespace fernway
