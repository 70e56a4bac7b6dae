// Captions switched on and sized on the Captions page with the ray, as the program runs it, and the
// next run starting with them as they were left.
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/preferences.hpp"
#include "shell/captions.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the whole program in this process and returns what it wrote to its output stream. The
// pointers in argv point into the strings of args, so args must not change once they are taken. A
// non-zero exit code is reported with the error text, but the output still comes back and the
// caller's checks go on.
std::string runProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "fernway");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  EXPECT_EQ(runFernway(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
  return out.str();
}

TEST(CaptionsProgramRun, SwitchedOnThroughThePanelTheyNameTheLoonAndWhereItIsAndTheNextRunStartsWithThem) {
  const fs::path profile = fs::temp_directory_path() / ("fernway-captions-" + std::to_string(getpid()));
  // Settings left under the same path would switch captions on from the start and break the check
  // that the first run begins without them.
  fs::remove_all(profile);
  const std::string script = FERNWAY_SOURCE_DIR "/content/scripts/captions.yaml";
  const std::string first = runProgram({"--headless", "--scene", "ForestLake", "--script", script, "--seconds", "7.5",
                                        "--seed", "4", "--profile", profile.string()});
  EXPECT_THAT(first, Not(HasSubstr("Caption: music"))) << "off until the switch";
  EXPECT_THAT(first, HasSubstr("2.806  log     Caption: captions on"));
  // The script turns the head to the right: the loon across the lake is heard on the left.
  EXPECT_THAT(first, HasSubstr("7.000  log     Caption: a loon calls, to the left"));

  // Same seed, scene and profile but no script: nothing presses the switch, so captions can only
  // come from what the profile kept.
  const std::string second = runProgram(
      {"--headless", "--scene", "ForestLake", "--seconds", "7.5", "--seed", "4", "--profile", profile.string()});
  EXPECT_THAT(second, HasSubstr("0.000  log     Caption: music: Mist on the Water, from the playlist Stillwater"));
  // Without the script the head is not turned, so the same call at 7.000 is named ahead instead of
  // to the left.
  EXPECT_THAT(second, HasSubstr("7.000  log     Caption: a loon calls, ahead"));
  fs::remove_all(profile);
}

class CaptionSizeRun : public ShippedRunTest {
 protected:
  CaptionSizeRun() : ShippedRunTest(4) {}
  // Looks the component up anew at each call and dereferences it unchecked, so a scene holding
  // "Captions" must be loaded first.
  Captions& captions() { return *engine().scene().findPath("Captions")->getComponent<Captions>(); }
};

// Switches captions on and pulls the trigger three quarters along the size slider.
constexpr const char* kSizeScript = R"(steps:
  - {at: 0.0, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
  - {at: 1.0, hold: Two, for: 0.1, controller: right}
  - {at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.58, 1.3]}
  - {at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.435, 1.3]}
  - {at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.75, 1.3]}
  - {at: 2.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 3.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.15, 1.59, 1.3]}
  - {at: 3.2, hold: PrimaryIndexTrigger, for: 0.1}
)";

TEST_F(CaptionSizeRun, TheSliderResizesTheLineAtOnceAndTheNextRunStartsAtThatSize) {
  ASSERT_TRUE(startWithText("Meadow", kSizeScript));
  // Stops between the pull at 2.7, which flips the switch, and the one at 3.2 on the slider, so
  // the line is first seen at its unscaled 0.001.
  runUntil(3.0);
  ASSERT_TRUE(captions().on());
  ASSERT_NE(captions().line(), nullptr) << "switching on says so in the line";
  EXPECT_FLOAT_EQ(captions().line()->transform().localScale().x, 0.001f);
  // The range is 1.25 wide, so the expected size is 0.75 + 0.75 * 1.25 = 1.6875. The margin of
  // 0.03 allows about 14 of the slider's 600 units.
  runUntil(3.5);
  // 0.75 + 450 / 600 of the range to 2.
  EXPECT_NEAR(captions().size(), 1.69f, 0.03f);
  EXPECT_NEAR(captions().line()->transform().localScale().x, 0.001f * captions().size(), 1e-6f);
  Preferences& prefs = engine().system<Preferences>();
  const float stored = prefs.getFloat(Captions::kSizePref);
  EXPECT_EQ(prefs.getInt(Captions::kOnPref), 1);
  EXPECT_FLOAT_EQ(stored, captions().size());

  // The next run: the store holds what this one left.
  FrameDriver next(5, 72, nullptr);
  // This engine has its own store, so both values are copied over by hand, and before the scene
  // loads, so that they are there when its captions start.
  Preferences& kept = next.engine().system<Preferences>();
  kept.setInt(Captions::kOnPref, 1);
  kept.setFloat(Captions::kSizePref, stored);
  ASSERT_TRUE(loadContent(next.engine(), FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(next.engine().loadSceneNow("Meadow"));
  next.run([](FrameDriver& d) { return d.now() >= 0.5; });
  Captions& again = *next.engine().scene().findPath("Captions")->getComponent<Captions>();
  EXPECT_TRUE(again.on());
  EXPECT_FLOAT_EQ(again.size(), stored);
  EXPECT_FLOAT_EQ(again.sizeSlider->value, stored) << "the slider shows it";
  EXPECT_TRUE(again.toggle->isOn);
  // Stops the test here on a null line, which the next check would dereference.
  ASSERT_NE(again.line(), nullptr) << "the music's track is captioned at the start";
  EXPECT_NEAR(again.line()->transform().localScale().x, 0.001f * stored, 1e-6f);
}

}  // namespace
}  // namespace fernway::testing
