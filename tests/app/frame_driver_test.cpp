#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {
namespace {

// Counts the calls a window would get and closes after `openFrames`.
class FakeWindow : public FrameBackend {
 public:
  FakeWindow(int openFrames, int* began, int* ended) : openFrames_(openFrames), began_(began), ended_(ended) {}
  Result<void> attach(Engine&) override { return {}; }
  bool beginFrame(Engine&) override { return ++*began_ <= openFrames_; }
  void endFrame(Engine&) override { ++*ended_; }
  bool realTime() const override { return false; }

 private:
  int openFrames_;
  int* began_;
  int* ended_;
};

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

}  // namespace
}  // namespace fernway
