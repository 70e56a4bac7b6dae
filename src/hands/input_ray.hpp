#pragma once

#include <string>

#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/core/keyboard.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

// A controller's pointer: on `button` it uses the world control its forward ray hits, and each
// physics step it shows `pointer` where the ray meets one. A LineRenderer on its object, when
// there is one, draws the ray up to that control (and nothing while it meets none).
class VRInputRay : public Component {
  FERNWAY_COMPONENT(VRInputRay)

 public:
  Button button = Button::None;
  Controller controller = Controller::None;
  bool canDoInput = true;
  float rayDistance = 0.0f;
  Ref<SceneObject> pointer;

  static void describe(Describer<VRInputRay>& d);

  void InputControl();
  void ShowRay();
  void HidePointer();
  void MovePointer(const RaycastHit& hit);

  void onFrame() override;
  void onPhysicsStep() override;

 private:
  std::optional<RaycastHit> cast() const;
  void drawRay(float length);
};

// The receiving end of the ray and of hand or tagged trigger contacts: a use clicks the
// object's world button, then sends `message` or invokes `useEvent`.
class VRInputComponent : public Component {
  FERNWAY_COMPONENT(VRInputComponent)

 public:
  Event<> useEvent;
  bool useCustomMessage = false;
  std::string message;
  bool usesTriggers = false;
  bool useGrabNThrow = false;

  static void describe(Describer<VRInputComponent>& d);

  void Use();

  void onStart() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool isButton = false;
};

// Opens, closes and moves an in-world menu group in front of either hand; it never rolls.
class VRMenuSystem : public Component {
  FERNWAY_COMPONENT(VRMenuSystem)

 public:
  Button menuButton = Button::None;
  Ref<Transform> targetLocationL;
  Ref<Transform> targetLocationR;
  Ref<SceneObject> vrUIGroup;
  bool UIOn = false;
  Vec3 Offset{0.0f};
  float distance = 0.0f;
  bool singlePoint = false;
  Controller whichController = Controller::None;
  Ref<Transform> singleLocation;
  bool xOverRide = false;
  float xOverRideNum = 0.0f;
  Key DebugKey = Key::Count;  // none

  static void describe(Describer<VRMenuSystem>& d);

  void AutoGrab();
  void OpenVRUI();
  void CloseVRUI();
  void ToggleVRUI();
  void RepositionUI();

  Transform* anchor() const { return targetLocation.get(); }

  void onStart() override;
  void onFrame() override;

 private:
  void handPress(Controller hand, const Ref<Transform>& location);
  bool debugKeyDown() const;

  Ref<Transform> targetLocation;
};

}  // namespace fernway
