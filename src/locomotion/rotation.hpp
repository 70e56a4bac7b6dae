#pragma once

#include "locomotion/movement_core.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

enum class eRotationMode {
  ButtonPointAndShoot = 0,
  QuickStick = 1,
  DoubleTapQuickStick = 2,
  SlowStick = 3,
  ButtonRotateLR = 4,
  TouchPadClick = 5,
  TouchPadSwipe = 6,
  None = 7,
};
FERNWAY_ENUM(eRotationMode, ButtonPointAndShoot, QuickStick, DoubleTapQuickStick, SlowStick, ButtonRotateLR,
             TouchPadClick, TouchPadSwipe, None)

// Turns the player rig about the vertical axis: snap turns from flicks, double flicks, two
// buttons or touchpad clicks, a continuous turn from the stick, or turning to face where a hand
// points. It works through the VRMovementOculus on its own object.
class VROculusRotate : public Component {
  FERNWAY_COMPONENT(VROculusRotate)

 public:
  bool canRotate = true;
  eControllerType RotateOnHand = eControllerType::Left;
  bool copyHandFromMain = true;
  bool invertHand = false;
  eRotationMode RotationMode = eRotationMode::QuickStick;
  Button RotateButton = Button::None;
  bool fadeRotate = false;
  float rotateDegrees = 45.0f;
  float rotateTime = 0.0f;
  float slowRotateSpeed = 0.7f;  // degrees per frame at full deflection
  float doubleTapTime = 0.3f;

  static void describe(Describer<VROculusRotate>& d);

  // Positive degrees turn right.
  void RotateByDegrees(float degrees);
  void RotateByDegrees2(float degrees);
  void PointAndShootRotation(const Ref<Transform>& hand);

  void PointShootPressed();
  void QuickStickRotate();
  void DoubleTapQuickStick();
  void SlowStickRotate();
  void ButtonRotateLR();
  void TouchPadMove();
  void QuickStickResolve(Controller controller);
  void DoubleTapResolve(Controller controller);

  void onStart() override;
  void onFrame() override;

 private:
  Headset& headset() const;
  void startFade();

  Ref<VRMovementOculus> refSystem;
  bool doubleTapLeft = false;
  bool doubleTapRight = false;
  // Game time of the last left and right flick; double, so long sessions keep the window exact.
  double dTapTimeLeft = 0.0;
  double dTapTimeRight = 0.0;
};

}  // namespace fernway
