/*
 * Opens a desktop::Display with the display variables cleared from the environment and checks the
 * headless fallback and the screenshots written to disk. Tests that render call beforeFrame() and
 * then run the engine for each frame; the final screenshot is checked after finish(). A machine
 * that can make no OpenGL context skips the tests.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "app/desktop/display.hpp"
#include "gl/surface.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

class DisplayTest : public EngineFixture {
 protected:
  void SetUp() override {
    // The 8×8 surface only proves that a context can be made, and is gone again before the test
    // opens its display.
    if (auto probe = gl::HeadlessSurface::create(8, 8); !probe) {
      GTEST_SKIP() << "no OpenGL context can be made here: " << probe.error();
    }
    // One folder per test: CTest runs them side by side.
    dir = fs::path(::testing::TempDir()) /
          (std::string("fernway_display_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
      // This changes the whole process, so the old values are kept in `saved` for TearDown to put
      // back.
      unsetenv(name);
    }
  }
  void TearDown() override {
    fs::remove_all(dir);
    // Only variables that were set before are in the list; the others stay unset.
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  }

  desktop::DisplayOptions small() const {
    desktop::DisplayOptions o;
    o.width = 64;
    o.height = 36;
    return o;
  }

  fs::path dir;
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(DisplayTest, WithoutADisplayTheWindowModeFallsBackToHeadlessAndSaysSo) {
  auto display = desktop::Display::open(engine, small());
  EXPECT_EQ(display->mode(), desktop::Display::Mode::Headless);
  EXPECT_TRUE(engine.log().contains("No display found: rendering headless offscreen"));
  EXPECT_TRUE(display->beforeFrame());
}

TEST_F(DisplayTest, TheLastFrameIsWrittenWhenTheRunEnds) {
  desktop::DisplayOptions o = small();
  o.headless = true;
  o.screenshot = (dir / "out.png").string();
  // SetUp removed the folder, so it is made here for the file.
  fs::create_directories(dir);
  auto display = desktop::Display::open(engine, o);
  for (int i = 0; i < 3; ++i) {
    display->beforeFrame();
    engine.runFrame(kDt);
  }
  EXPECT_TRUE(display->finish());
  EXPECT_TRUE(fs::exists(o.screenshot));
  EXPECT_FALSE(engine.log().contains("No display found"));  // headless was asked for
}

TEST_F(DisplayTest, ASeriesIsWrittenEverySoManySeconds) {
  desktop::DisplayOptions o = small();
  o.headless = true;
  o.screenshotEvery = 0.25;
  o.screenshotDir = (dir / "series").string();
  auto display = desktop::Display::open(engine, o);
  // 1 s at 1/64 s a frame: shots at 0, 0.25, 0.5, 0.75 (and 1.0 is not reached).
  for (int i = 0; i < 64; ++i) {
    display->beforeFrame();
    engine.runFrame(kDt);
  }
  std::vector<std::string> names;
  // The test never makes this folder; iterating throws if the display has not made it.
  for (const auto& e : fs::directory_iterator(o.screenshotDir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names,
              ::testing::ElementsAre("frame_00000.png", "frame_00001.png", "frame_00002.png", "frame_00003.png"));
}

}  // namespace
}  // namespace fernway::testing
