/*
 * Lets a controller's ray, a hand or a tagged contact use world controls, and places a menu in
 * front of a hand. The ray is cast separately for the button, once a frame, and for the pointer
 * and line, once a physics step; both look for a `VRInputComponent` on the object that was hit.
 * Whatever the source, a use ends in `VRInputComponent::Use`. The menu works apart from these: it
 * remembers whether it is open and at which anchor, and it is placed only when opened or moved to
 * another hand, so it stays put while the hand moves.
 */
#include "hands/input_ray.hpp"

#include "hands/grab_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/renderers.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// ---- Ray ----

void VRInputRay::describe(Describer<VRInputRay>& d) {
  d.summary("Points a controller's ray at world controls and uses them on a button");
  d.field("button", &VRInputRay::button)
      .doc("pressed: uses the VRInputComponent the ray points at")
      .field("controller", &VRInputRay::controller)
      .doc("the controller whose button is read")
      .field("canDoInput", &VRInputRay::canDoInput)
      .doc("master switch; off also hides the pointer")
      .field("rayDistance", &VRInputRay::rayDistance)
      .range(0, 1000)
      .doc("metres the ray reaches from its object, along the object's forward axis")
      .field("pointer", &VRInputRay::pointer)
      .doc("the marker shown where the ray meets something usable");
}

// Shared by the button and the display, so both test a ray with the same origin, direction and
// length.
std::optional<RaycastHit> VRInputRay::cast() const {
  return engine().system<PhysicsWorld>().raycast(transform().position(), transform().forward(), rayDistance);
}

void VRInputRay::onFrame() {
  if (canDoInput) InputControl();
}

// Runs per frame because a press is reported for a single frame, which a physics step could miss
// or see twice. The button is tested before the cast, so frames without a press cost no raycast.
void VRInputRay::InputControl() {
  if (!engine().system<Headset>().getDown(button, controller)) return;
  const auto hit = cast();
  if (!hit) return;
  if (auto* input = hit->collider->object().getComponent<VRInputComponent>()) input->Use();
}

// Switched off, it clears the marker and the line at every step, so turning `canDoInput` off needs
// no further call.
void VRInputRay::onPhysicsStep() {
  if (canDoInput) {
    ShowRay();
  } else {
    HidePointer();
    drawRay(0.0f);
  }
}

// A hit on something without a `VRInputComponent` counts as no hit: the marker goes and the line
// shrinks to nothing.
void VRInputRay::ShowRay() {
  const auto hit = cast();
  if (hit && hit->collider->object().getComponent<VRInputComponent>()) {
    MovePointer(*hit);
    drawRay(hit->distance);
  } else {
    HidePointer();
    drawRay(0.0f);
  }
}

// Length 0 puts both ends on the same spot, which hides the line without disabling the renderer.
// The points are world positions, so `useWorldSpace` must be on, or the object's own transform
// would be applied to them a second time.
void VRInputRay::drawRay(float length) {
  auto* line = getComponent<LineRenderer>();
  if (!line) return;
  if (line->positionCount() != 2) line->setPositionCount(2);
  line->useWorldSpace = true;
  line->setPosition(0, transform().position());
  line->setPosition(1, transform().position() + transform().forward() * length);
}

// `lookRotation` needs an up vector that is not parallel to its forward. On floors and ceilings,
// where the normal is within about 8 degrees of vertical (|y| above 0.99), `kForward` takes the
// place of `kUp`.
void VRInputRay::MovePointer(const RaycastHit& hit) {
  SceneObject& marker = pointer.checked();
  if (!marker.activeSelf()) marker.setActive(true);
  // The marker's forward points out of the surface, so a flat disc lies on it.
  marker.transform().setPositionAndRotation(hit.point,
                                            lookRotation(hit.normal, std::abs(hit.normal.y) > 0.99f ? kForward : kUp));
}

// Works without a marker. The `activeSelf` test avoids switching it off again at every physics
// step.
void VRInputRay::HidePointer() {
  if (SceneObject* marker = pointer.get(); marker && marker->activeSelf()) marker->setActive(false);
}

// ---- Input component ----

void VRInputComponent::describe(Describer<VRInputComponent>& d) {
  d.summary("Used by the input ray or by hand and tagged contacts: clicks, a message or an event");
  d.field("useEvent", &VRInputComponent::useEvent)
      .doc("called on use, unless useCustomMessage is on")
      .field("useCustomMessage", &VRInputComponent::useCustomMessage)
      .doc("on use, send message to the object's components instead of calling useEvent")
      .field("message", &VRInputComponent::message)
      .doc("the name of the message sent on use")
      .field("usesTriggers", &VRInputComponent::usesTriggers)
      .doc("also used when a collider tagged \"SearchTag\" enters its trigger")
      .field("useGrabNThrow", &VRInputComponent::useGrabNThrow)
      .doc("also used when a hand (a VRSimpleGrabSystem) enters its trigger")
      .method("Use", &VRInputComponent::Use);
}

// Looked up once, so a `WorldButton` added after start is not clicked. `Use` fetches it again, so
// one removed since is skipped.
void VRInputComponent::onStart() { isButton = getComponent<WorldButton>() != nullptr; }

// The button click comes first and does not depend on the rest; after it either the message or the
// event follows, never both.
void VRInputComponent::Use() {
  if (isButton) {
    if (auto* button = getComponent<WorldButton>()) button->onClick.invoke();
  }
  if (useCustomMessage) {
    object().sendMessage(message);
    return;
  }
  useEvent.invoke();
}

// The two conditions are tested independently, so a collider that meets both causes two uses.
void VRInputComponent::onTriggerEnter(Collider& other) {
  if (useGrabNThrow && other.object().getComponent<VRSimpleGrabSystem>()) Use();
  if (usesTriggers && other.object().compareTag("SearchTag")) Use();
}

// ---- Menu ----

void VRMenuSystem::describe(Describer<VRMenuSystem>& d) {
  d.summary("Opens and moves an in-world menu in front of the hand whose menu button is pressed");
  d.field("menuButton", &VRMenuSystem::menuButton)
      .doc("pressed on a hand: opens the menu there, closes it, or moves it to that hand")
      .field("targetLocationL", &VRMenuSystem::targetLocationL)
      .doc("the left hand anchor; replaced at start by the camera rig's")
      .field("targetLocationR", &VRMenuSystem::targetLocationR)
      .doc("the right hand anchor; replaced at start by the camera rig's")
      .field("vrUIGroup", &VRMenuSystem::vrUIGroup)
      .doc("the menu, shown while open")
      .field("UIOn", &VRMenuSystem::UIOn)
      .doc("state: the menu is open; it is closed at start")
      .field("Offset", &VRMenuSystem::Offset)
      .doc("metres added to the anchor's position, in world axes, before distance")
      .field("distance", &VRMenuSystem::distance)
      .range(0, 100)
      .doc("metres in front of the anchor the menu is put")
      .field("singlePoint", &VRMenuSystem::singlePoint)
      .doc("one anchor only: menuButton on whichController opens and closes the menu at singleLocation")
      .field("whichController", &VRMenuSystem::whichController)
      .doc("single anchor: the controller whose menuButton is read")
      .field("singleLocation", &VRMenuSystem::singleLocation)
      .doc("single anchor: the anchor the menu is put in front of")
      .field("xOverRide", &VRMenuSystem::xOverRide)
      .doc("give the menu the tilt xOverRideNum instead of the anchor's")
      .field("xOverRideNum", &VRMenuSystem::xOverRideNum)
      .range(-180, 180)
      .doc("degrees of the menu's tilt about its x axis, with xOverRide")
      .method("OpenVRUI", &VRMenuSystem::OpenVRUI)
      .method("CloseVRUI", &VRMenuSystem::CloseVRUI)
      .method("ToggleVRUI", &VRMenuSystem::ToggleVRUI);
}

// Closing here brings the group in line with `UIOn`, however the scene left it, so `vrUIGroup`
// must be assigned even if the menu is never opened.
void VRMenuSystem::onStart() {
  AutoGrab();
  CloseVRUI();
}

// Without a camera rig in the scene, the anchors set on the component stay in use.
void VRMenuSystem::AutoGrab() {
  CameraRig* rig = scene().findFirst<CameraRig>();
  if (!rig) return;
  targetLocationL = rig->leftHandAnchor;
  targetLocationR = rig->rightHandAnchor;
}

// `Key::Count` stands for no key and is ruled out first, so the keyboard is not asked about it.
bool VRMenuSystem::debugKeyDown() const { return DebugKey != Key::Count && engine().keyboard().getKeyDown(DebugKey); }

void VRMenuSystem::onFrame() {
  const Headset& headset = engine().system<Headset>();
  if (singlePoint) {
    if (headset.getDown(menuButton, whichController)) {
      targetLocation = singleLocation;
      ToggleVRUI();
    }
    // The debug key picks no anchor: it opens the menu at the one last stored in `targetLocation`.
    if (debugKeyDown()) ToggleVRUI();
    return;
  }
  if (debugKeyDown()) ToggleVRUI();
  // Left is handled before right, so pressing both in one frame leaves the menu open at the right
  // hand: if closed, it opens left and then moves right; if open at the left, it closes and then
  // opens right.
  if (headset.getDown(menuButton, Controller::LeftTouch)) handPress(Controller::LeftTouch, targetLocationL);
  if (headset.getDown(menuButton, Controller::RightTouch)) handPress(Controller::RightTouch, targetLocationR);
}

// Comparing with the stored anchor tells the cases apart: the hand that holds the menu closes it,
// and the other hand takes it over without closing it.
void VRMenuSystem::handPress(Controller, const Ref<Transform>& location) {
  if (!UIOn) {
    targetLocation = location;
    OpenVRUI();
  } else if (targetLocation == location) {
    CloseVRUI();
  } else {
    targetLocation = location;
    RepositionUI();
  }
}

void VRMenuSystem::ToggleVRUI() {
  if (UIOn) {
    CloseVRUI();
  } else {
    OpenVRUI();
  }
}

void VRMenuSystem::OpenVRUI() {
  vrUIGroup.checked().setActive(true);
  RepositionUI();
  UIOn = true;
}

void VRMenuSystem::CloseVRUI() {
  vrUIGroup.checked().setActive(false);
  UIOn = false;
}

// With the anchor at (0, 1, 0) facing +z, `Offset` (0, 0.2, 0) and `distance` 2, the menu lands at
// (0, 1.2, 2).
void VRMenuSystem::RepositionUI() {
  const Transform& at = targetLocation.checked();
  Transform& group = vrUIGroup.checked().transform();
  const Vec3 start = at.position() + Offset;
  group.setPositionAndRotation(start + at.forward() * distance, at.rotation());
  // The angles are read back after the anchor's rotation is applied, so x and y are the anchor's;
  // writing z as 0 drops the hand's roll.
  const Vec3 euler = group.eulerAngles();
  group.setEulerAngles(Vec3(xOverRide ? xOverRideNum : euler.x, euler.y, 0.0f));
}

}  // namespace fernway
