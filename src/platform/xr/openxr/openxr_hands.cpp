/*
 * Lets tracked hands stand in for touch controllers. Creation makes a tracker per hand if the
 * system supports it; each frame's read locates the joints, converts them to our axes and lets the
 * gestures fill the hand's slot. It has to run after the controllers were read, because it
 * overwrites their slot while a hand drives it and otherwise leaves a connected controller's
 * values alone.
 */
#include "platform/xr/openxr/openxr_hands.hpp"

#include "platform/xr/openxr/openxr_axes.hpp"

namespace fernway {

namespace {

// Extension functions are fetched from the instance at run time; null means the runtime does not
// provide the function.
template <typename F>
F lookup(XrInstance instance, const char* name) {
  F f = nullptr;
  if (XR_FAILED(xrGetInstanceProcAddr(instance, name, reinterpret_cast<PFN_xrVoidFunction*>(&f)))) return nullptr;
  return f;
}

}  // namespace

const char* OpenXrHands::extensionName() { return XR_EXT_HAND_TRACKING_EXTENSION_NAME; }

void OpenXrHands::create(XrInstance instance, XrSystemId system, XrSession session) {
  XrSystemHandTrackingPropertiesEXT tracking{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
  XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES, &tracking};
  // The tracking struct is chained into the properties, so this one call fills both. It starts
  // zeroed, and a runtime that ignores it reads as no support.
  if (XR_FAILED(xrGetSystemProperties(instance, system, &properties)) || !tracking.supportsHandTracking) return;
  auto make = lookup<PFN_xrCreateHandTrackerEXT>(instance, "xrCreateHandTrackerEXT");
  locate_ = lookup<PFN_xrLocateHandJointsEXT>(instance, "xrLocateHandJointsEXT");
  destroy_ = lookup<PFN_xrDestroyHandTrackerEXT>(instance, "xrDestroyHandTrackerEXT");
  // Trackers are made only once all three functions are there, so a non-null tracker implies that
  // locating and destroying can be called.
  if (!make || !locate_ || !destroy_) return;
  for (int side = 0; side < 2; ++side) {
    XrHandTrackerCreateInfoEXT info{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT, nullptr,
                                    side == 0 ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT, XR_HAND_JOINT_SET_DEFAULT_EXT};
    // One side failing leaves the other usable; its null tracker makes read() treat that hand as
    // untracked.
    if (XR_FAILED(make(session, &info, &hands_[static_cast<std::size_t>(side)].tracker))) {
      hands_[static_cast<std::size_t>(side)].tracker = XR_NULL_HANDLE;
    }
  }
}

void OpenXrHands::destroy() {
  for (Hand& h : hands_) {
    if (h.tracker && destroy_) destroy_(h.tracker);
    h.tracker = XR_NULL_HANDLE;
  }
}

void OpenXrHands::read(XrSpace space, XrTime time, std::uint32_t controllers, DeviceState& state) {
  // Starting from the controllers' mask drops the bit a hand added last frame; it is added again
  // below only if the hand still drives.
  state.connected = controllers;
  for (std::size_t side = 0; side < 2; ++side) {
    Hand& h = hands_[side];
    TrackedHand& tracked = state.hands[side];
    tracked.tracked = false;
    if (h.tracker) {
      std::array<XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT> joints{};
      XrHandJointLocationsEXT located{XR_TYPE_HAND_JOINT_LOCATIONS_EXT, nullptr, XR_FALSE, XR_HAND_JOINT_COUNT_EXT,
                                      joints.data()};
      XrHandJointsLocateInfoEXT info{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT, nullptr, space, time};
      if (XR_SUCCEEDED(locate_(h.tracker, &info, &located)) && located.isActive) {
        const XrSpaceLocationFlags posed =
            XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
        tracked.tracked = true;
        for (std::size_t j = 0; j < kHandJoints; ++j) {
          // One joint without a valid position and rotation makes the whole hand untracked for
          // this frame.
          if ((joints[j].locationFlags & posed) != posed) tracked.tracked = false;
          tracked.positions[j] = toOurs(joints[j].pose.position);
          tracked.rotations[j] = toOurs(joints[j].pose.orientation);
        }
      }
    }
    const std::uint32_t slotBit = side == 0 ? static_cast<std::uint32_t>(Controller::LeftTouch)
                                            : static_cast<std::uint32_t>(Controller::RightTouch);
    ControllerState& slot = state.controllers[side];
    if (state.inputFocus && h.gestures.read(tracked, slot)) {
      h.drove = true;
      state.connected |= slotBit;
      continue;
    }
    tracked.tracked = false;  // what the gestures refused (a NaN joint) is not shown either
    h.gestures.reset();
    // This runs once, on the frame the hand lets go. If a controller is connected in that slot,
    // its fresh values are already there and must not be cleared.
    if (h.drove && !(controllers & slotBit)) {
      // No controller takes the slot back: nothing stays pressed, the hand stays where it was.
      const ControllerState last = slot;
      slot = ControllerState{};
      slot.position = last.position;
      slot.rotation = last.rotation;
    }
    h.drove = false;
  }
}

}  // namespace fernway
