/*
 * Two ways of moving the player rig by hand, both working through the VRMovementOculus on their
 * own object. The rubber band drops an anchor where the forward button goes down and moves the rig
 * each frame by the hand's offset from it; it stores no speed, so letting go ends the motion. The
 * thrusters keep a velocity in moveDirection: onFrame changes it by thrust and brakes, and
 * onLateFrame moves the rig by it and then applies contact slow-down and drag.
 */
#include "locomotion/rubber_band_thrusters.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

// ---- Rubber band ----

void VROculusRubberBand::describe(Describer<VROculusRubberBand>& d) {
  d.summary("Hold the forward button and pull the hand away: the rig moves that way, like a stretched rubber band");
  d.field("DragPointL", &VROculusRubberBand::DragPointL)
      .doc("the left hand's anchor, left where the forward button went down and shown while its band is on; required")
      .field("DragPointR", &VROculusRubberBand::DragPointR)
      .doc("the right hand's anchor, as DragPointL; required")
      .field("RubberBandLineL", &VROculusRubberBand::RubberBandLineL)
      .doc("the line drawn from the left anchor to the left hand")
      .field("RubberBandLineR", &VROculusRubberBand::RubberBandLineR)
      .doc("the line drawn from the right anchor to the right hand")
      .field("maxRadius", &VROculusRubberBand::maxRadius)
      .doc("metres: a pull of half this from the anchor gives full speed, half the core's moveSpeed")
      .field("showLines", &VROculusRubberBand::showLines)
      .doc("draw the band lines, in blue")
      .field("invertDirection", &VROculusRubberBand::invertDirection)
      .doc("move from the hand towards the anchor instead of from the anchor towards the hand");
}

float VROculusRubberBand::ConvertRange(float originalStart, float originalEnd, float newStart, float newEnd,
                                       float value) {
  return (newEnd - newStart) / (originalEnd - originalStart) * value + newStart;
}

void VROculusRubberBand::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  refSystem->mainMovementOverRide = true;
  // As children of the rig, the anchors and lines are carried along by the movement they cause
  // instead of being left behind in the world.
  Transform& rig = refSystem->yourRig->transform();
  for (const Ref<Transform>& anchor : {DragPointL, DragPointR}) {
    anchor->setParent(&rig);
    anchor->object().setActive(false);
  }
  for (const Ref<LineArcSystem>& line : {RubberBandLineL, RubberBandLineR}) {
    if (line) line->transform().setParent(&rig);
  }
}

// With both hands in use each band moves the rig on its own, so their pulls add up: two full pulls
// the same way ask for the whole moveSpeed.
void VROculusRubberBand::onFrame() {
  if (refSystem->canMove) {
    switch (refSystem->ControlsOn) {
      case eControllerType::Both:
        RubberBandMoveL();
        RubberBandMoveR();
        break;
      case eControllerType::Right: RubberBandMoveR(); break;
      case eControllerType::Left: RubberBandMoveL(); break;
    }
  }
  // Outside the canMove test, so gravity goes on while movement is switched off.
  refSystem->ApplyGravity();
}

void VROculusRubberBand::RubberBandMoveL() { bandMove(true); }
void VROculusRubberBand::RubberBandMoveR() { bandMove(false); }

// One frame of one hand's band. The side picks the anchor, the hand and, by reference, the flag
// that remembers the band between frames, so the two bands run independently.
void VROculusRubberBand::bandMove(bool left) {
  VRMovementOculus& core = *refSystem;
  const Ref<Transform>& anchorRef = left ? DragPointL : DragPointR;
  const Ref<Transform>& handRef = left ? core.leftController : core.rightController;
  bool& on = left ? rbLeftOn : rbRightOn;
  const InputData down = core.InputReturnDown(core.ForwardButton);
  const InputData up = core.InputReturnUp(core.ForwardButton);
  Transform& anchor = *anchorRef;
  const Transform& hand = *handRef;
  // A new press re-anchors the band at the hand even if it is already on. Without a press, a band
  // that is off ends the call here.
  if (left ? down.isLeft : down.isRight) {
    anchor.object().setActive(true);
    anchor.setPosition(hand.position());
    on = true;
  } else if (!on) {
    return;
  }
  const Vec3 offset = hand.position() - anchor.position();
  // With maxRadius 0.2, half is 0.1: a hand 0.05 m away gives a factor of 0.5 and so a quarter of
  // moveSpeed, while 0.3 m is cut to 0.1 and gives half of moveSpeed.
  const float half = maxRadius / 2.0f;
  const float length = glm::length(offset);
  const float pull = std::min(length, half);
  // On the frame of the press the hand is still at the anchor, and dividing by a zero length would
  // put NaN into the rig's position.
  const Vec3 direction = length > 0.0f ? offset / length : Vec3(0.0f);
  Vec3 v = direction * ConvertRange(0.0f, half, 0.0f, 1.0f, pull) * core.moveSpeed * (invertDirection ? -0.5f : 0.5f) *
           engine().time().deltaTime;
  // Only the vertical part is dropped and the rest is not scaled up again, so a slanted pull moves
  // the rig more slowly than a level one of the same length.
  if (core.MovementMode == eMovementMode::Grounded) v.y = 0.0f;
  core.yourRig->move(v);
  // Checked after the move, so the frame of the release still moves the rig once.
  if (left ? up.isLeft : up.isRight) {
    on = false;
    const Ref<LineArcSystem>& line = left ? RubberBandLineL : RubberBandLineR;
    if (line) line->HideLine();
    anchor.object().setActive(false);
  }
}

void VROculusRubberBand::onLateFrame() {
  if (!showLines) return;
  const VRMovementOculus& core = *refSystem;
  auto draw = [](bool on, const Ref<Transform>& anchor, const Ref<Transform>& hand, const Ref<LineArcSystem>& line) {
    if (!on || !line) return;
    // Blue, with the opacity taken from the line's own Alpha.
    line->CreateLine(anchor->position(), hand->position(), Color(0.0f, 0.0f, 1.0f, line->Alpha));
  };
  draw(rbLeftOn, DragPointL, core.leftController, RubberBandLineL);
  draw(rbRightOn, DragPointR, core.rightController, RubberBandLineR);
}

// ---- Thrusters ----

void VROculusThrusters::describe(Describer<VROculusThrusters>& d) {
  d.summary("Flies the rig with momentum: the forward button thrusts along the hand, a brake button slows it");
  d.field("brakeButton", &VROculusThrusters::brakeButton)
      .doc("held: slows the rig down at brakePower")
      .field("speedAdd", &VROculusThrusters::speedAdd)
      .doc("m/s² of thrust along the hand while the forward button is held")
      .field("maxSpeedMulti", &VROculusThrusters::maxSpeedMulti)
      .doc("top speed, as a multiple of the core's moveSpeed")
      .field("drag", &VROculusThrusters::drag)
      .doc("slow-down always on, a fraction of the speed per second; 0: the rig glides on")
      .field("brakePower", &VROculusThrusters::brakePower)
      .doc("slow-down while braking, a fraction of the speed per second")
      .field("inverted", &VROculusThrusters::inverted)
      .doc("thrust backwards, against the hand's pointing direction")
      .field("reduceVelocityOnContact", &VROculusThrusters::reduceVelocityOnContact)
      .doc("slow down (0.95 of the speed per second) while touching something");
}

// The frame methods use refSystem without testing it, so without a VRMovementOculus the component
// switches itself off.
void VROculusThrusters::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  if (!refSystem) {
    engine().log().info("VRAltMove is not on VRMove object disabling");
    setEnabled(false);
    return;
  }
  refSystem->mainMovementOverRide = true;
}

void VROculusThrusters::onFrame() {
  if (refSystem->canMove) ThrusterMove();
}

// Takes away a share of the present speed, so the slow-down weakens as the rig slows: at 2 m/s, a
// rate of 0.7 and a frame of 0.01 s remove 0.014 m/s. The direction is kept as long as rate times
// deltaTime stays below 1.
void VROculusThrusters::Brakes(float rate) { moveDirection -= moveDirection * rate * engine().time().deltaTime; }

void VROculusThrusters::ThrusterMove() {
  VRMovementOculus& core = *refSystem;
  const InputData down = core.InputReturnDown(core.ForwardButton);
  const InputData up = core.InputReturnUp(core.ForwardButton);
  // The hand that pressed last steers: a press by the other hand during a thrust replaces
  // storedTransform.
  if (down.pressed) {
    isOn = true;
    storedTransform = down.selectedController;
  }
  if (down.pressed || isOn) {
    const Vec3 f = storedTransform->forward() * (inverted ? -1.0f : 1.0f);
    moveDirection += f * speedAdd * engine().time().deltaTime;
    // Scaling the whole vector limits the speed but keeps the direction: with a cap of 4, a speed
    // of 5 is multiplied by 0.8. The cap is enforced only while thrusting; after that nothing here
    // adds speed.
    const float cap = core.moveSpeed * maxSpeedMulti;
    const float speed = glm::length(moveDirection);
    if (speed > cap) moveDirection *= cap / speed;
  }
  // Only the hand that is thrusting can end the thrust; a release by a hand that has been replaced
  // is ignored.
  if (up.pressed && up.selectedController == storedTransform) isOn = false;
  const InputData brakeDown = core.InputReturnDown(brakeButton);
  const InputData brakeUp = core.InputReturnUp(brakeButton);
  // breaksHit carries the braking over the frames between press and release, and Brakes runs at
  // most once a frame from here.
  if (brakeDown.pressed) {
    breaksHit = true;
    Brakes(brakePower);
  } else if (breaksHit) {
    Brakes(brakePower);
  }
  if (brakeUp.pressed) breaksHit = false;
}

// Does not look at canMove: switching movement off stops thrust and brakes, but the rig glides on
// with the velocity it has. Contact slow-down and drag come after the move, so they act from the
// next frame, and both can apply in the same one.
void VROculusThrusters::onLateFrame() {
  const CollisionFlags touched = refSystem->yourRig->move(moveDirection * engine().time().deltaTime);
  if (touched != CollisionFlags::None && reduceVelocityOnContact) Brakes(0.95f);
  if (drag != 0.0f) Brakes(drag);
}

}  // namespace fernway
