#pragma once
// The action set: every button, trigger, stick, touchpad, near-touch sensor and hand pose the
// headset service exposes, suggested for the touch-style pair and the one-touchpad controller,
// and read back into the service's controller slots.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <openxr/openxr.h>

#include "platform/core/result.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

inline constexpr const char* kTouchProfile = "/interaction_profiles/oculus/touch_controller";
inline constexpr const char* kTouchpadProfile = "/interaction_profiles/oculus/go_controller";

// One suggested binding: an action of ours and the input path of one profile it reads.
struct SuggestedBinding {
  const char* action;
  const char* path;
};
// The bindings suggested for a profile (for the table in the docs and the tests).
const std::vector<SuggestedBinding>& suggestedBindings(const std::string& profile);

class OpenXrBindings {
 public:
  Result<void> create(XrInstance instance, XrSession session);
  void destroy();
  // The runtime changed which controller is in which hand: the connected slots follow.
  void profilesChanged(XrSession session, DeviceState& state);
  // This frame's values into the hands' slots (a focused session only; otherwise all released).
  void read(XrSession session, XrSpace space, XrTime time, DeviceState& state);
  void vibrate(XrSession session, bool right, float amplitude, std::int64_t durationNs);

 private:
  struct Hand {
    XrPath path = XR_NULL_PATH;
    XrSpace pose = XR_NULL_HANDLE;
    int slot = -1;  // the controller slot its profile puts it in, -1 when none
  };
  XrAction action(const char* name) const;
  bool boolean(XrSession session, const char* name, XrPath hand) const;
  float number(XrSession session, const char* name, XrPath hand) const;
  Vec2 vector(XrSession session, const char* name, XrPath hand) const;

  XrInstance instance_ = XR_NULL_HANDLE;
  XrActionSet set_ = XR_NULL_HANDLE;
  std::vector<std::pair<std::string, XrAction>> actions_;
  std::array<Hand, 2> hands_{};  // left, right
  XrPath touch_ = XR_NULL_PATH, touchpad_ = XR_NULL_PATH;
};

}  // namespace fernway
