/*
 * Checks that the comfort page carries turning, vignette and motion settings between the store,
 * the scene's components and the page's controls. The fixture authors a rig with its own turning
 * values and binds the controls' events to whichever page is current. A test fills the store if it
 * needs to, then calls place(), which wires up a page and runs its first frame. From there the
 * values go both ways: stored ones into the rig and controls, and changed controls into the rig
 * and store. The scene's own values must survive wherever the store holds nothing usable.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/world_motion.hpp"
#include "shell/comfort_settings.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

// A rig's rotation as a scene authored it, its comfort vignette, and the comfort page's controls
// bound as the world scenes bind them.
class ComfortSettingsTest : public ShellFixture {
 public:
  // These are public because the case table's lambdas reach them through a ComfortSettingsTest
  // reference, which the class of a single test could not do with protected members of its base.
  WorldMotion& motion = engine.install<WorldMotion>();
  SceneObject& turning = scene().createObject("Turning");
  VRMovementOculus& core = turning.addComponent<VRMovementOculus>();
  VROculusRotate& rotation = turning.addComponent<VROculusRotate>();
  ComfortVignette& vignette = scene().createObject("Rig").addComponent<ComfortVignette>();
  Toggle& snap = toggle("Snap");
  Toggle& smooth = toggle("Smooth");
  // The last argument limits this slider to whole degrees, so it cannot hold the scene's 37.5
  // exactly. That makes the angle a good check that showing a value does not write it back.
  Slider& angle = slider("Angle", ComfortSettings::kMinSnapAngle, ComfortSettings::kMaxSnapAngle, true);
  Slider& speed = slider("Speed", ComfortSettings::kMinSmoothSpeed, ComfortSettings::kMaxSmoothSpeed, false);
  Toggle& off = toggle("Off");
  Toggle& low = toggle("Low");
  Toggle& high = toggle("High");
  Toggle& horizon = toggle("Horizon");
  Toggle& reduced = toggle("Reduced");
  ComfortSettings* page = nullptr;

  ComfortSettingsTest() {
    // Watched here for their fields only: nothing moves.
    core.setEnabled(false);
    rotation.setEnabled(false);
    vignette.setEnabled(false);
    // The scene's own turning: double flicks of 37.5 degrees, a smooth turn of 1.1 degrees a frame.
    rotation.RotationMode = eRotationMode::DoubleTapQuickStick;
    rotation.rotateDegrees = 37.5f;
    rotation.slowRotateSpeed = 1.1f;
    // Bound once; each placed page takes them over.
    snap.onValueChanged.addListener([this](bool on) { page->OnSnapTurn(on); });
    smooth.onValueChanged.addListener([this](bool on) { page->OnSmoothTurn(on); });
    angle.onValueChanged.addListener([this](float v) { page->OnSnapAngle(v); });
    speed.onValueChanged.addListener([this](float v) { page->OnSmoothSpeed(v); });
    off.onValueChanged.addListener([this](bool on) { page->OnVignetteOff(on); });
    low.onValueChanged.addListener([this](bool on) { page->OnVignetteLow(on); });
    high.onValueChanged.addListener([this](bool on) { page->OnVignetteHigh(on); });
    horizon.onValueChanged.addListener([this](bool on) { page->OnStillHorizon(on); });
    reduced.onValueChanged.addListener([this](bool on) { page->OnReducedMotion(on); });
  }
  Toggle& toggle(const char* name) { return scene().createObject(name).addComponent<Toggle>(); }
  Slider& slider(const char* name, float lo, float hi, bool whole) {
    Slider& s = scene().createObject(name).addComponent<Slider>();
    s.minValue = lo, s.maxValue = hi, s.wholeNumbers = whole;
    return s;
  }
  void place() {
    // The references are set after the component is added but before a frame runs, so the page
    // finds them when it starts. Calling place() again makes a new page; the old one has to be
    // destroyed by the caller.
    page = &scene().createObject("Comfort").addComponent<ComfortSettings>();
    page->rotation = rotation;
    page->vignette = vignette;
    page->snapToggle = snap, page->smoothToggle = smooth;
    page->snapAngleSlider = angle, page->smoothSpeedSlider = speed;
    page->vignetteOffToggle = off, page->vignetteLowToggle = low, page->vignetteHighToggle = high;
    page->horizonToggle = horizon, page->reducedMotionToggle = reduced;
    runFrames(1);
  }
};

TEST_F(ComfortSettingsTest, AnEmptyStoreKeepsTheScenesOwnTurningExactlyAndWritesNothing) {
  place();
  EXPECT_EQ(rotation.RotationMode, eRotationMode::DoubleTapQuickStick);
  EXPECT_EQ(rotation.rotateDegrees, 37.5f) << "not rounded by the whole-degree slider";
  EXPECT_EQ(rotation.slowRotateSpeed, 1.1f);
  EXPECT_EQ(vignette.strength, VignetteStrength::Low);
  EXPECT_TRUE(vignette.stillHorizon);
  EXPECT_EQ(motion.scale(), 1.0f);
  EXPECT_TRUE(snap.isOn && !smooth.isOn && low.isOn && !off.isOn && !high.isOn && horizon.isOn && !reduced.isOn);
  // The rig counts degrees a frame and the slider degrees a second, so 1.1 becomes 1.1 * 72 =
  // 79.2.
  EXPECT_NEAR(speed.value, 1.1f * 72.0f, 1e-3f) << "degrees a second at the reference 72 frames a second";
  // The controls are bound to handlers that store, so this also shows that setting them up for
  // display does not count as a change by the user.
  EXPECT_TRUE(prefs.keys().empty());
}

TEST_F(ComfortSettingsTest, StoredValuesReplaceTheScenesAndWhatCannotBeUsedIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> store;
    std::function<void(ComfortSettingsTest&)> expect;
  };
  // Each case fills the store and then checks the rig. Numbers out of range go to the nearer end,
  // so an angle of 200 becomes 90 and 5 becomes 15. Unknown words leave the scene's value in
  // place. A speed of 144 degrees a second becomes 144 / 72 = 2 a frame.
  const Case cases[] = {
      {"smooth turning", [](Preferences& p) { p.setString("turn-mode", "smooth"); },
       [](ComfortSettingsTest& t) {
         EXPECT_EQ(t.rotation.RotationMode, eRotationMode::SlowStick);
         EXPECT_TRUE(t.smooth.isOn && !t.snap.isOn);
       }},
      {"a turn mode it does not know", [](Preferences& p) { p.setString("turn-mode", "sideways"); },
       [](ComfortSettingsTest& t) { EXPECT_EQ(t.rotation.RotationMode, eRotationMode::DoubleTapQuickStick); }},
      {"a snap angle beyond the range", [](Preferences& p) { p.setFloat("snap-angle", 200.0f); },
       [](ComfortSettingsTest& t) { EXPECT_EQ(t.rotation.rotateDegrees, 90.0f); }},
      {"a snap angle below it", [](Preferences& p) { p.setFloat("snap-angle", 5.0f); },
       [](ComfortSettingsTest& t) { EXPECT_EQ(t.rotation.rotateDegrees, 15.0f); }},
      {"a smooth speed", [](Preferences& p) { p.setFloat("smooth-turn-speed", 144.0f); },
       [](ComfortSettingsTest& t) { EXPECT_FLOAT_EQ(t.rotation.slowRotateSpeed, 2.0f); }},
      {"a high vignette", [](Preferences& p) { p.setString("vignette", "high"); },
       [](ComfortSettingsTest& t) {
         EXPECT_EQ(t.vignette.strength, VignetteStrength::High);
         EXPECT_TRUE(t.high.isOn && !t.low.isOn);
       }},
      {"a vignette strength it does not know", [](Preferences& p) { p.setString("vignette", "loud"); },
       [](ComfortSettingsTest& t) { EXPECT_EQ(t.vignette.strength, VignetteStrength::Low); }},
      {"no still horizon", [](Preferences& p) { p.setInt("vignette-horizon", 0); },
       [](ComfortSettingsTest& t) { EXPECT_FALSE(t.vignette.stillHorizon || t.horizon.isOn); }},
      {"reduced motion", [](Preferences& p) { p.setInt("reduced-motion", 1); },
       [](ComfortSettingsTest& t) {
         EXPECT_EQ(t.motion.scale(), WorldMotion::kReduced);
         EXPECT_TRUE(t.reduced.isOn);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty store, so a key from the one before cannot affect it.
    for (const std::string& key : prefs.keys()) prefs.deleteKey(key);
    c.store(prefs);
    // Taken after the case has stored its values and before the page starts, so a key added by the
    // page would show up as a difference.
    const std::vector<std::string> stored = prefs.keys();
    place();
    c.expect(*this);
    EXPECT_EQ(prefs.keys(), stored) << "showing the stored values writes nothing";
    // The listeners and the rig outlive the page, so the old page is destroyed and a frame run
    // before the next one is placed.
    engine.destroy(page->object());
    runFrames(1);
    // The page wrote into the shared rig, and destroying it does not count on those values being
    // put back. Without this reset the next page would take the last case's values for the scene's
    // own.
    motion.setScale(1.0f);
    rotation.RotationMode = eRotationMode::DoubleTapQuickStick;
    rotation.rotateDegrees = 37.5f;
    rotation.slowRotateSpeed = 1.1f;
    vignette.strength = VignetteStrength::Low;
    vignette.stillHorizon = true;
  }
}

TEST_F(ComfortSettingsTest, TheControlsApplyAtOnceAndSnapReturnsToTheScenesOwnSnapMode) {
  place();
  // The two toggles are switched by hand, one on and the other off, as a group would do it.
  // Switching snap off sends false to OnSnapTurn, which must not undo the smooth turning just
  // chosen.
  smooth.setIsOn(true);
  snap.setIsOn(false);
  EXPECT_EQ(rotation.RotationMode, eRotationMode::SlowStick);
  EXPECT_EQ(prefs.getString("turn-mode"), "smooth");
  snap.setIsOn(true);
  // The page has to remember the mode the scene came with, since the rig held SlowStick in between
  // and the store just says "snap".
  EXPECT_EQ(rotation.RotationMode, eRotationMode::DoubleTapQuickStick);
  EXPECT_EQ(prefs.getString("turn-mode"), "snap");
  angle.setValue(60.0f);
  EXPECT_EQ(rotation.rotateDegrees, 60.0f);
  EXPECT_EQ(prefs.getFloat("snap-angle"), 60.0f);
  speed.setValue(90.0f);
  // 90 degrees a second at 72 frames a second is 1.25 degrees a frame.
  EXPECT_FLOAT_EQ(rotation.slowRotateSpeed, 90.0f / 72.0f);
  reduced.setIsOn(true);
  EXPECT_EQ(motion.scale(), WorldMotion::kReduced);
  EXPECT_EQ(prefs.getInt("reduced-motion"), 1);
  reduced.setIsOn(false);
  EXPECT_EQ(motion.scale(), 1.0f);
}

}  // namespace
}  // namespace fernway::testing
