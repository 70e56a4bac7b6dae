/*
 * Names each screenshot of the series and moves the due time on.
 */
#include "app/desktop/screenshot_schedule.hpp"

#include <cstdio>
#include <filesystem>

namespace fernway::desktop {

std::string ScreenshotSchedule::next() {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", index_++);
  // Steps from the planned time, so late frames add no drift.
  next_ += every_;
  return (std::filesystem::path(dir_) / name).string();
}

}  // namespace fernway::desktop
