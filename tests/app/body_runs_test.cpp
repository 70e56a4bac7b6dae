// The body page's settings and the pause page's Recentre and Safe spot, worked through the pause
// panel with a hand's ray in the meadow as shipped, and what the next run starts with.
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "app/desktop/desktop_controls.hpp"
#include "hands/input_ray.hpp"
#include "locomotion/arc_teleport.hpp"
#include "platform/core/scene.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/services/preferences.hpp"
#include "platform/ui/canvas.hpp"
#include "shell/body_settings.hpp"
#include "shipped_run.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

// Degrees about the vertical, -180..180.
float yaw(const Quat& q) {
  // Only the horizontal part of the turned forward vector counts, so the result is 0 along +z, 90
  // along +x and negative to the left: a 45-degree turn to the left reads -45.
  const Vec3 f = q * kForward;
  return glm::degrees(std::atan2(f.x, f.z));
}

// A script's steps that point the hand at a spot of the panel (canvas units from its centre) and
// pull the trigger. The panel opens 1.3 m in front of a head at `head` m facing ahead, and moves
// with the view, so its spots keep their place in tracking space.
std::string pull(double at, float x, float y, float head, const char* hand = "right") {
  // The aim is a point on the panel, at 1000 canvas units to the metre: pull(2.6, 0, 175, 1.15)
  // aims at [0, 1.325, 1.3]. The trigger follows 0.2 s after the hand is placed, at 2.8, and is
  // let go at 2.9, so a later pull has to start after that. The doubled braces come out of fmt as
  // the single ones YAML needs.
  return fmt::format(
      "  - {{at: {:.2f}, hand: {}, position: [0.2, {:.2f}, 0.2], aim: [{:.3f}, {:.3f}, 1.3]}}\n"
      "  - {{at: {:.2f}, hold: PrimaryIndexTrigger, for: 0.1, controller: {}}}\n",
      at, hand, head - 0.5f, x / 1000.0f, head + y / 1000.0f, at + 0.2, hand);
}

// The head at `head` m; B opens the menu at 1 s; the ray opens Settings and its Body tab by 2.3 s.
std::string toBodyPage(float head) {
  // This part carries the "steps:" key, so it must come first; further steps are appended as plain
  // text at the same indent. The two pulls press at 1.7 and 2.2 s, and the second is released at
  // 2.3 s, which leaves the hand free for a case's own pull at 2.6 s.
  return fmt::format(
             "steps:\n  - {{at: 0.0, head: {{position: [0, {:.2f}, 0]}}}}\n"
             "  - {{at: 1.0, hold: Two, for: 0.1, controller: right}}\n",
             head) +
         pull(1.5, 0, -20, head) + pull(2.0, 545, 55, head);
}

// The fixture for runs in the shipped meadow. Its accessors look their object up at each call,
// because nextRun() replaces the scene: a reference taken before it must not be used after it.
class BodyRun : public ShippedRunTest {
 public:  // for the table's checks
  // The base class is built before the members, so engine() can already be used here to give the
  // check its log.
  BodyRun() : ShippedRunTest(1), check(engine().log()) {}

  // This and the accessors that go through it need a loaded world holding a BodySettings, whereas
  // prefs() is also used before the first load, to prepare the store.
  BodySettings& body() { return *engine().scene().findFirst<BodySettings>(); }
  Preferences& prefs() { return engine().system<Preferences>(); }
  // Seated lifts this transform and leaves the rig itself where it stands, so the tests can tell a
  // raised view from a moved player.
  Transform& trackingSpace() { return *body().cameraRig->trackingSpace; }
  Transform& rig() { return engine().scene().findWithTag("Player")->transform(); }
  // The eye's height above the rig, as the view is drawn.
  float eyeAboveRig() {
    // Both heights are in world space, so the ground's height under the rig cancels out. What
    // remains is the tracking space's lift plus the head's own height, such as 0.50 + 1.15 = 1.65.
    return engine().scene().findWithTag("MainCamera")->transform().position().y - rig().position().y;
  }
  // Both cores have the same type and differ in the hand set in ControlsOn. This one also carries
  // the teleport component, so walking and teleporting change hands together.
  VRMovementOculus& walking() { return *body().playerManager->TeleportController; }
  VRMovementOculus& turning() { return *body().playerManager->StrafeModule; }
  Toggle& toggle(const char* name) {
    // The checks of the next run read the toggle without any new input to open the panel, so its
    // state there has to come from the store.
    return *engine().scene().findPath(std::string("PauseMenu/SettingsPage/BodyPage/") + name)->getComponent<Toggle>();
  }
  bool menuOpen() { return engine().scene().findPath("PauseMenu")->activeSelf(); }

  // The next run: the world loaded again over the store this one left.
  void nextRun() {
    // The time is read before the load, and the run then goes on to half a second past it, which
    // gives the new scene frames in which to apply the stored settings. A failed ASSERT leaves
    // only this function, not the test that called it.
    const double now = driver.now();
    ASSERT_TRUE(engine().loadSceneNow("Meadow"));
    runUntil(now + 0.5);
  }

  // As a member of the derived class it is destroyed before the base, so the check ends before the
  // base's own members go.
  LogCheck check;
};

// One setting worked from the panel. The checks in "shows" run twice, so they may name only what a
// reload brings back; an effect of the input itself, such as a turn of the rig, belongs in
// "stored", which runs once.
struct SettingCase {
  const char* name;
  // The pulls in "steps" must be given this same height, since they place their spots relative to
  // the head.
  float head;                      // the head's height above the floor, in metres
  std::vector<const char*> store;  // "key=int" set before the first run
  std::string steps;               // from 2.6 s, on the body page
  // Later than the end of the last step, with some frames to spare: a pull at 2.6 s is over at 2.9
  // s and its case ends at 3.2 s.
  double until;
  std::function<void(BodyRun&)> shows;   // the effect, after the run and again in the next one
  std::function<void(BodyRun&)> stored;  // what the store holds (and what only this run did)
};

// GoogleTest finds this by the argument's type and prints the name for a failing case, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface because BodyRun is already a test fixture;
// TestWithParam would bring in a second Test base.
class BodySettingRun : public BodyRun, public ::testing::WithParamInterface<SettingCase> {};

// Works one setting through the panel, checks its effect and the store, then loads the world again
// and checks the effect once more. No input is added for the second check, so whatever still holds
// was restored from what the first run left behind.
TEST_P(BodySettingRun, ThePanelChangesItAtOnceAndTheNextRunStartsWithIt) {
  const SettingCase& c = GetParam();
  // These go in before the world is first loaded, so that its objects start with them. "seated=1"
  // is split at the '=' into the key "seated" and the integer 1; std::stoi throws if the text
  // after it is no number.
  for (const char* entry : c.store) {
    const std::string s(entry);
    prefs().setInt(s.substr(0, s.find('=')), std::stoi(s.substr(s.find('=') + 1)));
  }
  ASSERT_TRUE(startWithText("Meadow", toBodyPage(c.head) + c.steps));
  runUntil(c.until);
  {
    // The trace lasts to the end of this block, so that "this run" is not also printed with
    // failures of the next one.
    SCOPED_TRACE("this run");
    c.shows(*this);
    // This has to come before nextRun(), as the reload puts back things that only this run
    // changed, such as the rig's heading.
    c.stored(*this);
  }
  nextRun();
  SCOPED_TRACE("the next run");
  c.shows(*this);
}

// The case's name becomes the last part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Meadow, BodySettingRun,
    ::testing::Values(
        // Sitting with the head at 1.15 m, the view rises to the standing 1.65 m.
        SettingCase{"Seated",
                    1.15f,
                    {},
                    pull(2.6, 0, 175, 1.15f),
                    3.2,
                    [](BodyRun& r) {
                      EXPECT_TRUE(r.toggle("SeatedToggle").isOn);
                      // The lift is the standing height less the head's: 1.65 - 1.15 = 0.50 m.
                      EXPECT_NEAR(r.trackingSpace().localPosition().y, 0.5f, 1e-4f);
                      EXPECT_NEAR(r.eyeAboveRig(), 1.65f, 1e-3f);
                    },
                    [](BodyRun& r) { EXPECT_EQ(r.prefs().getInt("seated", -1), 1); }},
        // Seated already: the slider three quarters along sets 1.80 m, and the view follows.
        SettingCase{"StandingHeightSlider",
                    1.15f,
                    {"seated=1"},
                    pull(2.6, 150, 55, 1.15f),
                    3.2,
                    [](BodyRun& r) {
                      // The stored heights are held between 1.2 m and 2.0 m, and three quarters of
                      // that way is 1.2 + 0.75 * 0.8 = 1.80 m.
                      EXPECT_NEAR(r.body().standingEyeHeight(), 1.80f, 1e-3f);
                      // With the head still at 1.15 m the lift has to grow from 0.50 to 0.65 m, so
                      // this fails if the slider changes only the number and not the view.
                      EXPECT_NEAR(r.eyeAboveRig(), 1.80f, 1e-3f);
                      EXPECT_EQ(r.body().heightText->text, "Standing eye height: 1.80 m");
                    },
                    [](BodyRun& r) { EXPECT_NEAR(r.prefs().getFloat("standing-eye-height", -1.0f), 1.80f, 1e-3f); }},
        // Standing up straight (the head at 1.78 m) and pressing takes that height.
        SettingCase{"StandUpStraightAndPress",
                    1.78f,
                    {},
                    pull(2.6, 0, -25, 1.78f),
                    3.2,
                    [](BodyRun& r) {
                      // Seated is off in this case, so the view gains no lift to check; the height
                      // taken from the head shows only in the setting and its slider.
                      EXPECT_NEAR(r.body().standingEyeHeight(), 1.78f, 1e-3f);
                      EXPECT_NEAR(r.body().heightSlider->value, 1.78f, 1e-3f);
                    },
                    [](BodyRun& r) { EXPECT_NEAR(r.prefs().getFloat("standing-eye-height", -1.0f), 1.78f, 1e-3f); }},
        // The right stick turns once both cores are on the right hand.
        SettingCase{"OneController",
                    1.6f,
                    {},
                    pull(2.6, 0, -105, 1.6f) +
                        "  - {at: 3.2, hold: Two, for: 0.1, controller: right}\n"
                        "  - {at: 3.6, axis: PrimaryThumbstick, value: [-1, 0], controller: right}\n"
                        "  - {at: 3.8, axis: PrimaryThumbstick, value: [0, 0], controller: right}\n",
                    4.2,
                    [](BodyRun& r) {
                      // The core that turns is on the left hand by default, so it is the one that
                      // has to change over here.
                      EXPECT_TRUE(r.toggle("OneControllerToggle").isOn);
                      EXPECT_EQ(r.walking().ControlsOn, eControllerType::Right);
                      EXPECT_EQ(r.turning().ControlsOn, eControllerType::Right);
                    },
                    [](BodyRun& r) {
                      // The fallback of -1 is neither on nor off, so a key that was never written
                      // fails the check as well.
                      EXPECT_EQ(r.prefs().getInt("one-controller", -1), 1);
                      // Two closes the menu at 3.2 s, then the stick is held left from 3.6 to 3.8
                      // s. That makes one step of 45 degrees, not a turn for each frame it is
                      // held. The check stands here because the reloaded rig starts unturned.
                      EXPECT_NEAR(yaw(r.rig().rotation()), -45.0f, 0.5f) << "the one stick turned";
                    }},
        // Back to two controllers: the cores return to the hands "Movement" names.
        SettingCase{"TwoControllersAgain",
                    1.6f,
                    {"one-controller=1"},
                    pull(2.6, 0, -105, 1.6f),
                    3.2,
                    [](BodyRun& r) {
                      // The store names no "Movement" hand here, so the default applies: the right
                      // hand walks and the left one turns.
                      EXPECT_FALSE(r.toggle("OneControllerToggle").isOn);
                      EXPECT_EQ(r.walking().ControlsOn, eControllerType::Right);
                      EXPECT_EQ(r.turning().ControlsOn, eControllerType::Left);
                    },
                    [](BodyRun& r) { EXPECT_EQ(r.prefs().getInt("one-controller", -1), 0); }},
        // Left-handed: the left hand teleports and, once the menu has closed, points.
        SettingCase{"LeftHanded",
                    1.6f,
                    {},
                    pull(2.6, 0, -180, 1.6f) + "  - {at: 3.2, hold: Two, for: 0.1, controller: right}\n",
                    3.6,
                    [](BodyRun& r) {
                      EXPECT_TRUE(r.toggle("LeftHandedToggle").isOn);
                      EXPECT_EQ(r.walking().ControlsOn, eControllerType::Left);
                      EXPECT_EQ(r.turning().ControlsOn, eControllerType::Right);
                      // Three things have to change over: the panels' pointer, the ray's
                      // controller and the anchor the ray hangs from. If the parent stayed behind,
                      // the ray would listen to the left hand but start from the right one.
                      EXPECT_EQ(r.body().pointer->hand, Controller::LeftTouch);
                      EXPECT_EQ(r.body().ray->controller, Controller::LeftTouch);
                      EXPECT_EQ(r.body().ray->transform().parent(), r.body().cameraRig->leftHandAnchor.get());
                    },
                    [](BodyRun& r) {
                      // One press writes two keys: "dominant-hand" for pointing and "Movement" for
                      // the hand that walks. They are spelt in different case, both in the key and
                      // in the value.
                      EXPECT_EQ(r.prefs().getString("dominant-hand"), "left");
                      EXPECT_EQ(r.prefs().getString("Movement"), "Left");
                    }}),
    [](const ::testing::TestParamInfo<SettingCase>& param) { return std::string(param.param.name); });

// The same page and strip in every world: Seated from the panel raises the view there too.
TEST(BodyWorlds, EveryWorldHasTheBodyPageAndTheComfortStrip) {
  // Each world gets a driver and engine of its own, so a setting stored in one cannot make the
  // next one pass. A failed ASSERT ends the whole test, leaving the later worlds untried.
  for (const char* world : {"Meadow", "ForestLake", "NightShore", "MountainValley"}) {
    SCOPED_TRACE(world);
    FrameDriver run(1, 72, nullptr);
    Engine& e = run.engine();
    LogCheck worldCheck(e.log());
    // This test does not use the fixture, so it connects both controllers, loads the content and
    // reads the script itself.
    e.system<Headset>().simulated().setConnected(Controller::Touch);
    ASSERT_TRUE(loadContent(e, FERNWAY_SOURCE_DIR "/content"));
    ASSERT_TRUE(e.loadSceneNow(world));
    YAML::Node document;
    ContentProblems problems;
    ASSERT_TRUE(parseYaml(toBodyPage(1.15f) + pull(2.6, 0, 175, 1.15f), "script", document, problems));
    std::vector<ScriptStep> steps;
    ASSERT_TRUE(readInputScript(document, "script", eHMD::Rift, steps, problems)) << problems.message();
    for (ScriptStep& step : steps) run.script().add(std::move(step));
    // The lambda is the condition to stop. The trigger on the Seated toggle is pulled at 2.8 s and
    // released at 2.9 s, so 3.2 s leaves time for the view to rise.
    run.run([](FrameDriver& d) { return d.now() >= 3.2; });
    const BodySettings* settings = e.scene().findFirst<BodySettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->seated());
    EXPECT_NEAR(settings->cameraRig->trackingSpace->localPosition().y, 0.5f, 1e-4f);
    // Only the presence of the two buttons is checked in every world; the Recentre and Safe spot
    // tests below press them in the meadow.
    EXPECT_NE(e.scene().findPath("PauseMenu/PausePage/ComfortStrip/RecentreButton"), nullptr);
    EXPECT_NE(e.scene().findPath("PauseMenu/PausePage/ComfortStrip/SafeSpotButton"), nullptr);
  }
}

// The shipped demonstration: sitting, Seated from the panel, the menu closed, the view at 1.65 m.
TEST_F(BodyRun, TheSeatedScriptRaisesTheViewAndClosesTheMenu) {
  ASSERT_TRUE(start("Meadow", "seated.yaml"));
  runUntil(2.5);
  // The baseline before the toggle is pressed: the view is drawn at the head's own height, with no
  // lift.
  EXPECT_NEAR(eyeAboveRig(), 1.15f, 1e-3f);
  runUntil(4.0);
  EXPECT_TRUE(body().seated());
  EXPECT_NEAR(eyeAboveRig(), 1.65f, 1e-3f);
  EXPECT_FALSE(menuOpen());
}

TEST_F(BodyRun, OneControllerWalksTurnsTeleportsPointsAndPausesFromTheHeldOne) {
  // Both keys are needed: the first puts everything on one controller, the second says which. They
  // are set before the world loads, so the cores start on the left hand.
  prefs().setInt("one-controller", 1);
  prefs().setString("dominant-hand", "left");
  ASSERT_TRUE(startWithText("Meadow",
                            "steps:\n"
                            "  - {at: 0.0, head: {position: [0, 1.6, 0]}}\n"
                            "  - {at: 0.0, hand: left, position: [-0.2, 1.1, 0.2], aim: [-0.2, 0, 4]}\n"
                            "  - {at: 1.0, hold: One, for: 0.4, controller: left}\n"
                            "  - {at: 2.0, axis: PrimaryThumbstick, value: [1, 0], controller: left}\n"
                            "  - {at: 2.2, axis: PrimaryThumbstick, value: [0, 0], controller: left}\n"
                            "  - {at: 3.0, hold: Two, for: 0.1, controller: left}\n"));
  // Only the left controller stays connected, so nothing checked below can have come from the
  // right one.
  engine().system<Headset>().simulated().setConnected(Controller::LeftTouch);
  const Vec3 start = rig().position();
  runUntil(1.3);
  auto* teleport = walking().getComponent<VROculusTeleport>();
  EXPECT_TRUE(teleport->aiming()) << "One on the held controller aims";
  runUntil(1.8);
  // The hand points at the ground several metres ahead, so a real jump is well over a metre, and
  // no stick has been moved yet that could have walked the rig there.
  EXPECT_GT(glm::length(rig().position() - start), 1.0f) << "letting go jumped";
  runUntil(2.5);
  EXPECT_NEAR(yaw(rig().rotation()), 45.0f, 0.5f) << "its stick turned";
  runUntil(3.3);
  EXPECT_TRUE(menuOpen()) << "its B/Y opened the menu";
  EXPECT_EQ(body().ray->controller, Controller::LeftTouch);
  EXPECT_EQ(body().pointer->hand, Controller::LeftTouch) << "the panels' pointer is on the held controller";
}

// The head turns 30 degrees at 1.4 s, after the menu has opened ahead of it. The panel stays where
// it opened until Recentre is pressed at 1.7 s, so the pull still aims at the button's place for a
// head facing ahead.
TEST_F(BodyRun, RecentreMakesTheHeadsHeadingForwardAndKeepsThePanelInFront) {
  ASSERT_TRUE(startWithText("Meadow",
                            "steps:\n"
                            "  - {at: 0.0, head: {position: [0, 1.6, 0]}}\n"
                            "  - {at: 1.0, hold: Two, for: 0.1, controller: right}\n"
                            "  - {at: 1.4, head: {position: [0, 1.6, 0], rotation: [0, 30, 0]}}\n" +
                                pull(1.5, -545, 55, 1.6f)));
  runUntil(2.0);
  const Headset& headset = engine().system<Headset>();
  // Exactly one of each kind of recentring: a press that was handled twice would count two.
  EXPECT_EQ(headset.poseRecenterCount(), 1);
  EXPECT_EQ(headset.trackingRecenterCount(), 1);
  EXPECT_NEAR(headset.recenterYaw(), 30.0f, 0.01f);
  ASSERT_TRUE(menuOpen());
  const Transform& camera = engine().scene().findWithTag("MainCamera")->transform();
  // Worked out from the camera after the recentring, so a panel left at its earlier place, 30
  // degrees aside, would miss it.
  const Vec3 expected = camera.position() + camera.forward() * 1.3f;
  EXPECT_LT(glm::length(engine().scene().findPath("PauseMenu")->transform().position() - expected), 1e-3f);
}

TEST_F(BodyRun, SafeSpotPutsThePlayerBackAtTheStartFacingForwardAndClosesTheMenu) {
  ASSERT_TRUE(startWithText("Meadow",
                            "steps:\n"
                            "  - {at: 0.0, head: {position: [0, 1.6, 0]}}\n"
                            "  - {at: 1.0, hold: Two, for: 0.1, controller: right}\n" +
                                pull(1.5, -545, -55, 1.6f)));
  // The start is recorded and the rig moved away before the menu opens at 1.0 s. The panel then
  // opens in front of the moved rig, and the pull still hits it because its spots are given in
  // tracking space.
  runUntil(0.5);
  const Vec3 start = rig().position();
  const Quat facing = rig().rotation();
  // Wandered off and turned round.
  rig().setPositionAndRotation(start + Vec3(4.0f, 0.0f, 6.0f), fromEuler({0.0f, 120.0f, 0.0f}));
  runUntil(2.0);
  EXPECT_LT(glm::length(rig().position() - start), 1e-3f);
  // A quaternion and its negative are the same rotation, hence the absolute value. The dot product
  // is the cosine of half the angle between the two, so this bound allows about 0.16 degrees.
  EXPECT_GT(std::abs(glm::dot(rig().rotation(), facing)), 1.0f - 1e-6f);
  EXPECT_FALSE(menuOpen());
  // The press comes at 1.7 s and this is checked at 2.0 s, while the fade is still under way; a
  // later check could find it finished.
  EXPECT_TRUE(walking().myFade->fading()) << "the jump is hidden by a fade";
}

TEST_F(BodyRun, AtTheDefaultsTheRigAndTheHandsAreAsTheSceneHasThemAndNothingIsWritten) {
  ASSERT_TRUE(startWithText("Meadow", "steps:\n  - {at: 0.0, head: {position: [0, 1.2, 0]}}\n"));
  runUntil(1.0);
  for (const char* key : {"seated", "standing-eye-height", "one-controller", "dominant-hand"}) {
    // hasKey tells a key that was never written from one that holds the default, which reading the
    // value could not do.
    EXPECT_FALSE(prefs().hasKey(key)) << key;
  }
  // Compared exactly, without a tolerance: with Seated off there is no lift at all, and a head at
  // 1.2 m is drawn at 1.2 m, not raised to the standing 1.65 m.
  EXPECT_EQ(trackingSpace().localPosition(), Vec3(0.0f));
  EXPECT_NEAR(eyeAboveRig(), 1.2f, 1e-4f);
  EXPECT_EQ(walking().ControlsOn, eControllerType::Right);
  EXPECT_EQ(turning().ControlsOn, eControllerType::Left);
  EXPECT_EQ(body().pointer->hand, Controller::RightTouch);
  EXPECT_EQ(body().ray->transform().parent(), body().cameraRig->rightHandAnchor.get());
}

TEST_F(BodyRun, AStoredValueThatIsNoHeightGivesTheDefaultOrTheNearestItCanBe) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> store;
    float height;
  };
  const std::vector<Case> cases = {
      {"a word", [](Preferences& p) { p.setString("standing-eye-height", "tall"); }, 1.65f},
      {"not a number", [](Preferences& p) { p.setFloat("standing-eye-height", std::nanf("")); }, 1.65f},
      {"too tall", [](Preferences& p) { p.setFloat("standing-eye-height", 7.0f); }, 2.0f},
      {"too short", [](Preferences& p) { p.setFloat("standing-eye-height", -1.0f); }, 1.2f},
  };
  ASSERT_TRUE(startWithText("Meadow", "steps:\n  - {at: 0.0, head: {position: [0, 1.1, 0]}}\n"));
  // Seated has to be on for the height to reach the view. The head is at 1.1 m, below the lowest
  // height allowed, so each case needs a lift upwards: 0.55, 0.90 or 0.10 m.
  prefs().setInt("seated", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.store(prefs());
    // The expectation lives for one pass of the loop, and it is set up before nextRun() because
    // the stored height is read during the load. Only the NaN case expects a warning; it is picked
    // by its name, so the two strings must stay alike.
    std::optional<ExpectLog> warned;
    if (std::string(c.name) == "not a number") {
      warned.emplace(engine(), LogLevel::Warning, "\"standing-eye-height\" is not a number");
    }
    nextRun();
    EXPECT_NEAR(body().standingEyeHeight(), c.height, 1e-4f);
    EXPECT_NEAR(eyeAboveRig(), c.height, 1e-3f);
  }
}

// What the texts must contain for one held controller. keyMap is compared only when "window" is
// set, so the headset cases leave it empty.
struct LayoutCase {
  const char* name;
  const char* dominantHand;
  bool window;  // keys named by the window's controls, else the controllers' labels
  std::vector<std::string> keyMap;
  std::vector<std::string> page;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class OneControllerLayout : public ::testing::TestWithParam<LayoutCase> {};

// The setting is stored before the world loads, and then two texts are compared: the menu's
// Controls page in each case, and the window's help as well when its controls are in use.
TEST_P(OneControllerLayout, TheKeyMapAndTheControlsPageNameOnlyTheHeldController) {
  const LayoutCase& c = GetParam();
  FrameDriver driver(3, 72, nullptr);
  Engine& engine = driver.engine();
  LogCheck check(engine.log());
  engine.system<Preferences>().setInt("one-controller", 1);
  engine.system<Preferences>().setString("dominant-hand", c.dominantHand);
  ASSERT_TRUE(loadContent(engine, FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(engine.loadSceneNow("Meadow"));
  std::optional<desktop::DesktopControls> controls;
  // Built only for the window cases. Without it the page has no keys to name and falls back to the
  // controllers' own labels, such as "Hold A: aim".
  if (c.window) controls.emplace(engine, eHMD::Rift);
  driver.run([&](FrameDriver& d) {
    if (controls) controls->apply();
    return d.now() >= 0.5;
  });
  KOVA_UI_Pause& pause = *engine.scene().findFirst<KOVA_UI_Pause>();
  // The page is opened by direct calls instead of a hand's ray, since only its text matters here.
  // The run to 0.6 s then gives it frames to be filled in before it is read.
  pause.Pause();
  pause.Controls(true);
  driver.run([](FrameDriver& d) { return d.now() >= 0.6; });
  const std::string page = engine.scene().findPath("PauseMenu/ControlsPage/Text")->getComponent<Text>()->text;
  for (const std::string& words : c.page) EXPECT_THAT(page, ::testing::HasSubstr(words));
  // The spaces around the word matter: "forward" contains "or" too and must not count as a match.
  EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr(" or "))) << "no second controller is named";
  if (controls) {
    const std::string keys = controls->helpText();
    for (const std::string& words : c.keyMap) EXPECT_THAT(keys, ::testing::HasSubstr(words));
    const Controller held = std::string(c.dominantHand) == "left" ? Controller::LeftTouch : Controller::RightTouch;
    EXPECT_EQ(engine.system<Headset>().connectedControllers(), held) << "the window connects the held one only";
  }
}

// Each entry is a part the text must contain, matched to the letter, including the run of spaces
// between "Pause menu: 2" and "Recentre: Space". The button names follow the hand: A and B on the
// right controller, X and Y on the left.
INSTANTIATE_TEST_SUITE_P(
    Meadow, OneControllerLayout,
    ::testing::Values(LayoutCase{"RightWindow",
                                 "right",
                                 true,
                                 {"One simulated Touch controller", "Walk: W / S (where the right hand points)",
                                  "Turn: A / D", "Pause menu: 2    Recentre: Space"},
                                 {"W / S: walk", "A / D: turn", "G / middle mouse: grab", "2: this menu."}},
                      LayoutCase{"LeftWindow",
                                 "left",
                                 true,
                                 {"Mouse drives the left hand", "Walk: W / S (where the left hand points)",
                                  "Teleport: hold 1", "Turn: A / D"},
                                 {"W / S: walk", "Hold 1: aim", "A / D: turn", "2: this menu."}},
                      LayoutCase{"RightHeadset",
                                 "right",
                                 false,
                                 {},
                                 {"Right stick forward / back: walk", "Hold A: aim", "Right stick left / right: turn",
                                  "Right grip: grab", "B: this menu."}},
                      LayoutCase{"LeftHeadset",
                                 "left",
                                 false,
                                 {},
                                 {"Left stick forward / back: walk", "Hold X: aim", "Left stick left / right: turn",
                                  "Left grip: grab", "Left stick click: recentre. Y: this menu."}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// Left-handed with two controllers, as the panel leaves the store: in the window the mouse drives
// the left hand, which walks and teleports, and the keys of the right hand turn.
TEST(BodyWindow, LeftHandedTheMouseDrivesTheLeftHand) {
  // The counterpart to the one-controller layouts: here both hands stay in use, so turning is on
  // the arrow keys and not on A / D.
  FrameDriver driver(3, 72, nullptr);
  Engine& engine = driver.engine();
  LogCheck check(engine.log());
  // The Left-handed toggle writes both of these keys, so both are set here to give the same
  // starting point; "Movement" is the one that names the walking hand.
  engine.system<Preferences>().setString("dominant-hand", "left");
  engine.system<Preferences>().setString("Movement", "Left");
  ASSERT_TRUE(loadContent(engine, FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(engine.loadSceneNow("Meadow"));
  desktop::DesktopControls controls(engine, eHMD::Rift);
  driver.run([&](FrameDriver& d) {
    // The controls are applied once in each frame, from within the stop condition, as the driver
    // calls it every time round.
    controls.apply();
    return d.now() >= 0.5;
  });
  const std::string keys = controls.helpText();
  EXPECT_THAT(keys, ::testing::HasSubstr("Mouse drives the left hand"));
  EXPECT_THAT(keys, ::testing::HasSubstr("Walk: W / S (where the left hand points)"));
  EXPECT_THAT(keys, ::testing::HasSubstr("Turn: Left arrow / Right arrow"));
  // Both controllers are connected, whereas the one-controller layouts expect only the held one.
  EXPECT_EQ(engine.system<Headset>().connectedControllers(), Controller::Touch);
}

}  // namespace
}  // namespace fernway::testing
