#include <algorithm>

#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "app/heap_release.hpp"
#include "platform/xr/headset.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

// Counts the calls a window would get and closes after `openFrames`.
class FakeWindow : public FrameBackend {
 public:
  FakeWindow(int openFrames, int* began, int* ended) : openFrames_(openFrames), began_(began), ended_(ended) {}
  Result<void> attach(Engine&) override { return {}; }
  bool beginFrame(Engine&) override { return ++*began_ <= openFrames_; }
  void endFrame(Engine&) override {
    ++*ended_;
    if (clock_) *clock_ += frameCost_;
  }
  bool realTime() const override { return realTime_; }
  bool pacesFrames() const override { return paced_; }
  double frameInterval() const override { return interval_; }
  bool realTime_ = false;
  bool paced_ = false;       // waits for its frames itself, as a headset runtime does
  double interval_ = 0.0;    // between its frames' display times
  double* clock_ = nullptr;  // a test clock that each frame's work moves on by frameCost_
  double frameCost_ = 0.0;

 private:
  int openFrames_;
  int* began_;
  int* ended_;
};

TEST(HeapReleaseTest, GivesTheHeapBackOnceASecondAfterEachSceneLoad) {
  Engine engine{1};
  for (const char* name : {"A", "B"}) engine.sceneList().add(name, [](Scene&) -> Result<void> { return {}; });
  HeapRelease release;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      engine.runFrame(0.125f);
      release.afterFrame(engine);
    }
  };
  ASSERT_TRUE(engine.loadSceneNow("A"));
  frames(7);
  EXPECT_EQ(release.releases(), 0u) << "before a second has passed";
  frames(2);
  EXPECT_EQ(release.releases(), 1u);
  frames(40);
  EXPECT_EQ(release.releases(), 1u) << "once a load, not every frame";
  for (const char* name : {"B", "A"}) {
    ASSERT_TRUE(engine.loadSceneNow(name));
    frames(12);
  }
  EXPECT_EQ(release.releases(), 3u);
}

TEST(FrameDriverTest, RunsUntilTheBackendClosesAndCountsWholeFrames) {
  FrameDriver driver(1, 50, nullptr);
  int began = 0, ended = 0;
  ASSERT_TRUE(driver.attach(std::make_unique<FakeWindow>(10, &began, &ended)));
  EXPECT_EQ(driver.run([](FrameDriver&) { return false; }), 10u);
  EXPECT_EQ(ended, 10);
  EXPECT_EQ(began, 11);
  EXPECT_DOUBLE_EQ(driver.now(), 0.2);
  EXPECT_FALSE(driver.windowed());
}

TEST(FrameDriverTest, AppliesScriptStepsInTheFirstFrameAtOrAfterTheirTime) {
  FrameDriver driver(1, 10, nullptr);
  std::vector<double> appliedAt;
  for (double at : {0.0, 0.25, 0.3}) {
    driver.script().add({at, "step", [&driver, &appliedAt](SimulatedHeadset&) { appliedAt.push_back(driver.now()); }});
  }
  driver.run([](FrameDriver& d) { return d.now() >= 1.0; });
  ASSERT_EQ(appliedAt.size(), 3u);
  EXPECT_DOUBLE_EQ(appliedAt[0], 0.0);
  EXPECT_DOUBLE_EQ(appliedAt[1], 0.3);
  EXPECT_DOUBLE_EQ(appliedAt[2], 0.3);
  EXPECT_EQ(driver.timeline().entries().size(), 3u);
}

// A test clock: the window's frames move it on, and a sleep waits until its time.
struct TestClock {
  double now = 0.0;
  FrameClock clock() {
    return {[this] { return now; }, [this](double until) { now = std::max(now, until); }};
  }
};

struct Pacing {
  const char* name;
  FramePacing pacing;
  bool window;
  double frameCost;     // seconds of work per frame
  double expectedTime;  // of the run after 10 frames at 50 fps
  double expectedFrameTime;
  double displayInterval = -1.0;  // of a backend that paces its frames; < 0: one that does not
};

class PacingTest : public ::testing::TestWithParam<Pacing> {};

TEST_P(PacingTest, FramesLastWhatTheModeSays) {
  const Pacing& c = GetParam();
  FrameDriver driver(1, 50, nullptr);
  int began = 0, ended = 0;
  auto window = std::make_unique<FakeWindow>(10, &began, &ended);
  TestClock clock;
  window->realTime_ = c.window;
  window->clock_ = &clock.now;
  window->frameCost_ = c.frameCost;
  window->paced_ = c.displayInterval >= 0.0;
  window->interval_ = std::max(c.displayInterval, 0.0);
  ASSERT_TRUE(driver.attach(std::move(window)));
  driver.setPacing(c.pacing, clock.clock());
  driver.run([](FrameDriver&) { return false; });
  EXPECT_NEAR(driver.now(), c.expectedTime, 1e-6);
  EXPECT_NEAR(driver.engine().time().time, c.expectedTime, 1e-4);
  EXPECT_NEAR(driver.lastFrameTime(), c.expectedFrameTime, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacingTest,
    ::testing::Values(
        // A window on a machine twice too slow keeps time with the wall clock (the first frame
        // is the nominal 1/fps)...
        Pacing{"window_on_a_slow_machine", FramePacing::WallClock, true, 0.04, 0.02 + 9 * 0.04, 0.04},
        // ...never runs frames shorter than 1/fps on a fast one...
        Pacing{"window_on_a_fast_machine", FramePacing::WallClock, true, 0.001, 0.2, 0.02},
        // ...and drops what is beyond 0.1 s after a hitch.
        Pacing{"window_after_hitches", FramePacing::WallClock, true, 5.0, 0.02 + 9 * 0.1, 0.1},
        // Fixed frames stay exact however long they take, in a window too.
        Pacing{"fixed_in_a_window", FramePacing::Fixed, true, 0.04, 0.2, 0.02},
        // Wall-clock pacing means nothing without a window: headless runs are fixed.
        Pacing{"headless", FramePacing::WallClock, false, 0.04, 0.2, 0.02},
        // A headset's world moves on by its runtime's display times (here 20 Hz), however
        // cheap the frame...
        Pacing{"headset_at_20_hz", FramePacing::WallClock, true, 0.001, 0.5, 0.05, 0.05},
        // ...with the same limit after a hitch...
        Pacing{"headset_after_a_hitch", FramePacing::WallClock, true, 0.001, 1.0, 0.1, 0.4},
        // ...and the driver's own frame time before the runtime gives one.
        Pacing{"headset_without_display_times", FramePacing::WallClock, true, 0.001, 0.2, 0.02, 0.0}),
    testing::byName);

}  // namespace
}  // namespace fernway
