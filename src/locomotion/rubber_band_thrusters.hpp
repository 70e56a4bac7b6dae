#pragma once

#include "locomotion/line_arc.hpp"
#include "locomotion/movement_core.hpp"

namespace fernway {

// A joystick held in the air: a press drops an anchor at the hand, and the rig moves from the
// anchor towards the hand, faster the farther it is pulled, up to half of maxRadius.
class VROculusRubberBand : public Component {
  FERNWAY_COMPONENT(VROculusRubberBand)

 public:
  Ref<Transform> DragPointL;
  Ref<Transform> DragPointR;
  Ref<LineArcSystem> RubberBandLineL;
  Ref<LineArcSystem> RubberBandLineR;
  float maxRadius = 0.2f;
  bool showLines = true;
  bool invertDirection = false;

  static void describe(Describer<VROculusRubberBand>& d);

  void RubberBandMoveL();
  void RubberBandMoveR();
  static float ConvertRange(float originalStart, float originalEnd, float newStart, float newEnd, float value);

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

 private:
  void bandMove(bool left);

  bool rbLeftOn = false;
  bool rbRightOn = false;
  Ref<VRMovementOculus> refSystem;
};

// Flying with inertia: thrust along the hand while the button is held, keep the speed after,
// slow down by braking, drag and contacts.
class VROculusThrusters : public Component {
  FERNWAY_COMPONENT(VROculusThrusters)

 public:
  Button brakeButton = Button::PrimaryIndexTrigger;
  float speedAdd = 0.5f;
  float maxSpeedMulti = 2.0f;
  float drag = 0.0f;
  float brakePower = 0.7f;
  bool inverted = false;
  bool reduceVelocityOnContact = true;

  static void describe(Describer<VROculusThrusters>& d);

  void ThrusterMove();
  void Brakes(float rate);
  // The rig's velocity, metres per second.
  Vec3 velocity() const { return moveDirection; }

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

 private:
  bool isOn = false;
  bool breaksHit = false;
  Ref<VRMovementOculus> refSystem;
  Ref<Transform> storedTransform;
  Vec3 moveDirection{0.0f};
};

}  // namespace fernway
