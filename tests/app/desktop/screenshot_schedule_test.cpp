/*
 * Checks at which times a ScreenshotSchedule says a shot is due, and the file names it hands out.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "app/desktop/screenshot_schedule.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotScheduleTest, ShotsAreDueEverySoManySecondsFromTheStart) {
  const fs::path dir = fs::path(::testing::TempDir()) / "fernway_schedule";
  fs::remove_all(dir);
  desktop::ScreenshotSchedule schedule(0.5, dir.string());
  std::vector<std::string> shots;
  // With 0.5 s between shots, 0.0, 0.5 and 1.0 are due; 0.1, 0.49, 0.7 and 1.2 fall in between and
  // take no number.
  for (double now : {0.0, 0.1, 0.49, 0.5, 0.7, 1.0, 1.2}) {
    if (schedule.due(now)) shots.push_back(fs::path(schedule.next()).filename().string());
  }
  EXPECT_THAT(shots, ::testing::ElementsAre("frame_00000.png", "frame_00001.png", "frame_00002.png"));
  EXPECT_TRUE(fs::is_directory(dir));
  fs::remove_all(dir);
}

TEST(ScreenshotScheduleTest, WithoutAnIntervalNoShotIsEverDue) {
  const desktop::ScreenshotSchedule schedule(0.0, "unused");
  EXPECT_FALSE(schedule.due(0.0));
  EXPECT_FALSE(schedule.due(100.0));
}

}  // namespace
}  // namespace fernway::testing
