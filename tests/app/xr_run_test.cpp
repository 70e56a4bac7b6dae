// fernway on the test OpenXR runtime: the whole program, with poses, the trigger and session
// states scripted in the runtime, and the eyes' images read back from it.

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/frame_driver.hpp"
#include "app/tour.hpp"
#include "content/content.hpp"
#include "platform/core/log.hpp"
#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"
#include "runtime_control.hpp"
#include "shell/first_run.hpp"

// Debian's OpenXR loader 1.0.20 keeps a few of its own allocations per instance past
// xrDestroyInstance; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libopenxr_loader.so"; }
// Under CTest, LeakSanitizer's own stop-the-world pass crashed at exit in this executable ("Tracer
// caught signal 11") while the GL driver's and the runtime's threads wind down, after the tests
// had passed; the leak check of the headset code runs in test_openxr.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace fernway {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome runFernwayWith(std::vector<std::string> args) {
  args.insert(args.begin(), "fernway");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Outcome r;
  r.status = runFernway(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The tour's right-hand pose in the menu (pointing at its first world button), in OpenXR axes.
void aimAtMenuButton(const testing::TestRuntime& rt, std::uint64_t frame) {
  FrameDriver driver(1, 72, nullptr);
  ASSERT_TRUE(loadContent(driver.engine(), FERNWAY_SOURCE_DIR "/content"));
  const SceneList::Entry* first = driver.engine().sceneList().find(0);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(driver.engine().loadSceneNow(first->name));
  const std::optional<Tour> tour = makeTour(driver.engine().scene(), eHMD::Rift);
  ASSERT_TRUE(tour);
  SimulatedHeadset device;
  tour->steps.front().apply(device);
  const ControllerState& hand = device.state().controllers[1];
  const float position[3] = {hand.position.x, hand.position.y, -hand.position.z};
  const float orientation[4] = {-hand.rotation.x, -hand.rotation.y, hand.rotation.z, hand.rotation.w};
  rt.script_pose(frame, "/user/hand/right", position, orientation);
}

double meanBrightness(const std::vector<std::uint8_t>& rgba) {
  double sum = 0.0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
  return rgba.empty() ? 0.0 : sum / (static_cast<double>(rgba.size()) / 4.0 * 3.0);
}

// Pixels that differ clearly (by more than 48 of 255 in a channel) between two images.
int changedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int changed = 0;
  for (std::size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) {
    bool differs = false;
    for (std::size_t k = 0; k < 3; ++k) differs = differs || std::abs(a[i + k] - b[i + k]) > 48;
    changed += differs;
  }
  return changed;
}

// A person on the headset who has answered the first start's question: these runs start in the
// menu's worlds whatever the tests before them left in the user's store (the first start itself
// is first_run_test's).
void answerTheFirstStart() {
  const auto config = userConfigDir();
  ASSERT_TRUE(config);
  std::filesystem::create_directories(config.value());
  Log log;
  auto store = openSqliteStore(config.value() / "preferences.db", log);
  ASSERT_TRUE(store);
  Preferences prefs(std::move(store.value()));
  prefs.setInt(FirstRunChoice::kDonePref, 1);
  ASSERT_TRUE(prefs.commit());
}

class XrRun : public ::testing::Test {
 protected:
  // Headset runs keep the user's store: these runs get folders of their own however the test
  // binary is started, so no run of it touches the person's own preferences or analytics.
  std::filesystem::path home_ =
      std::filesystem::temp_directory_path() / ("fernway-xr-run-" + std::to_string(::getpid()));

  void SetUp() override {
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      setenv(v, (home_ / v).c_str(), 1);
    }
    answerTheFirstStart();
    ASSERT_TRUE(rt.begin()) << "the test runtime cannot be opened";
    const float head[3] = {0.0f, 1.6f, 0.0f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    rt.script_pose(0, "/user/head", head, level);
  }
  void TearDown() override {
    unsetenv("XR_RUNTIME_JSON");
    std::filesystem::remove_all(home_);
  }
  testing::TestRuntime rt;
};

TEST_F(XrRun, TriggerInTheMenuLoadsTheWorldAndTheRightEyeShowsIt) {
  aimAtMenuButton(rt, 0);
  // Stays in the menu: what the eye sees there.
  const Outcome menu = runFernwayWith({"--xr", "--seconds", "1.5", "--seed", "1"});
  ASSERT_EQ(menu.status, 0) << menu.err;
  ASSERT_EQ(rt.last_view_count(), 2);
  const std::vector<std::uint8_t> menuImage = rt.image(1);

  rt.reset();
  const float head[3] = {0.0f, 1.6f, 0.0f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  rt.script_pose(0, "/user/head", head, level);
  aimAtMenuButton(rt, 0);
  rt.script_input(60, "/user/hand/right/input/trigger/value", 1.0f, 0.0f);
  rt.script_input(75, "/user/hand/right/input/trigger/value", 0.0f, 0.0f);
  const Outcome world = runFernwayWith({"--xr", "--seconds", "5", "--seed", "1"});
  ASSERT_EQ(world.status, 0) << world.err;
  EXPECT_THAT(world.out, HasSubstr("scenes Menu -> Meadow"));
  EXPECT_GE(rt.frames_ended(), 300u);
  ASSERT_EQ(rt.last_view_count(), 2);
  const std::vector<std::uint8_t> worldImage = rt.image(1);
  ASSERT_EQ(worldImage.size(), menuImage.size());
  EXPECT_GT(meanBrightness(worldImage), 20.0) << "the right eye is black";
  // The menu's panel and the world's trees: some 900 of 9216 pixels here.
  EXPECT_GT(changedPixels(worldImage, menuImage), static_cast<int>(worldImage.size() / 4 / 50))
      << "the right eye still shows the menu";
}

// A runtime that offers only sRGB eye images (as some do) shows the eyes as one offering RGBA8.
TEST_F(XrRun, AnSrgbEyeImageHoldsWhatAnRgbaOneDoes) {
  const std::vector<std::string> args = {"--xr", "--seconds", "1", "--seed", "1", "--dynamic-resolution", "off"};
  const Outcome rgba = runFernwayWith(args);
  ASSERT_EQ(rgba.status, 0) << rgba.err;
  const std::vector<std::uint8_t> rgbaImage = rt.image(1);

  rt.reset();
  const float head[3] = {0.0f, 1.6f, 0.0f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  rt.script_pose(0, "/user/head", head, level);
  const std::int64_t srgbOnly[] = {0x8C43};  // GL_SRGB8_ALPHA8
  rt.offer_formats(srgbOnly, 1);
  const Outcome srgb = runFernwayWith(args);
  ASSERT_EQ(srgb.status, 0) << srgb.err;
  ASSERT_EQ(rt.swapchain_format(), 0x8C43);
  const std::vector<std::uint8_t> srgbImage = rt.image(1);
  ASSERT_EQ(srgbImage.size(), rgbaImage.size());
  ASSERT_GT(meanBrightness(rgbaImage), 20.0) << "the eye is black";
  // The two runs' clocks follow the runtime's display times, so the menu's drifting clouds and
  // water may stand a frame apart; a missing or doubled sRGB conversion would shift every pixel.
  double total = 0.0;
  int farOff = 0, channels = 0;
  for (std::size_t i = 0; i < rgbaImage.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(static_cast<int>(srgbImage[i]) - static_cast<int>(rgbaImage[i]));
    total += d;
    farOff += d > 24;
    ++channels;
  }
  EXPECT_LT(total / channels, 2.0) << "mean difference per channel";
  EXPECT_LT(farOff, channels / 50) << "channels more than 24 levels apart";
}

// Where the runtime takes depth, each eye's depth goes with its colour, with the planes the
// menu's camera draws with; where it offers no depth images, none is sent.
TEST_F(XrRun, EachEyeSubmitsItsDepthWhereTheRuntimeTakesIt) {
  const std::vector<std::string> args = {"--xr", "--seconds", "1", "--seed", "1"};
  const Outcome colourOnly = runFernwayWith(args);
  ASSERT_EQ(colourOnly.status, 0) << colourOnly.err;
  float range[4] = {}, nearest = 0.0f;
  int rect[4] = {};
  ASSERT_EQ(rt.last_view_count(), 2);
  EXPECT_EQ(rt.last_depth(0, range, rect, &nearest), 0);

  rt.reset();
  const float head[3] = {0.0f, 1.6f, 0.0f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  rt.script_pose(0, "/user/head", head, level);
  const std::int64_t withDepth[] = {0x8058, 0x88F0};  // GL_RGBA8, GL_DEPTH24_STENCIL8
  rt.offer_formats(withDepth, 2);
  const Outcome r = runFernwayWith(args);
  ASSERT_EQ(r.status, 0) << r.err;
  for (int eye = 0; eye < 2; ++eye) {
    SCOPED_TRACE(eye);
    ASSERT_EQ(rt.last_depth(eye, range, rect, &nearest), 1);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    EXPECT_FLOAT_EQ(range[2], 0.1f);
    EXPECT_FLOAT_EQ(range[3], 200.0f);
    int colour[4] = {};
    ASSERT_TRUE(rt.last_rect(eye, colour));
    EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>(colour, colour + 4));
    // The menu's panel stands a few metres off: far nearer than the far plane.
    EXPECT_LT(nearest, 0.999f);
  }
}

// A screenshot of a headset run holds both eyes side by side, as the runtime was given them.
TEST_F(XrRun, AScreenshotHoldsBothEyesAsSubmitted) {
  const std::string path =
      std::filesystem::temp_directory_path() / ("fernway-xr-eyes-" + std::to_string(getpid()) + ".png");
  const Outcome r =
      runFernwayWith({"--xr", "--seconds", "1", "--seed", "1", "--dynamic-resolution", "off", "--screenshot", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Screenshot written to " + path));
  int w = 0, h = 0;
  rt.last_image(0, &w, &h, nullptr, 0);
  std::ifstream png(path, std::ios::binary);
  std::string header(24, '\0');
  ASSERT_TRUE(png.read(header.data(), 24));
  const auto big = [&](std::size_t at) {
    return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
           (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
  };
  EXPECT_EQ(big(16), static_cast<unsigned>(2 * w));
  EXPECT_EQ(big(20), static_cast<unsigned>(h));
  std::filesystem::remove(path);
}

// Late frames make the eyes smaller; --stats says what the headset saw.
TEST_F(XrRun, LateFramesShrinkTheEyeImagesAndStatsSaySo) {
  rt.miss_displays(4);
  const Outcome r = runFernwayWith({"--xr", "--seconds", "2", "--seed", "1", "--stats"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::ContainsRegex("stats: headset: display period 13.9 ms, [0-9]+ of [0-9]+ frames late"));
  int rect[4] = {};
  ASSERT_TRUE(rt.last_rect(1, rect));
  EXPECT_LT(rect[2], 96) << "the right eye is still drawn whole";
  EXPECT_GE(rect[2], 48) << "never below half";

  rt.reset();
  rt.miss_displays(4);
  const Outcome off =
      runFernwayWith({"--xr", "--seconds", "2", "--seed", "1", "--stats", "--dynamic-resolution", "off"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_THAT(off.out, HasSubstr("drawn at 1.00 (96x96), dynamic resolution off"));
  ASSERT_TRUE(rt.last_rect(1, rect));
  EXPECT_EQ(rect[2], 96);
}

TEST(XrWithoutRuntime, SaysSoInOneLineAndExitsNonZero) {
  setenv("XR_RUNTIME_JSON", "/nonexistent/openxr_runtime.json", 1);
  const Outcome r = runFernwayWith({"--xr", "--seconds", "1"});
  unsetenv("XR_RUNTIME_JSON");
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("no headset"));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The program as a user starts it: everything it writes, the loader's too, is one line.
TEST(XrWithoutRuntime, TheProgramPrintsOneLineInAll) {
  std::string output;
  FILE* pipe = popen("XR_RUNTIME_JSON=/nonexistent/openxr_runtime.json " FERNWAY_BINARY " --xr 2>&1", "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_THAT(output, HasSubstr("fernway: no headset: no OpenXR runtime is active"));
}

TEST(XrWithoutRuntime, AScriptForTheSimulatedHeadsetIsRefused) {
  const Outcome r = runFernwayWith({"--xr", "--script", FERNWAY_SOURCE_DIR "/README.md"});
  EXPECT_EQ(r.status, 64) << "a wrong command line";
  EXPECT_THAT(r.err, HasSubstr("cannot be used with --xr"));
}

TEST(XrWithoutRuntime, AutoFallsBackToTheWindow) {
  setenv("XR_RUNTIME_JSON", "/nonexistent/openxr_runtime.json", 1);
  const Outcome r = runFernwayWith({"--xr=auto", "--headless", "--frames", "3"});
  unsetenv("XR_RUNTIME_JSON");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("using the window"));
}

}  // namespace
}  // namespace fernway
