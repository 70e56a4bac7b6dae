/*
 * Three components that move the rig, each through the VRMovementOculus it looks up on its own
 * object in onStart, which therefore has to run before the frame code. A blink casts a ray from
 * the hand, shortens it at a hit and hands the end point to a tween that carries the rig's
 * transform there. Strafe and drag instead raise the core's mainMovementOverRide at start and push
 * the rig by a small move in each frame that has input. Both flatten that move in Grounded mode,
 * so that height there is left to the core's ApplyGravity.
 */
#include "locomotion/blink_strafe_drag.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// ---- Blink ----

void VROculusBlink::describe(Describer<VROculusBlink>& d) {
  d.summary("Moves the rig a short hop where a hand points, at a button press or on its release after aiming");
  d.field("BlinkButton", &VROculusBlink::BlinkButton)
      .doc("the blink button, on the hands the VRMovementOculus reads")
      .field("canBlink", &VROculusBlink::canBlink)
      .doc("master switch")
      .field("BlinkMode", &VROculusBlink::BlinkMode)
      .doc(
          "Instant: a press blinks along the hand at once; HoldRelease: hold to aim with line and marker, release to "
          "blink")
      .field("blinkDistance", &VROculusBlink::blinkDistance)
      .doc("metres the blink ray reaches, and the length of a blink that hits nothing")
      .field("blinkMoveTime", &VROculusBlink::blinkMoveTime)
      .doc("seconds the rig glides to the blink target")
      .field("blinkPoint", &VROculusBlink::blinkPoint)
      .doc("HoldRelease: the aiming marker; required there")
      .field("myLine", &VROculusBlink::myLine)
      .doc("HoldRelease: the aiming line; required there")
      .field("blinkLineColor", &VROculusBlink::blinkLineColor)
      .doc("line colour over a target it can blink to (its alpha is not used)")
      .field("myMask", &VROculusBlink::myMask)
      .doc("the layers the blink ray can hit; a hit stops the blink short of it by the rig's diameter")
      .field("blinkLineBad", &VROculusBlink::blinkLineBad)
      .doc(
          "line colour over a collider tagged \"Blocker\", which HoldRelease does not blink to (its alpha is not used)")
      .field("noBlinking", &VROculusBlink::noBlinking)
      .doc("state, not for the designer: the aim is on a \"Blocker\"")
      .method("BumpMe", &VROculusBlink::BumpMe);
}

void VROculusBlink::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  if (!refSystem) {
    engine().log().info("VRTouchRotate is not on VRMove object disabling");
    setEnabled(false);
  }
}

void VROculusBlink::onFrame() {
  if (canBlink) BlinkInput();
}

// Puts away an aim that is cut off halfway, since no later frame would hide it. Instant mode needs
// neither marker nor line, so both may be unset; the line's own renderer is checked too because
// HideLine uses it unchecked.
void VROculusBlink::onDisable() {
  if (myLine && myLine->myLine) myLine->HideLine();
  if (blinkPoint) blinkPoint->object().setActive(false);
  inBlink = false;
}

void VROculusBlink::BlinkInput() {
  if (BlinkMode == eBlinkMode::Instant) {
    FowardBlinkNormal();
  } else {
    FowardBlinkHold();
  }
}

// A miss allows the full blinkDistance. With a radius of 0.25 a hit at 6 m gives 6 - 0.5 = 5.5 m,
// which leaves the body's width between the target and the surface.
float VROculusBlink::reach(const std::optional<RaycastHit>& hit) const {
  return hit ? hit->distance - 2.0f * refSystem->yourRig->radius : blinkDistance;
}

void VROculusBlink::glideTo(const Vec3& target) {
  engine().system<Tweens>().move(refSystem->yourRig->transform(), target, blinkMoveTime);
  // One frame time is added so that the bump falls after the glide has run out: at 0.4 s and 72
  // frames per second it is due after about 0.414 s.
  schedule("BumpMe", blinkMoveTime + engine().time().deltaTime, [this] { BumpMe(); });
}

void VROculusBlink::FowardBlinkNormal() {
  const InputData down = refSystem->InputReturnDown(BlinkButton);
  if (!down.pressed) return;
  const Transform& hand = *down.selectedController;
  const Vec3 origin = hand.position();
  const Vec3 direction = hand.forward();
  const std::optional<RaycastHit> hit =
      engine().system<PhysicsWorld>().raycast(origin, direction, blinkDistance, myMask);
  glideTo(origin + direction * reach(hit) + Vec3(0.0f, refSystem->GetHeight(), 0.0f));
}

// Runs the aim first and the release second, so the frame of the release still refreshes
// noBlinking before it is used to decide on the blink.
void VROculusBlink::FowardBlinkHold() {
  const InputData down = refSystem->InputReturnDown(BlinkButton);
  const InputData up = refSystem->InputReturnUp(BlinkButton);
  if (down.pressed || inBlink) {
    if (!inBlink) {
      inBlink = true;
      // The hand that began the aim is kept until the release; a press by the other hand meanwhile
      // does not take the aim over.
      storedTransformBlink = down.selectedController;
    }
    const Transform& hand = *storedTransformBlink;
    const Vec3 origin = hand.position();
    const Vec3 direction = hand.forward();
    const std::optional<RaycastHit> hit =
        engine().system<PhysicsWorld>().raycast(origin, direction, blinkDistance, myMask);
    // Judged anew in each aiming frame. A miss counts as allowed, so aiming into the open blinks
    // the full distance.
    noBlinking = hit && hit->collider && hit->collider->object().compareTag("Blocker");
    Transform& marker = *blinkPoint;
    // The marker trails the aim by a 0.05 s tween. The line is drawn to the marker's present
    // position, and the release blinks to it as well, so the player lands where the marker is seen
    // and not where the ray ends.
    engine().system<Tweens>().move(marker, origin + direction * reach(hit), 0.05f);
    marker.object().setActive(!noBlinking);
    const Color& c = noBlinking ? blinkLineBad : blinkLineColor;
    myLine->CreateLine(origin, marker.position(), Color(c.r, c.g, c.b, 1.0f));
  }
  if (up.pressed) {
    inBlink = false;
    blinkPoint->object().setActive(false);
    if (!noBlinking) glideTo(blinkPoint->position() + Vec3(0.0f, refSystem->GetHeight(), 0.0f));
    myLine->HideLine();
  }
}

// Goes through the rig's own move, unlike the glide, which writes the transform directly: one
// centimetre up once the glide is over.
void VROculusBlink::BumpMe() { refSystem->yourRig->move(Vec3(0.0f, 0.01f, 0.0f)); }

// ---- Strafe ----

void VROculusStrafe::describe(Describer<VROculusStrafe>& d) {
  d.summary("Moves the rig across the ground or through the air with the thumbsticks, at the core's moveSpeed");
  d.field("useController", &VROculusStrafe::useController)
      .doc(
          "off: the stick moves relative to the head; on: relative to the hand (the right hand when ControlsOn is "
          "Both)");
}

// Needs the core on the same object, as the reference is used at once and in each frame after.
void VROculusStrafe::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  refSystem->mainMovementOverRide = true;
  if (useController && refSystem->ControlsOn == eControllerType::Both) {
    engine().log().error("VROculusStrafe with controller Type Both will not work as expected");
  }
}

void VROculusStrafe::onFrame() {
  if (!refSystem->canMove) return;
  switch (refSystem->ControlsOn) {
    case eControllerType::Both:
      // The two sticks are applied one after the other, so their moves add up: both pushed fully
      // forward carry the rig at twice moveSpeed.
      FPSMove(refSystem->defaultLeft);
      FPSMove(refSystem->defaultRight);
      break;
    case eControllerType::Right: FPSMove(refSystem->defaultRight); break;
    case eControllerType::Left: FPSMove(refSystem->defaultLeft); break;
  }
}

void VROculusStrafe::FPSMove(Controller controller) {
  VRMovementOculus& core = *refSystem;
  const Vec2 stick = engine().system<Headset>().axis(Axis2D::PrimaryThumbstick, controller);
  Vec3 v = Vec3(stick.x, 0.0f, stick.y) * core.moveSpeed * engine().time().deltaTime;
  const Ref<Transform>& reference = !useController                             ? core.headRig
                                    : core.ControlsOn == eControllerType::Left ? core.leftController
                                                                               : core.rightController;
  // The whole rotation is used, pitch included, so outside Grounded mode the rig flies where the
  // head or hand points.
  v = reference->rotation() * v;
  if (core.MovementMode == eMovementMode::Grounded) {
    // Flattened after the turn and not stretched back to full length: with the head pitched 60
    // degrees and moveSpeed 3, a full push forward gives 1.5 metres per second along the ground.
    v.y = 0.0f;
    core.ApplyGravity();
  }
  core.yourRig->move(v);
}

// ---- Drag ----

void VROculusDragMovement::describe(Describer<VROculusDragMovement>& d) {
  d.summary("Pulls the rig through the world like a rope: hold the forward button and move the hand");
  d.field("DragVisual", &VROculusDragMovement::DragVisual)
      .doc("optional marker shown where the drag started")
      .field("multipler", &VROculusDragMovement::multipler)
      .doc(
          "drag gain: each frame the rig moves this times 100 times the frame time times the hand's movement (1 is "
          "about 1.4 times at 72 frames per second)")
      .field("invertControls", &VROculusDragMovement::invertControls)
      .doc("move with the hand instead of against it");
}

void VROculusDragMovement::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  refSystem->mainMovementOverRide = true;
  if (DragVisual) DragVisual->object().setActive(false);
}

void VROculusDragMovement::onFrame() {
  if (refSystem->canMove) DraggingMove();
  // Gravity is applied even while canMove is off and between drags.
  refSystem->ApplyGravity();
}

void VROculusDragMovement::DraggingMove() {
  VRMovementOculus& core = *refSystem;
  const InputData down = core.InputReturnDown(core.ForwardButton);
  const InputData up = core.InputReturnUp(core.ForwardButton);
  if (down.pressed) {
    storedTransform = down.selectedController;
    // Starting from the hand's present position makes the first frame's delta zero, so the press
    // itself does not jerk the rig. A press by the other hand during a drag restarts it from that
    // hand.
    lastPos = storedTransform->position();
    isOn = true;
    if (DragVisual) {
      DragVisual->object().setActive(true);
      DragVisual->setPosition(lastPos);
    }
  }
  if (!isOn) return;
  const Vec3 delta = storedTransform->position() - lastPos;
  // At 72 frames per second 100 times the frame time is about 1.39, so with multipler 1 a hand
  // pulled back 2 cm sends the rig about 2.8 cm forward.
  Vec3 move = delta * multipler * (invertControls ? 100.0f : -100.0f) * engine().time().deltaTime;
  if (core.MovementMode == eMovementMode::Grounded) move.y = 0.0f;
  core.yourRig->move(move);
  // Read again after the move: if the rig carried the hand along, that shift must not count as
  // hand motion in the next frame.
  lastPos = storedTransform->position();
  // Checked last, so the hand's motion in the release frame still counts. Letting go with the hand
  // that is not dragging changes nothing.
  if (up.pressed && up.selectedController == storedTransform) {
    isOn = false;
    if (DragVisual) DragVisual->object().setActive(false);
  }
}

}  // namespace fernway
