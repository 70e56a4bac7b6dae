#pragma once
// Hands tracked by the runtime (XR_EXT_hand_tracking): both hands' 26 joints each frame, read as
// touch controllers (HandGestures) in place of the controllers while the runtime reports them.

#include <array>
#include <cstdint>

#include <openxr/openxr.h>

#include "platform/xr/hand_gestures.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

class OpenXrHands {
 public:
  // Whether the instance should enable the extension: the runtime offers it.
  static const char* extensionName();
  // Trackers for both hands where the system tracks hands; none otherwise (nothing changes).
  void create(XrInstance instance, XrSystemId system, XrSession session);
  void destroy();
  // After the controllers were read: each tracked hand's joints, and its touch slot from them.
  // `controllers` is the controller mask the runtime's profiles give; a hand adds its own slot.
  void read(XrSpace space, XrTime time, std::uint32_t controllers, DeviceState& state);

 private:
  struct Hand {
    XrHandTrackerEXT tracker = XR_NULL_HANDLE;
    HandGestures gestures;
    bool drove = false;  // the slot was the hand's last frame
  };
  PFN_xrLocateHandJointsEXT locate_ = nullptr;
  PFN_xrDestroyHandTrackerEXT destroy_ = nullptr;
  std::array<Hand, 2> hands_{};  // left, right
};

}  // namespace fernway
