#pragma once

#include "locomotion/line_arc.hpp"
#include "locomotion/movement_core.hpp"
#include "platform/core/layers.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {

enum class eBlinkMode { Instant = 0, HoldRelease = 1 };
FERNWAY_ENUM(eBlinkMode, Instant, HoldRelease)

// A short jump along a hand's pointing direction: at once on a press, or after aiming with a
// marker and a line while the button is held. Surfaces tagged "Blocker" refuse the held blink.
class VROculusBlink : public Component {
  FERNWAY_COMPONENT(VROculusBlink)

 public:
  Button BlinkButton = Button::None;
  bool canBlink = true;
  eBlinkMode BlinkMode = eBlinkMode::Instant;
  float blinkDistance = 10.0f;
  float blinkMoveTime = 0.4f;
  Ref<Transform> blinkPoint;
  Ref<LineArcSystem> myLine;
  Color blinkLineColor{0.0f, 0.0f, 0.0f, 0.0f};
  LayerMask myMask = LayerMask::none();
  Color blinkLineBad{1.0f, 0.0f, 0.0f, 1.0f};
  bool noBlinking = false;

  static void describe(Describer<VROculusBlink>& d);

  void BlinkInput();
  void FowardBlinkNormal();
  void FowardBlinkHold();
  void BumpMe();

  void onStart() override;
  void onFrame() override;
  void onDisable() override;

 private:
  // The distance along the ray that a blink may go: short of a hit by the body's diameter.
  float reach(const std::optional<RaycastHit>& hit) const;
  void glideTo(const Vec3& target);

  Ref<VRMovementOculus> refSystem;
  bool inBlink = false;
  Ref<Transform> storedTransformBlink;
};

// Walking with the thumbstick, relative to the head or to a hand.
class VROculusStrafe : public Component {
  FERNWAY_COMPONENT(VROculusStrafe)

 public:
  bool useController = false;

  static void describe(Describer<VROculusStrafe>& d);

  void FPSMove(Controller controller);

  void onStart() override;
  void onFrame() override;

 private:
  Ref<VRMovementOculus> refSystem;
};

// Pulling the world along: while the button is held, the rig moves against the hand's motion.
class VROculusDragMovement : public Component {
  FERNWAY_COMPONENT(VROculusDragMovement)

 public:
  Ref<Transform> DragVisual;
  float multipler = 1.0f;
  bool invertControls = false;

  static void describe(Describer<VROculusDragMovement>& d);

  void DraggingMove();
  bool dragging() const { return isOn; }

  void onStart() override;
  void onFrame() override;

 private:
  Vec3 lastPos{0.0f};
  bool isOn = false;
  Ref<VRMovementOculus> refSystem;
  Ref<Transform> storedTransform;
};

}  // namespace fernway
