/*
 * Moves the player rig's character controller each frame from the hand controllers, or from a
 * keyboard, gamepad or remote in the developer modes. StartUp must finish first: it settles which
 * controllers and transforms stand for the hands, then turns canMove on. From there onFrame
 * chooses the path by MovementMode: handValue turns buttons into a signed input, AdvancedMove
 * builds that into a speed kept in curSpeed between frames, and ApplyGravity adds the fall as a
 * move of its own. The moves use yourRig without testing it, so a missing one has to disable the
 * component at start.
 */
#include "locomotion/movement_core.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void VRMovementOculus::describe(Describer<VRMovementOculus>& d) {
  d.summary(
      "Moves the player rig from the controllers, flying or walking where a hand points; the other movement schemes "
      "build on it");
  d.field("oculusType", &VRMovementOculus::oculusType)
      .doc(
          "the headset kind: Rift reads two Touch controllers, Go one pad controller in either hand (and sets "
          "ControlsOn to Both)")
      .field("defaultLeft", &VRMovementOculus::defaultLeft)
      .doc("the controller read as the left hand; set at start from oculusType")
      .field("defaultRight", &VRMovementOculus::defaultRight)
      .doc("the controller read as the right hand; set at start from oculusType")
      .field("ControlsOn", &VRMovementOculus::ControlsOn)
      .doc("the hand or hands whose buttons drive it and the movement schemes on its object")
      .field("ForwardButton", &VRMovementOculus::ForwardButton)
      .doc(
          "held: moves forward, a trigger as fast as it is pressed; also the button of drag, rubber-band and thruster "
          "movement")
      .field("BackwardButton", &VRMovementOculus::BackwardButton)
      .doc("held: moves backward; wins over ForwardButton")
      .field("canMove", &VRMovementOculus::canMove)
      .doc("master switch of its own movement, also read by the other schemes; set on at the end of start")
      .field("MovementMode", &VRMovementOculus::MovementMode)
      .doc(
          "Flight along the hand, Grounded walking with gravity, None, NoneWithGravity, or the developer modes Remote, "
          "Controller and Keyboard")
      .field("gravityInDebug", &VRMovementOculus::gravityInDebug)
      .doc("in the developer modes: move level only and fall under gravity")
      .field("headIsForward", &VRMovementOculus::headIsForward)
      .doc("both hands are taken to be the head, so movement follows the gaze")
      .field("moveSpeed", &VRMovementOculus::moveSpeed)
      .doc("top speed, m/s; also scales the fall and the speeds of strafe, rubber-band and thruster movement")
      .field("PlayerGravity", &VRMovementOculus::PlayerGravity)
      .doc(
          "fall factor: an airborne rig falls at this times moveSpeed times the frame time, in m/s (about 3.5 m/s at "
          "72 frames per second)")
      .field("basicAcceleration", &VRMovementOculus::basicAcceleration)
      .doc("acceleration, in moveSpeeds per second: 0.8 takes 1.25 s to top speed")
      .field("fadeTime", &VRMovementOculus::fadeTime)
      .doc("seconds the screen fade takes to clear after a turn or teleport")
      .field("yourRig", &VRMovementOculus::yourRig)
      .doc("the rig's character controller; every move goes through it; required")
      .field("AutoAssignTheRest", &VRMovementOculus::AutoAssignTheRest)
      .doc("at start, take the head, the hands and the screen fade from the CameraRig on yourRig's object")
      .field("headRig", &VRMovementOculus::headRig)
      .doc("the head (centre eye)")
      .field("leftController", &VRMovementOculus::leftController)
      .doc("the left hand")
      .field("rightController", &VRMovementOculus::rightController)
      .doc("the right hand")
      .field("myFade", &VRMovementOculus::myFade)
      .doc("the screen fade on the head; one is added there when AutoAssignTheRest finds none")
      .field("mainMovementOverRide", &VRMovementOculus::mainMovementOverRide)
      .doc(
          "set by the drag, rubber-band, strafe and thruster schemes: its own movement stops but in the developer "
          "modes; not for the designer")
      .method("MoveInputSystem", &VRMovementOculus::MoveInputSystem)
      .method("ApplyGravity", &VRMovementOculus::ApplyGravity)
      .method("RotateByDegrees", &VRMovementOculus::RotateByDegrees)
      .method("DebugMovement", &VRMovementOculus::DebugMovement)
      .method("ReCenter", &VRMovementOculus::ReCenter);
}

Headset& VRMovementOculus::headset() const { return engine().system<Headset>(); }

// ---- Start-up ----

void VRMovementOculus::onStart() { startSequence(StartUp()); }

// Runs as a sequence because the camera rig's anchors are taken over a frame later. The order
// matters: controllers first, then the anchors, then the headIsForward replacement, and the check
// for gaps last, when nothing more will be filled in.
Sequence VRMovementOculus::StartUp() {
  if (oculusType == eHMD::Go) {
    defaultLeft = Controller::LeftPad;
    defaultRight = Controller::RightPad;
    // A choice of one hand set in the scene is overwritten here, so on Go both pads are asked
    // whatever ControlsOn was.
    ControlsOn = eControllerType::Both;
  } else {
    defaultLeft = Controller::LeftTouch;
    defaultRight = Controller::RightTouch;
  }
  if (AutoAssignTheRest) {
    // onFrame returns early while this is off, so no move uses hand or head references that are
    // about to be replaced.
    canMove = false;
    // One frame, so the camera rig has been posed by the headset once.
    co_await waitSeconds(engine().time().deltaTime);
    assignFromCameraRig();
  }
  // Has to come after assignFromCameraRig, which would otherwise put the real hand anchors back.
  // The button queries still read the real controllers; only the transforms that give the
  // direction change.
  if (headIsForward) {
    leftController = headRig;
    rightController = headRig;
  }
  // Set even if canMove was turned off beforehand, so code that wants the rig held still has to
  // clear it after this sequence has ended.
  canMove = true;
  reportMissingReferences();
}

// Replaces the head and hand references together, even those set by hand. If yourRig or its
// CameraRig is missing it returns before touching them, so earlier values stay in use.
void VRMovementOculus::assignFromCameraRig() {
  CharacterController* body = yourRig.get();
  if (!body) return;  // reported with the other missing references
  CameraRig* rig = body->object().getComponent<CameraRig>();
  if (!rig) {
    engine().log().error(
        fmt::format("VRMovementOculus on '{}': '{}' (yourRig) has no CameraRig to take the head, hands and fader from",
                    object().path(), body->object().path()));
    return;
  }
  leftController = rig->leftHandAnchor;
  rightController = rig->rightHandAnchor;
  headRig = rig->centerEyeAnchor;
  if (!headRig) return;
  SceneObject& head = headRig->object();
  // A fader already on the head is reused, so a rig built with one does not get a second.
  VRFadeScript* fader = head.getComponent<VRFadeScript>();
  myFade = fader ? fader : &head.addComponent<VRFadeScript>();
}

// Separates what is fatal from what is not. Without yourRig the component disables itself, because
// the movement code dereferences it directly; a missing head or hand only costs the movement that
// needs it, since those are tested before use.
void VRMovementOculus::reportMissingReferences() {
  if (!yourRig) {
    engine().log().error(fmt::format(
        "VRMovementOculus on '{}': yourRig (the character controller) is not set; it cannot move the player and "
        "turns itself off",
        object().path()));
    setEnabled(false);
    return;
  }
  std::string missing;
  // Joins the names with commas so that one warning covers them all, for example "headRig,
  // rightController".
  auto check = [&](const Ref<Transform>& ref, const char* name) {
    if (!ref) missing += missing.empty() ? name : fmt::format(", {}", name);
  };
  check(headRig, "headRig");
  check(leftController, "leftController");
  check(rightController, "rightController");
  if (!missing.empty()) {
    engine().log().warning(fmt::format("VRMovementOculus on '{}': {} not set; movement that needs them does nothing",
                                       object().path(), missing));
  }
}

// ---- Button queries ----

template <class Ask>
InputData VRMovementOculus::query(Ask ask) const {
  // Shared body of the three button queries: ask is called once for each hand that ControlsOn
  // selects, and a hand that is not selected stays false in the result.
  InputData data;
  switch (ControlsOn) {
    case eControllerType::Both: {
      data.isLeft = ask(defaultLeft);
      data.isRight = ask(defaultRight);
      data.pressed = data.isLeft || data.isRight;
      // When both hands answer in the same frame the right one is selected, though isLeft and
      // isRight are both true. When neither does, selectedController stays empty, so callers
      // should look at pressed first.
      if (data.isRight) {
        data.selectedController = rightController;
      } else if (data.isLeft) {
        data.selectedController = leftController;
      }
      break;
    }
    case eControllerType::Right:
      data.pressed = data.isRight = ask(defaultRight);
      // With a single hand the transform is filled in even when the button was not pressed, unlike
      // in the Both case.
      data.selectedController = rightController;
      break;
    case eControllerType::Left:
      data.pressed = data.isLeft = ask(defaultLeft);
      data.selectedController = leftController;
      break;
  }
  return data;
}

// The three queries differ only in the headset call they pass on. The lambda holds references to
// locals, which is fine because query calls it before returning and does not keep it.
InputData VRMovementOculus::InputReturnDown(Button button) const {
  const Headset& h = headset();
  return query([&](Controller c) { return h.getDown(button, c); });
}

InputData VRMovementOculus::InputReturnUp(Button button) const {
  const Headset& h = headset();
  return query([&](Controller c) { return h.getUp(button, c); });
}

InputData VRMovementOculus::InputReturnGet(Button button) const {
  const Headset& h = headset();
  return query([&](Controller c) { return h.get(button, c); });
}

float VRMovementOculus::GetAxisFromButton(Button button, Controller controller, bool isPositive) const {
  const Headset& h = headset();
  // A button without an analog axis counts as fully pressed, so it gives 1, or -1 when isPositive
  // is false. A trigger pressed to 0.6 gives 0.6 or -0.6.
  float value = 1.0f;
  switch (button) {
    case Button::PrimaryIndexTrigger: value = h.axis(Axis1D::PrimaryIndexTrigger, controller); break;
    case Button::PrimaryHandTrigger: value = h.axis(Axis1D::PrimaryHandTrigger, controller); break;
    case Button::SecondaryThumbstickUp:
    case Button::Down: value = h.axis(Axis2D::PrimaryThumbstick, controller).x; break;
    default: break;
  }
  return isPositive ? value : -value;
}

// ---- Own movement ----

float VRMovementOculus::handValue(Controller controller) const {
  const Headset& h = headset();
  // Zero means no input on this hand. The backward test comes second and overwrites the forward
  // value instead of adding to it, so holding both does not cancel out.
  float value = 0.0f;
  if (h.get(ForwardButton, controller)) value = GetAxisFromButton(ForwardButton, controller, true);
  if (h.get(BackwardButton, controller)) value = GetAxisFromButton(BackwardButton, controller, false);
  return value;
}

// Turns the held buttons of the selected hands into calls of AdvancedMove. With a single hand the
// call is made even for a zero input, which is what resets curSpeed when the button is let go.
void VRMovementOculus::MoveInputSystem() {
  switch (ControlsOn) {
    case eControllerType::Left: AdvancedMove(leftController, handValue(defaultLeft)); break;
    case eControllerType::Right: AdvancedMove(rightController, handValue(defaultRight)); break;
    case eControllerType::Both: {
      // An idle hand is skipped here because both hands share curSpeed: a call with zero input
      // would clear the speed the other hand is building up. With both hands held, each one makes
      // its own move along its own direction.
      if (const float left = handValue(defaultLeft); left != 0.0f) AdvancedMove(leftController, left);
      if (const float right = handValue(defaultRight); right != 0.0f) AdvancedMove(rightController, right);
      break;
    }
  }
}

// Builds up speed over successive frames and moves the rig once along the hand's forward axis. The
// sign of the input decides between forward and backward, while the hand's direction itself is not
// reversed.
void VRMovementOculus::AdvancedMove(const Ref<Transform>& hand, float speed) {
  Transform* handTransform = hand.get();
  if (!handTransform) return;  // reported at start-up
  const float dt = engine().time().deltaTime;
  // With the defaults this is 5 * 0.8 = 4 m/s², so a full press adds about 0.056 m/s per frame at
  // 72 frames per second. It is worked out on each call, so changes to moveSpeed take effect at
  // once.
  acc = moveSpeed * basicAcceleration;
  // No input drops the speed straight to zero; there is no gliding to a stop.
  curSpeed = speed != 0.0f ? curSpeed + acc * speed * dt : 0.0f;
  // Limits both directions before the sign is applied again below. Going from full forward to full
  // backward input at 3 m/s gives about 2.94 after this frame's step, then -2.94, so the rig
  // reverses without slowing to zero first.
  curSpeed = std::clamp(curSpeed, -moveSpeed, moveSpeed);
  // The direction follows the sign of the input; a partial input scales the speed down again.
  curSpeed = std::abs(curSpeed) * speed;
  Vec3 direction = handTransform->forward();
  // Walking drops the vertical part without renormalising: pointing down slows the walk.
  if (MovementMode == eMovementMode::Grounded) direction.y = 0.0f;
  // Speed times frame time gives metres for this frame. A negative curSpeed is what moves the rig
  // backward.
  yourRig->move(direction * curSpeed * dt);
}

// Lists the modes in which ApplyGravity may act. The developer modes are included because
// DebugMovement calls it when gravityInDebug is set; Flight and None fall to the default and stay
// weightless.
bool VRMovementOculus::usesGravity() const {
  switch (MovementMode) {
    case eMovementMode::Grounded:
    case eMovementMode::NoneWithGravity:
    case eMovementMode::Remote:
    case eMovementMode::Controller:
    case eMovementMode::Keyboard: return true;
    default: return false;
  }
}

// Makes one vertical move per call and does nothing in a weightless mode, so callers need not
// check the mode themselves.
void VRMovementOculus::ApplyGravity() {
  if (!usesGravity()) return;
  const float dt = engine().time().deltaTime;
  CharacterController& body = *yourRig;
  // A grounded rig steps up a little so that its grounded flag clears and it falls back next frame.
  if (body.isGrounded()) {
    // At 72 frames per second this lifts the rig by about a millimetre.
    body.move(Vec3(0.0f, 0.075f * dt, 0.0f));
  } else {
    // One frame time belongs to the fall speed and the other turns that speed into a distance.
    // With the defaults at 72 frames per second the step is 50 * 5 / 72 / 72, about 0.048 m. The
    // speed is not accumulated, so a long fall is no faster than a short one.
    body.move(Vec3(0.0f, -PlayerGravity * moveSpeed * dt * dt, 0.0f));
  }
}

// Gives the fall as a velocity in m/s, negative for down, with one frame time fewer than the step
// in ApplyGravity. A caller has to multiply it by the frame time to get a distance.
float VRMovementOculus::GetGravity() const { return -(PlayerGravity * engine().time().deltaTime * moveSpeed); }

float VRMovementOculus::GetHeight() const {
  const CharacterController& body = *yourRig;
  return body.height > body.radius ? body.height : body.radius / 2.0f;
}

// Turns the rig about its vertical axis and leaves its pitch and roll as they are. The fade is
// optional, and the turn happens without it when myFade is empty.
void VRMovementOculus::RotateByDegrees(float degrees) {
  Transform& rig = yourRig->transform();
  if (VRFadeScript* fader = myFade.get()) fader->startSequence(fader->FadeIn(fadeTime));
  const Vec3 angles = rig.eulerAngles();
  // The target is an absolute angle, so a rig at yaw 30 turned by 45 is sent to 75. The duration
  // of zero makes it a snap.
  engine().system<Tweens>().rotate(rig, Vec3(angles.x, angles.y + degrees, angles.z), 0.0f);
}

// Moves the rig along the gaze in the developer modes and handles their snap turns. Turns are read
// before the head is tested, so they work even without headRig; only the move needs it.
void VRMovementOculus::DebugMovement() {
  const Headset& h = headset();
  const Keyboard& keys = engine().keyboard();
  const float step = moveSpeed * engine().time().deltaTime;
  Vec3 move(0.0f);
  switch (MovementMode) {
    case eMovementMode::Keyboard:
    case eMovementMode::Controller: {
      float vertical = 0.0f;
      float horizontal = 0.0f;
      if (MovementMode == eMovementMode::Keyboard) {
        vertical = keys.axis("Vertical");
        horizontal = keys.axis("Horizontal");
        if (keys.getKeyDown(Key::Q)) RotateByDegrees(-45.0f);
        if (keys.getKeyDown(Key::E)) RotateByDegrees(45.0f);
      } else {
        const Vec2 stick = h.axis(Axis2D::PrimaryThumbstick, Controller::Gamepad);
        vertical = stick.y;
        horizontal = stick.x;
        if (h.getDown(Button::PrimaryShoulder, Controller::Gamepad)) RotateByDegrees(-45.0f);
        if (h.getDown(Button::SecondaryShoulder, Controller::Gamepad)) RotateByDegrees(45.0f);
      }
      const Transform* head = headRig.get();
      if (!head) return;  // reported at start-up
      // The head's rotation carries the stick or key input from head space into world space, so
      // looking up while going forward climbs. The two axes are not normalised: with both at 1 the
      // step is about 1.41 times as long.
      move = head->rotation() * Vec3(horizontal, 0.0f, vertical) * step;
      break;
    }
    case eMovementMode::Remote: {
      float factor = 0.0f;
      // Down is tested first and therefore wins if both are held.
      if (h.get(Button::Down, Controller::Remote)) {
        factor = -1.0f;
      } else if (h.get(Button::Up, Controller::Remote)) {
        factor = 1.0f;
      }
      if (h.getDown(Button::Left, Controller::Remote)) RotateByDegrees(-45.0f);
      if (h.getDown(Button::Right, Controller::Remote)) RotateByDegrees(45.0f);
      const Transform* head = headRig.get();
      if (!head) return;
      move = head->forward() * factor * step;
      break;
    }
    default: return;
  }
  // The vertical part is dropped without stretching the rest, so looking steeply up or down
  // shortens the step. Gravity then supplies the vertical motion in a second move.
  if (gravityInDebug) move.y = 0.0f;
  yourRig->move(move);
  if (gravityInDebug) ApplyGravity();
}

void VRMovementOculus::ReCenter() {
  Headset& h = headset();
  h.recenterPose();
  h.recenterTracking();
}

// ---- Each frame ----

void VRMovementOculus::onFrame() {
  if (!canMove) return;
  const bool developer = MovementMode == eMovementMode::Remote || MovementMode == eMovementMode::Controller ||
                         MovementMode == eMovementMode::Keyboard;
  // Comes before the override test so that the developer modes keep working while another scheme
  // has taken over. In those modes none of the branches further down match, so the rig is not
  // moved twice.
  if (developer) DebugMovement();
  // An override also skips gravity below, so the scheme that sets it has to see to any falling
  // itself.
  if (mainMovementOverRide) return;
  if (MovementMode == eMovementMode::NoneWithGravity) ApplyGravity();
  if (MovementMode == eMovementMode::Flight || MovementMode == eMovementMode::Grounded) {
    MoveInputSystem();
    if (MovementMode == eMovementMode::Grounded) ApplyGravity();
  }
}

}  // namespace fernway
