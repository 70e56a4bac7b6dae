// --stats: percentiles kept in fixed memory, the allocations of steady frames, and GL objects that
// stay level while scenes come and go.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "app/frame_time_histogram.hpp"
#include "app/heap_count.hpp"
#include "app/run_stats.hpp"
#include "app/window_backend.hpp"
#include "content/content.hpp"
#include "gl/gl_api.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/case_name.hpp"

namespace fernway {

namespace gl {
void PrintTo(const GlObjectCounts& c, std::ostream* out) {
  *out << "textures " << c.textures << ", buffers " << c.buffers << ", vertex arrays " << c.vertexArrays
       << ", programs " << c.programs << ", shaders " << c.shaders << ", framebuffers " << c.framebuffers
       << ", renderbuffers " << c.renderbuffers;
}
}  // namespace gl

namespace {

struct Distribution {
  const char* name;
  int count;
  std::function<double(int)> sample;  // the i-th frame time, in ms
};

class HistogramTest : public ::testing::TestWithParam<Distribution> {};

TEST_P(HistogramTest, PercentilesAreWithinOnePercentOfTheExactOnes) {
  const Distribution& d = GetParam();
  FrameTimeHistogram h;
  std::vector<double> values;
  for (int i = 0; i < d.count; ++i) {
    values.push_back(d.sample(i));
    h.add(values.back());
  }
  std::sort(values.begin(), values.end());
  for (double p : {0.0, 0.5, 0.95, 0.99, 1.0}) {
    const double exact = values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
    EXPECT_NEAR(h.percentile(p), exact, exact * 0.012) << "p" << p * 100;
  }
  EXPECT_EQ(h.max(), values.back());
  EXPECT_EQ(h.count(), static_cast<std::uint64_t>(d.count));
}

INSTANTIATE_TEST_SUITE_P(
    FrameTimes, HistogramTest,
    ::testing::Values(Distribution{"Even", 10000, [](int i) { return 0.1 + 0.001 * i; }},
                      // Steady 1.4 ms frames with a 40 ms hitch every 50th.
                      Distribution{"Hitches", 5000, [](int i) { return i % 50 == 0 ? 40.0 : 1.4 + 0.0001 * (i % 7); }},
                      Distribution{"OneValue", 3, [](int) { return 13.9; }},
                      Distribution{"MicrosecondsToSeconds", 2000,
                                   [](int i) { return 0.002 * std::pow(1.01, i % 1000); }}),
    [](const ::testing::TestParamInfo<Distribution>& param) { return testing::caseName(param.param.name); });

TEST(HistogramEdgeTest, EmptyIsZeroAndTimesThatAreNotTimesCountAsZero) {
  FrameTimeHistogram h;
  EXPECT_EQ(h.percentile(0.5), 0.0);
  h.add(std::nan(""));
  h.add(-3.0);
  h.add(0.0);
  EXPECT_EQ(h.percentile(1.0), 0.0);
  h.add(1e9);  // past the last bucket: kept there, reported as what was seen
  EXPECT_EQ(h.max(), 1e9);
  EXPECT_EQ(h.percentile(1.0), 1e9);
}

// Allocates one int each frame and frees the one before.
class AllocatesEachFrame : public Component {
  FERNWAY_COMPONENT(AllocatesEachFrame)

 public:
  static void describe(Describer<AllocatesEachFrame>&) {}
  void onFrame() override { held = std::make_unique<int>(1); }
  std::unique_ptr<int> held;
};

TEST(RunStatsTest, CountsTheAllocationsOfSteadyFramesAfterTheSceneSettled) {
  if (!heapCount()) GTEST_SKIP() << heapUncountedReason();
  FrameDriver driver(1, 72, nullptr);
  Engine& engine = driver.engine();
  RunStats stats(engine);
  engine.scene().createObject("allocating").addComponent<AllocatesEachFrame>();
  driver.run([&](FrameDriver& d) {
    stats.afterFrame(d.engine());
    return d.now() >= 3.0 - 1e-9;
  });
  // The first scene was loaded before the first frame; from a second after it every frame counts.
  EXPECT_NEAR(static_cast<double>(stats.steadyFrames()), 2.0 * 72.0, 2.0);
  EXPECT_EQ(stats.steadyAllocations().news, static_cast<long>(stats.steadyFrames()));
  EXPECT_EQ(stats.steadyAllocations().ownMallocs, static_cast<long>(stats.steadyFrames()));
}

TEST(GlObjectsTest, LoadingScenesBackAndForthKeepsTheRenderersObjectsLevel) {
  FrameDriver driver(1, 72, nullptr);
  Engine& engine = driver.engine();
  desktop::DisplayOptions display;
  display.headless = true;
  display.width = 160;
  display.height = 90;
  ASSERT_TRUE(driver.attach(makeGlBackend(display)));
  ASSERT_TRUE(loadContent(engine, FERNWAY_SOURCE_DIR "/content"));
  const auto visit = [&](const char* scene) {
    ASSERT_TRUE(engine.loadSceneNow(scene));
    const std::uint64_t until = engine.time().frameCount + 4;
    driver.run([&](FrameDriver& d) { return d.engine().time().frameCount >= until; });
  };
  // The caches fill in the first rounds (the second adds one mesh's copy); from then on a round
  // that ends where the last one did holds as many objects.
  std::vector<gl::GlObjectCounts> afterRound;
  for (int round = 0; round < 4; ++round) {
    for (const char* scene : {"Menu", "Meadow", "NightShore"}) visit(scene);
    afterRound.push_back(gl::liveObjects());
  }
  EXPECT_GT(afterRound[0].total(), 0);
  for (std::size_t round = 2; round < afterRound.size(); ++round) EXPECT_EQ(afterRound[round], afterRound[1]) << round;
}

// The program's own report, where it replaces the allocator (or says why it does not).
TEST(StatsProgramTest, ItPrintsBothAllocationCountsOfTheSteadyFramesAndTheGlObjects) {
  const std::string command = std::string(FERNWAY_EXE) +
                              " --headless --scene Meadow --seed 1 --seconds 2.5 --stats --screenshot /dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << out;
#ifdef FERNWAY_SANITIZED
  EXPECT_NE(out.find("stats: heap allocations per steady frame: not counted under the sanitizer build"),
            std::string::npos)
      << out;
#else
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m,
                                std::regex("heap allocations per steady frame: ([0-9.]+) new, ([0-9.]+) malloc "
                                           "\\(([0-9.]+) from fernway's own code\\) over ([0-9]+) frames")))
      << out;
  // The drawn frames allocate in the GL driver (llvmpipe bins each draw): mallocs, not news.
  EXPECT_GT(std::stod(m[2]), 0.0);
  EXPECT_GE(std::stod(m[2]), std::stod(m[1]));
  EXPECT_NEAR(std::stoi(m[4]), 1.5 * 72, 2);
#endif
  std::smatch gl;
  ASSERT_TRUE(std::regex_search(out, gl, std::regex("stats: GL objects ([0-9]+) \\(textures [0-9]+, buffers [0-9]+")))
      << out;
  EXPECT_GT(std::stoi(gl[1]), 0);
}

}  // namespace
}  // namespace fernway
