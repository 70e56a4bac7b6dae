#pragma once

#include <string>

namespace fernway::desktop {

// A series of screenshots every so many seconds, numbered frame_00000.png, frame_00001.png...
// in one folder (made when the first is due).
class ScreenshotSchedule {
 public:
  // `every` ≤ 0: no series.
  ScreenshotSchedule(double every, std::string dir) : every_(every), dir_(std::move(dir)) {}

  // Whether a shot is due at `now` (seconds of application time).
  bool due(double now) const { return every_ > 0.0 && now >= next_; }
  // The path of the shot that is due, moving the schedule on to the next one.
  std::string next();

 private:
  double every_;
  std::string dir_;
  double next_ = 0.0;
  int index_ = 0;
};

}  // namespace fernway::desktop
