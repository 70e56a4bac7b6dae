#pragma once

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/sequence.hpp"
#include "platform/core/transform.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/xr/controller.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

class Headset;

// Which hand or hands drive a movement component.
enum class eControllerType { Left = 0, Right = 1, Both = 2 };
FERNWAY_ENUM(eControllerType, Left, Right, Both)

enum class eMovementMode {
  Flight = 0,
  Grounded = 1,
  None = 2,
  NoneWithGravity = 3,
  Remote = 4,
  Controller = 5,
  Keyboard = 6
};
FERNWAY_ENUM(eMovementMode, Flight, Grounded, None, NoneWithGravity, Remote, Controller, Keyboard)

// The answer of a button query: whether it happened on a hand that is read, on which hand, and
// the hand transform the caller is to use (which may be empty).
struct InputData {
  bool pressed = false;
  Ref<Transform> selectedController;
  bool isLeft = false;
  bool isRight = false;
};

// The player rig's movement core: which hands and controllers are read, the button queries
// every movement scheme uses, and the rig's own movement (flying or walking along a hand's
// pointing direction with acceleration, gravity, and the developer modes).
class VRMovementOculus : public Component {
  FERNWAY_COMPONENT(VRMovementOculus)

 public:
  eHMD oculusType = eHMD::Rift;
  Controller defaultLeft = Controller::LeftTouch;
  Controller defaultRight = Controller::RightTouch;
  eControllerType ControlsOn = eControllerType::Both;
  Button ForwardButton = Button::PrimaryHandTrigger;
  Button BackwardButton = Button::None;
  bool canMove = true;
  eMovementMode MovementMode = eMovementMode::Flight;
  bool gravityInDebug = false;
  bool headIsForward = false;
  float moveSpeed = 5.0f;
  float PlayerGravity = 50.0f;
  float basicAcceleration = 0.8f;
  float fadeTime = 0.3f;
  Ref<CharacterController> yourRig;
  bool AutoAssignTheRest = true;
  Ref<Transform> headRig;
  Ref<Transform> leftController;
  Ref<Transform> rightController;
  Ref<VRFadeScript> myFade;
  bool mainMovementOverRide = false;

  static void describe(Describer<VRMovementOculus>& d);

  // Button queries on the hands that ControlsOn reads: went down this frame, went up, is held.
  InputData InputReturnDown(Button button) const;
  InputData InputReturnUp(Button button) const;
  InputData InputReturnGet(Button button) const;
  // The analog value behind a button on one controller, negated unless `isPositive`.
  float GetAxisFromButton(Button button, Controller controller, bool isPositive) const;

  void MoveInputSystem();
  // One frame of accelerated movement along the hand's forward axis; `speed` is in -1..1.
  void AdvancedMove(const Ref<Transform>& hand, float speed);
  void ApplyGravity();
  float GetGravity() const;
  float GetHeight() const;
  void RotateByDegrees(float degrees);
  void DebugMovement();
  void ReCenter();

  // The signed speed along the hand's forward axis, in metres per second.
  float currentSpeed() const { return curSpeed; }

  void onStart() override;
  void onFrame() override;

 private:
  Sequence StartUp();
  void assignFromCameraRig();
  void reportMissingReferences();
  template <class Ask>
  InputData query(Ask ask) const;
  float handValue(Controller controller) const;
  bool usesGravity() const;
  Headset& headset() const;

  float curSpeed = 0.0f;
  float acc = 0.0f;
};

}  // namespace fernway
