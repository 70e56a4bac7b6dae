#pragma once
// Records what a person does with the simulated headset (in the window: keyboard, mouse and
// gamepad) as an input script that --script plays back: every button and axis change as it
// happens, and head and hand poses a few times a second while they move.

#include <cstddef>
#include <string>

#include "platform/xr/headset.hpp"

namespace fernway {

class InputRecorder {
 public:
  // Poses are sampled this often while they move; a button or axis change writes them at once.
  static constexpr double kPoseInterval = 0.1;

  // `start` is the device as the run begins, which a replay starts from too.
  InputRecorder(const DeviceState& start, eHMD kind);

  // After each frame: what changed in the frame that started at `at`.
  void sample(double at, const DeviceState& state);

  std::string script() const;
  std::size_t steps() const { return steps_; }

 private:
  void poses(double at, const DeviceState& state, bool force);
  void add(double at, const std::string& action);

  eHMD kind_;
  DeviceState last_;   // buttons and axes as last written
  DeviceState posed_;  // poses as last written
  double lastPoseAt_ = 0.0;
  std::string text_;
  std::size_t steps_ = 0;
};

}  // namespace fernway
