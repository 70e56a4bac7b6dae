/*
 * Turns OpenXR input into controller slots and sends vibration back. Creation builds one action
 * set, suggests bindings for two controller profiles and attaches the set to the session. After
 * that, a profile change decides which slot each hand fills, and each frame's read syncs the
 * actions and rewrites just those slots. Until a profile change has assigned a slot, reading
 * yields nothing for that hand. Actions are found by name throughout, so the names in the action
 * table, the binding lists and the reading code must agree.
 */
#include "platform/xr/openxr/openxr_bindings.hpp"

#include <algorithm>
#include <cstring>

#include "platform/xr/openxr/openxr_axes.hpp"

namespace fernway {

namespace {

struct ActionKind {
  const char* name;
  XrActionType type;
};
// One action serves both hands; the hand's path, passed as a subaction path, tells them apart when
// reading. The type fixes which getter may be used: asking for the float state of a boolean action
// is an error in OpenXR, which the readers here would turn into zero.
constexpr ActionKind kActions[] = {
    {"trigger", XR_ACTION_TYPE_FLOAT_INPUT},
    {"squeeze", XR_ACTION_TYPE_FLOAT_INPUT},
    {"stick", XR_ACTION_TYPE_VECTOR2F_INPUT},
    {"touchpad", XR_ACTION_TYPE_VECTOR2F_INPUT},
    {"face_lower", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"face_upper", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"menu", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"back", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"stick_click", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"touchpad_click", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"trigger_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"thumb_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"aim", XR_ACTION_TYPE_POSE_INPUT},
    {"haptic", XR_ACTION_TYPE_VIBRATION_OUTPUT},
};

constexpr const char* kHands[] = {"/user/hand/left", "/user/hand/right"};

// Controller slots by profile: the touch pair, or the one-touchpad controller in either hand.
constexpr int kTouchSlots[] = {0, 1};
// A slot is both the index into the state's controllers and the bit number in its connected mask:
// a touchpad controller in the left hand is slot 2, so mask bit 4.
constexpr int kTouchpadSlots[] = {2, 3};

}  // namespace

const std::vector<SuggestedBinding>& suggestedBindings(const std::string& profile) {
  // Several paths may feed one action: OpenXR combines boolean sources with a logical or, so a
  // thumb resting on the stick, X or Y sets the left thumb_touch. Menu is bound on the left hand
  // alone, so the right hand reads it as inactive.
  static const std::vector<SuggestedBinding> touch = {
      {"trigger", "/user/hand/left/input/trigger/value"},
      {"trigger", "/user/hand/right/input/trigger/value"},
      {"squeeze", "/user/hand/left/input/squeeze/value"},
      {"squeeze", "/user/hand/right/input/squeeze/value"},
      {"stick", "/user/hand/left/input/thumbstick"},
      {"stick", "/user/hand/right/input/thumbstick"},
      {"stick_click", "/user/hand/left/input/thumbstick/click"},
      {"stick_click", "/user/hand/right/input/thumbstick/click"},
      {"face_lower", "/user/hand/left/input/x/click"},
      {"face_lower", "/user/hand/right/input/a/click"},
      {"face_upper", "/user/hand/left/input/y/click"},
      {"face_upper", "/user/hand/right/input/b/click"},
      {"menu", "/user/hand/left/input/menu/click"},
      {"trigger_touch", "/user/hand/left/input/trigger/touch"},
      {"trigger_touch", "/user/hand/right/input/trigger/touch"},
      {"thumb_touch", "/user/hand/left/input/thumbstick/touch"},
      {"thumb_touch", "/user/hand/left/input/x/touch"},
      {"thumb_touch", "/user/hand/left/input/y/touch"},
      {"thumb_touch", "/user/hand/right/input/thumbstick/touch"},
      {"thumb_touch", "/user/hand/right/input/a/touch"},
      {"thumb_touch", "/user/hand/right/input/b/touch"},
      {"aim", "/user/hand/left/input/aim/pose"},
      {"aim", "/user/hand/right/input/aim/pose"},
      {"haptic", "/user/hand/left/output/haptic"},
      {"haptic", "/user/hand/right/output/haptic"},
  };
  // The trigger is bound to a click here although its action is a float; the runtime converts it
  // to 0.0 or 1.0. Squeeze, stick, menu and haptic have no entry, so they stay inactive with this
  // controller.
  static const std::vector<SuggestedBinding> touchpad = {
      {"touchpad", "/user/hand/left/input/trackpad"},
      {"touchpad", "/user/hand/right/input/trackpad"},
      {"touchpad_click", "/user/hand/left/input/trackpad/click"},
      {"touchpad_click", "/user/hand/right/input/trackpad/click"},
      {"thumb_touch", "/user/hand/left/input/trackpad/touch"},
      {"thumb_touch", "/user/hand/right/input/trackpad/touch"},
      {"trigger", "/user/hand/left/input/trigger/click"},
      {"trigger", "/user/hand/right/input/trigger/click"},
      {"back", "/user/hand/left/input/back/click"},
      {"back", "/user/hand/right/input/back/click"},
      {"aim", "/user/hand/left/input/aim/pose"},
      {"aim", "/user/hand/right/input/aim/pose"},
  };
  static const std::vector<SuggestedBinding> none;
  if (profile == kTouchProfile) return touch;
  if (profile == kTouchpadProfile) return touchpad;
  return none;
}

// The order matters: OpenXR accepts new actions and suggested bindings only until the set is
// attached, and a session takes its action sets once. A failure returns at once and keeps the
// handles made so far, which destroy() can release.
Result<void> OpenXrBindings::create(XrInstance instance, XrSession session) {
  instance_ = instance;
  XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
  // Copying one character less than the buffer leaves the last byte zero from the initialisation,
  // so the name is always terminated.
  std::strncpy(setInfo.actionSetName, "fernway", XR_MAX_ACTION_SET_NAME_SIZE - 1);
  std::strncpy(setInfo.localizedActionSetName, "fernway", XR_MAX_LOCALIZED_ACTION_SET_NAME_SIZE - 1);
  if (XR_FAILED(xrCreateActionSet(instance, &setInfo, &set_))) return Failure{"creating the OpenXR actions failed"};
  for (std::size_t i = 0; i < 2; ++i) xrStringToPath(instance, kHands[i], &hands_[i].path);
  const XrPath both[] = {hands_[0].path, hands_[1].path};
  for (const ActionKind& kind : kActions) {
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    std::strncpy(info.actionName, kind.name, XR_MAX_ACTION_NAME_SIZE - 1);
    std::strncpy(info.localizedActionName, kind.name, XR_MAX_LOCALIZED_ACTION_NAME_SIZE - 1);
    info.actionType = kind.type;
    info.countSubactionPaths = 2;
    info.subactionPaths = both;
    XrAction a = XR_NULL_HANDLE;
    if (XR_FAILED(xrCreateAction(set_, &info, &a)))
      return Failure{std::string("creating the action ") + kind.name + " failed"};
    actions_.emplace_back(kind.name, a);
  }
  xrStringToPath(instance, kTouchProfile, &touch_);
  xrStringToPath(instance, kTouchpadProfile, &touchpad_);
  for (const char* profile : {kTouchProfile, kTouchpadProfile}) {
    // A profile's bindings go in as one list, because a later suggestion for the same profile
    // replaces the earlier one.
    std::vector<XrActionSuggestedBinding> list;
    for (const SuggestedBinding& b : suggestedBindings(profile)) {
      XrPath path = XR_NULL_PATH;
      xrStringToPath(instance, b.path, &path);
      list.push_back({action(b.action), path});
    }
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    xrStringToPath(instance, profile, &suggested.interactionProfile);
    suggested.countSuggestedBindings = static_cast<std::uint32_t>(list.size());
    suggested.suggestedBindings = list.data();
    // A runtime that does not know a profile refuses it; the other may still fit.
    xrSuggestInteractionProfileBindings(instance, &suggested);
  }
  for (Hand& h : hands_) {
    // The aim action covers both hands, so each space names its hand's path. The pose offset is
    // the identity (quaternion w = 1), which leaves the aim pose unshifted.
    XrActionSpaceCreateInfo info{
        XR_TYPE_ACTION_SPACE_CREATE_INFO, nullptr, action("aim"), h.path, {{0, 0, 0, 1}, {0, 0, 0}}};
    if (XR_FAILED(xrCreateActionSpace(session, &info, &h.pose))) return Failure{"creating the hand spaces failed"};
  }
  XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO, nullptr, 1, &set_};
  if (XR_FAILED(xrAttachSessionActionSets(session, &attach))) return Failure{"attaching the OpenXR actions failed"};
  return {};
}

// Call this while the session still exists, since the spaces belong to it. Destroying the set also
// destroys its actions, so their list is just cleared. Handles are nulled, which makes a second
// call harmless.
void OpenXrBindings::destroy() {
  for (Hand& h : hands_) {
    if (h.pose) xrDestroySpace(h.pose);
    h.pose = XR_NULL_HANDLE;
  }
  if (set_) xrDestroyActionSet(set_);
  set_ = XR_NULL_HANDLE;
  actions_.clear();
}

// A linear search by text; an unknown name gives a null handle, so a misspelling shows up at run
// time and not when compiling.
XrAction OpenXrBindings::action(const char* name) const {
  for (const auto& [n, a] : actions_)
    if (n == name) return a;
  return XR_NULL_HANDLE;
}

void OpenXrBindings::profilesChanged(XrSession session, DeviceState& state) {
  for (std::size_t i = 0; i < 2; ++i) {
    XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
    // The slot is dropped first, so a failed query, an empty hand or an unknown profile ends as
    // not connected. With touch controllers in both hands the slots are 0 and 1 and the mask
    // becomes 3.
    hands_[i].slot = -1;
    if (XR_FAILED(xrGetCurrentInteractionProfile(session, hands_[i].path, &profile))) continue;
    if (profile.interactionProfile == touch_) hands_[i].slot = kTouchSlots[i];
    if (profile.interactionProfile == touchpad_) hands_[i].slot = kTouchpadSlots[i];
  }
  state.connected = 0;
  for (const Hand& h : hands_)
    if (h.slot >= 0) state.connected |= 1u << h.slot;
}

// An action with no source bound for the current profile is inactive and reads as released, as
// does a failed call. The float and vector readers give zero in the same cases, so read() can ask
// for every action whatever the controller.
bool OpenXrBindings::boolean(XrSession session, const char* name, XrPath hand) const {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, action(name), hand};
  XrActionStateBoolean s{XR_TYPE_ACTION_STATE_BOOLEAN};
  return XR_SUCCEEDED(xrGetActionStateBoolean(session, &info, &s)) && s.isActive && s.currentState;
}

float OpenXrBindings::number(XrSession session, const char* name, XrPath hand) const {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, action(name), hand};
  XrActionStateFloat s{XR_TYPE_ACTION_STATE_FLOAT};
  return XR_SUCCEEDED(xrGetActionStateFloat(session, &info, &s)) && s.isActive ? s.currentState : 0.0f;
}

Vec2 OpenXrBindings::vector(XrSession session, const char* name, XrPath hand) const {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, action(name), hand};
  XrActionStateVector2f s{XR_TYPE_ACTION_STATE_VECTOR2F};
  if (XR_FAILED(xrGetActionStateVector2f(session, &info, &s)) || !s.isActive) return Vec2(0.0f);
  return {s.currentState.x, s.currentState.y};
}

void OpenXrBindings::read(XrSession session, XrSpace space, XrTime time, DeviceState& state) {
  // The null subaction path syncs the set for both hands at once.
  const XrActiveActionSet active{set_, XR_NULL_PATH};
  XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO, nullptr, 1, &active};
  // Compare with XR_SUCCESS and not XR_SUCCEEDED: an unfocused session returns
  // XR_SESSION_NOT_FOCUSED, which also counts as a success code.
  const bool focused = xrSyncActions(session, &sync) == XR_SUCCESS;
  for (const Hand& h : hands_) {
    if (h.slot < 0) continue;
    ControllerState& c = state.controllers[static_cast<std::size_t>(h.slot)];
    // The slot is reset each frame so that no press outlives its release, but the last pose is
    // carried over in case tracking has none now.
    const Vec3 position = c.position;
    const Quat rotation = c.rotation;
    c = ControllerState{};
    c.position = position, c.rotation = rotation;
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    const XrSpaceLocationFlags posed = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
    // Both flags are required, so position and rotation change together or not at all. A runtime
    // position of (1, 2, -3) is stored as (1, 2, 3).
    if (XR_SUCCEEDED(xrLocateSpace(h.pose, space, time, &location)) && (location.locationFlags & posed) == posed) {
      c.position = toOurs(location.pose.position);
      c.rotation = toOurs(location.pose.orientation);
    }
    // Poses were updated above even without focus; only the inputs stay at their reset values.
    if (!focused) continue;
    auto press = [&](const char* name, Button b) {
      if (boolean(session, name, h.path)) c.buttons |= bits(b);
    };
    press("face_lower", Button::One);
    press("face_upper", Button::Two);
    press("menu", Button::Start);
    press("back", Button::Back);
    press("stick_click", Button::PrimaryThumbstick);
    press("touchpad_click", Button::PrimaryTouchpad);
    c.axis1D[static_cast<std::size_t>(Axis1D::PrimaryIndexTrigger)] = number(session, "trigger", h.path);
    c.axis1D[static_cast<std::size_t>(Axis1D::PrimaryHandTrigger)] = number(session, "squeeze", h.path);
    c.axis2D[static_cast<std::size_t>(Axis2D::PrimaryThumbstick)] = vector(session, "stick", h.path);
    c.axis2D[static_cast<std::size_t>(Axis2D::PrimaryTouchpad)] = vector(session, "touchpad", h.path);
    c.nearTouch[static_cast<std::size_t>(NearTouch::PrimaryIndexTrigger)] = boolean(session, "trigger_touch", h.path);
    c.nearTouch[static_cast<std::size_t>(NearTouch::PrimaryThumbButtons)] = boolean(session, "thumb_touch", h.path);
  }
}

void OpenXrBindings::vibrate(XrSession session, bool right, float amplitude, std::int64_t durationNs) {
  XrHapticActionInfo info{XR_TYPE_HAPTIC_ACTION_INFO, nullptr, action("haptic"), hands_[right ? 1 : 0].path};
  // Zero or less stops a running vibration, and anything above 1 is capped: 1.5 plays as 1.0. The
  // duration is in nanoseconds, and the runtime picks the frequency.
  if (amplitude <= 0.0f) {
    xrStopHapticFeedback(session, &info);
    return;
  }
  XrHapticVibration vibration{XR_TYPE_HAPTIC_VIBRATION, nullptr, durationNs, XR_FREQUENCY_UNSPECIFIED,
                              std::min(amplitude, 1.0f)};
  xrApplyHapticFeedback(session, &info, reinterpret_cast<const XrHapticBaseHeader*>(&vibration));
}

}  // namespace fernway
