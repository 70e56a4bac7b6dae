// The comfort page's settings, changed through the pause panel with the ray as a player would,
// and a second run that starts with what the first stored.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "locomotion/comfort_vignette.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/services/preferences.hpp"
#include "shell/comfort_settings.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

// Opens the pause menu, the settings page and its Comfort tab; a canvas point (x, y) of the
// panel is at (x/1000, 1.6 + y/1000, 1.3) in tracking space.
const std::string kOpenComfortPage = R"(
steps:
  - {at: 1.0, hold: Two, for: 0.1, controller: right}
  - {at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.58, 1.3]}
  - {at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.765, 1.3]}
  - {at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}
)";

// A click at canvas point (x, y) at 2.8 s, then the menu closed at 3.2 s.
std::string clickAt(float x, float y) {
  return kOpenComfortPage + "  - {at: 2.6, hand: right, position: [0.2, 1.1, 0.2], aim: [" +
         std::to_string(x / 1000.0f) + ", " + std::to_string(1.6f + y / 1000.0f) +
         ", 1.3]}\n  - {at: 2.8, hold: PrimaryIndexTrigger, for: 0.1}\n  - {at: 3.2, hold: Two, for: 0.1, controller: "
         "right}\n";
}

class ComfortRun : public ShippedRunTest {
 public:
  // The head where the program puts it, so that the panel opens where the script aims.
  ComfortRun() : ShippedRunTest(1) {
    engine().system<Headset>().simulated().setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  Preferences& prefs() { return engine().system<Preferences>(); }
  SceneObject& rig() { return *engine().scene().findWithTag("Player"); }
  VROculusRotate& rotation() {
    return *engine().scene().findPath("PlayerRig/Movement/Strafe")->getComponent<VROculusRotate>();
  }
  ComfortVignette& vignette() { return *rig().getComponent<ComfortVignette>(); }
  ComfortSettings& comfort() { return *engine().scene().findPath("Comfort")->getComponent<ComfortSettings>(); }
  using ShippedRunTest::engine;
  using ShippedRunTest::runUntil;
  using ShippedRunTest::startWithText;
  float heading() {
    const Vec3 f = rig().transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
};

TEST_F(ComfortRun, SmoothTurningChosenOnThePanelTurnsTheRigSteadilyBehindAStillHorizon) {
  ASSERT_TRUE(startWithText(
      "Meadow", clickAt(250, 175) + "  - {at: 3.6, axis: PrimaryThumbstick, value: [1, 0], controller: left}\n"));
  runUntil(1.4);
  ASSERT_TRUE(engine().scene().findPath("PauseMenu/PausePage")->activeInHierarchy());
  runUntil(2.0);
  ASSERT_TRUE(engine().scene().findPath("PauseMenu/SettingsPage")->activeInHierarchy());
  runUntil(2.5);
  ASSERT_TRUE(engine().scene().findPath("PauseMenu/SettingsPage/ComfortPage")->activeInHierarchy());
  runUntil(3.5);
  EXPECT_EQ(rotation().RotationMode, eRotationMode::SlowStick);
  EXPECT_EQ(prefs().getString("turn-mode"), "smooth");
  const float before = heading();
  runUntil(4.6);  // a second of turning
  // Default smooth speed: 0.7 degrees a frame, 50.4 a second at 72 frames a second.
  EXPECT_NEAR(deltaAngle(before, heading()), 0.7f * 72.0f * 1.0f, 6.0f);
  const Vignette& view = *vignette().view;
  EXPECT_GT(view.amount, 0.3f);
  EXPECT_TRUE(view.stillHorizon);
  // The still horizon turns a direction of the world back to where it stood before the turn began.
  // (It follows a frame late: the turn of a frame lands after the frame updates.)
  EXPECT_NEAR(deltaAngle(heading(), before), deltaAngle(0.0f, toEuler(view.stillTurn).y), 1.5f);
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

// One comfort setting: where its control sits on the page, what a click there stores, and how the
// world shows it, in the run that clicked and in a later run that starts from the store.
struct SettingCase {
  const char* name;
  float x, y;  // canvas point clicked
  const char* key;
  std::function<void(Preferences&)> expectStored;
  std::function<void(ComfortRun&)> expectApplied;
};

class ComfortSetting : public ComfortRun, public ::testing::WithParamInterface<SettingCase> {};

// A run beside the test's own, for the store it leaves.
struct EarlierRun : ComfortRun {
  void TestBody() override {}
};

TEST_P(ComfortSetting, AClickWithTheRayStoresItAppliesItAtOnceAndTheNextRunStartsWithIt) {
  const SettingCase& c = GetParam();
  ASSERT_FALSE(prefs().hasKey(c.key));
  ASSERT_TRUE(startWithText("Meadow", clickAt(c.x, c.y)));
  runUntil(3.5);
  c.expectStored(prefs());
  c.expectApplied(*this);
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

TEST_P(ComfortSetting, ARunThatStartsWithTheStoredValueAppliesItWithoutThePanel) {
  const SettingCase& c = GetParam();
  // What the first run stored, as the store keeps it across runs.
  EarlierRun first;
  ASSERT_TRUE(first.startWithText("Meadow", clickAt(c.x, c.y)));
  first.runUntil(3.5);
  ASSERT_TRUE(first.prefs().hasKey(c.key));
  Preferences& kept = prefs();
  Preferences& stored = first.prefs();
  if (const std::string text = stored.getString(c.key, "\x01"); text != "\x01") {
    kept.setString(c.key, text);
  } else if (stored.getInt(c.key, -999) != -999) {
    kept.setInt(c.key, stored.getInt(c.key));
  } else {
    kept.setFloat(c.key, stored.getFloat(c.key));
  }
  ASSERT_TRUE(startWithText("Meadow", "steps: []\n"));
  runUntil(0.5);
  c.expectApplied(*this);
}

const SettingCase kSettings[] = {
    {"SnapAngle", 12, 105, "snap-angle", [](Preferences& p) { EXPECT_NEAR(p.getFloat("snap-angle"), 30.0f, 1.0f); },
     [](ComfortRun& r) { EXPECT_NEAR(r.rotation().rotateDegrees, 30.0f, 1.0f); }},
    {"SmoothSpeed", 150, 35, "smooth-turn-speed",
     [](Preferences& p) { EXPECT_NEAR(p.getFloat("smooth-turn-speed"), 100.0f, 2.0f); },
     [](ComfortRun& r) { EXPECT_NEAR(r.comfort().smoothSpeed(), 100.0f, 2.0f); }},
    {"VignetteHigh", 320, -40, "vignette", [](Preferences& p) { EXPECT_EQ(p.getString("vignette"), "high"); },
     [](ComfortRun& r) { EXPECT_EQ(r.vignette().strength, VignetteStrength::High); }},
    {"VignetteOff", 0, -40, "vignette", [](Preferences& p) { EXPECT_EQ(p.getString("vignette"), "off"); },
     [](ComfortRun& r) { EXPECT_EQ(r.vignette().strength, VignetteStrength::Off); }},
    {"StillHorizonOff", 0, -115, "vignette-horizon",
     [](Preferences& p) { EXPECT_EQ(p.getInt("vignette-horizon", 1), 0); },
     [](ComfortRun& r) { EXPECT_FALSE(r.vignette().stillHorizon); }},
    {"ReducedMotion", 0, -190, "reduced-motion", [](Preferences& p) { EXPECT_EQ(p.getInt("reduced-motion"), 1); },
     [](ComfortRun& r) {
       EXPECT_FLOAT_EQ(worldMotionScale(r.engine()), WorldMotion::kReduced);
       EXPECT_TRUE(r.engine()
                       .scene()
                       .findPath("PauseMenu/SettingsPage/ComfortPage/ReducedMotionToggle")
                       ->getComponent<Toggle>()
                       ->isOn);
     }},
};

INSTANTIATE_TEST_SUITE_P(Comfort, ComfortSetting, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<SettingCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fernway::testing
