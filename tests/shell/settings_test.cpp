/*
 * Checks settings components against the stored preferences in both directions: values loaded in
 * the first frame, and values written when a slider or toggle changes. Tests store their values
 * first, call place to wire the controls and run a frame. They then change a control through its
 * setter, which sends a notice, or call the handler directly. The last tests leave the preferences
 * aside and cover a slider driven by a knob's position and a key that mutes a source.
 */
#include <gmock/gmock.h>

#include "platform/audio/audio_system.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "shell/settings.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

class SettingsPageTest : public ShellFixture {
 protected:
  SceneObject& vis = scene().createObject("Visualiser");
  SceneObject& lotus = scene().createObject("Lotus");
  Slider& music = scene().createObject("Music").addComponent<Slider>();
  Toggle& toggleVis = scene().createObject("VisToggle").addComponent<Toggle>();
  Toggle& toggleLotus = scene().createObject("LotusToggle").addComponent<Toggle>();
  KOVA_UI_Settings* page = nullptr;

  // Bound as the scenes bind them.
  void place() {
    // Both groups start hidden, so a group seen as active later was shown by the page.
    vis.setActive(false);
    lotus.setActive(false);
    page = &scene().createObject("SettingsPage").addComponent<KOVA_UI_Settings>();
    page->audioVisHolder = vis;
    page->lotusHolder = lotus;
    page->volumeSliderMusic = music;
    page->toggleVis = toggleVis;
    page->toggleLotus = toggleLotus;
    // The listeners are bound before the first frame, so changes made while loading reach the
    // handlers as well. They read page only when called, which is why it must be set by then.
    music.onValueChanged.addListener([this](float v) { page->OnChangeMusicVolume(v); });
    toggleVis.onValueChanged.addListener([this](bool on) { page->OnToggleVis(on); });
    toggleLotus.onValueChanged.addListener([this](bool on) { page->OnToggleLotus(on); });
  }
};

TEST_F(SettingsPageTest, AnEmptyStoreGivesTheDefaultsAndWritesNothing) {
  place();
  runFrames(1);
  EXPECT_EQ(music.value, 0.3f);
  // Both toggles are already off, so loading the default changes nothing and sends no notice. That
  // is why neither has a key in the store.
  EXPECT_FALSE(toggleVis.isOn);
  EXPECT_FALSE(toggleLotus.isOn);
  // Putting 0.3 into the slider is a change, so its notice stores it.
  EXPECT_EQ(prefs.keys(), std::vector<std::string>{"music-volume"});
}

TEST_F(SettingsPageTest, OnlyAStoredOneShowsTheVisualiser) {
  // Only 1 counts as on for this page, so 2 leaves the visualiser hidden. The tips setting further
  // down treats 2 as on.
  prefs.setInt("vis", 2);
  prefs.setInt("lotus", 1);
  place();
  runFrames(1);
  EXPECT_FALSE(toggleVis.isOn);
  EXPECT_FALSE(vis.activeSelf());
  EXPECT_TRUE(toggleLotus.isOn);
  EXPECT_TRUE(lotus.activeSelf());
}

TEST_F(SettingsPageTest, TogglesFlipTheirGroupAndStoreTheirState) {
  place();
  runFrames(1);
  toggleVis.setIsOn(true);
  EXPECT_TRUE(vis.activeSelf());
  EXPECT_EQ(prefs.getInt("vis"), 1);
  // A second notice could flip the group back to hidden, so setting the same value again must not
  // send one.
  toggleVis.setIsOn(true);  // no change, no notice
  EXPECT_TRUE(vis.activeSelf());
  // The setter sends a notice, and the bound handler stores the new volume without a separate
  // save.
  music.setValue(0.8f);
  EXPECT_EQ(prefs.getFloat("music-volume"), 0.8f);
}

class SettingsManagerTest : public ShellFixture {
 protected:
  SceneObject& cube1 = scene().createObject("Cube1");
  SceneObject& cube2 = scene().createObject("Cube2");
  Slider& sound = scene().createObject("Sound").addComponent<Slider>();
  Slider& music = scene().createObject("Music").addComponent<Slider>();
  Slider& voice = scene().createObject("Voice").addComponent<Slider>();
  Toggle& tips = scene().createObject("Tips").addComponent<Toggle>();
  Toggle& bloom = scene().createObject("Bloom").addComponent<Toggle>();
  ToggleGroup& group = scene().createObject("Difficulty").addComponent<ToggleGroup>();
  // The group must stay declared above these three, because difficultyToggle hands it to each
  // toggle while the members are being initialised.
  Toggle& fast = difficultyToggle("Fast");
  Toggle& faster = difficultyToggle("Faster");
  Toggle& fastest = difficultyToggle("Fastest");
  SettingsManager* manager = nullptr;

  Toggle& difficultyToggle(const char* name) {
    Toggle& t = scene().createObject(name).addComponent<Toggle>();
    t.group = group;
    return t;
  }
  void place() {
    // Bloom is checked on the second cube's renderer, so that cube needs one, while tips switch
    // the first cube as a whole.
    cube2.addComponent<MeshRenderer>();
    manager = &scene().createObject("Settings").addComponent<SettingsManager>();
    manager->Cube1 = cube1;
    manager->Cube2 = cube2;
    manager->volumeSliderSound = sound;
    manager->volumeSliderMusic = music;
    manager->volumeSliderVoice = voice;
    manager->enableTips = tips;
    manager->enableBloom = bloom;
    manager->fastDifficulty = fast;
    manager->fasterDifficulty = faster;
    manager->fastestDifficulty = fastest;
    // Only the difficulty toggles are bound. The tests of tips and bloom therefore call their
    // handlers by hand.
    fast.onValueChanged.addListener([this](bool on) { manager->OnToggleFastDifficulty(on); });
    faster.onValueChanged.addListener([this](bool on) { manager->OnToggleFasterDifficulty(on); });
    fastest.onValueChanged.addListener([this](bool on) { manager->OnToggleFastestDifficulty(on); });
  }
};

TEST_F(SettingsManagerTest, AnEmptyStoreGivesTheDefaults) {
  place();
  runFrames(1);
  EXPECT_EQ(manager->currentDifficulty, Difficulty::Fast);
  EXPECT_TRUE(fast.isOn);
  // The toggles share an exclusive group, so having Fast on means the others are off.
  EXPECT_FALSE(faster.isOn);
  EXPECT_EQ(music.value, 0.3f);
  EXPECT_EQ(sound.value, 1.0f);
  EXPECT_EQ(voice.value, 1.0f);
  EXPECT_TRUE(tips.isOn);
  EXPECT_TRUE(bloom.isOn);
}

TEST_F(SettingsManagerTest, AnythingButZeroIsOnForTips) {
  // Any value other than 0 turns tips on, so 2 is enough, while the stored 0 overrides bloom's
  // default of on.
  prefs.setInt("tips", 2);
  prefs.setInt("bloom", 0);
  place();
  runFrames(1);
  EXPECT_TRUE(tips.isOn);
  EXPECT_FALSE(bloom.isOn);
}

TEST_F(SettingsManagerTest, SwitchingFasterOnStoresOneAndSwitchingOffWritesNothing) {
  place();
  runFrames(1);
  // Turning Faster on makes the group turn Fast off, and Fast's handler is then called with false.
  // It must not write, or the stored 1 would be lost.
  faster.setIsOn(true);
  EXPECT_EQ(manager->currentDifficulty, Difficulty::Faster);
  EXPECT_EQ(prefs.getInt("difficulty"), 1);
  EXPECT_FALSE(fast.isOn) << "the group is exclusive";
  // Called directly with false, the handler must leave the stored difficulty at 1.
  manager->OnToggleFastestDifficulty(false);
  EXPECT_EQ(prefs.getInt("difficulty"), 1);
}

TEST_F(SettingsManagerTest, TipsFlipTheFirstCubeAndBloomTheSecondCubesRenderer) {
  place();
  runFrames(1);
  manager->OnToggleTips(false);
  EXPECT_FALSE(cube1.activeSelf());
  // The fallback is 1, so a key that was never written fails here instead of passing as 0.
  EXPECT_EQ(prefs.getInt("tips", 1), 0);
  manager->OnToggleBloom(false);
  const Ref<MeshRenderer> renderer = cube2.getComponent<MeshRenderer>();
  ASSERT_TRUE(renderer);
  // The renderer is switched off by itself, so the check looks at the component and not at the
  // cube's active flag.
  EXPECT_FALSE(renderer->enabled());
  EXPECT_EQ(prefs.getInt("bloom", 1), 0);
}

class PhysicalSliderTest : public ShellFixture {
 protected:
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
};

TEST_F(PhysicalSliderTest, AKnobHalfTheLimitAboveItsStartGivesThreeQuarters) {
  SceneObject& frame = scene().createObject("Frame");
  // The frame sits away from the origin, so the slider gives the right value only if it measures
  // the knob in local space.
  frame.transform().setPosition(Vec3(1.0f, 1.0f, 0.0f));
  SceneObject& knob = scene().createObject("Knob", &frame.transform());
  Rigidbody& body = knob.addComponent<Rigidbody>();
  // A kinematic body is not moved by gravity or forces, so the knob stays where the test puts it.
  body.isKinematic = true;
  knob.addComponent<ConfigurableJoint>().linearLimit = 0.1f;
  SliderData& slider = knob.addComponent<SliderData>();
  // This frame runs with the knob at its start position, which has to read as the middle of the
  // range, 0.5.
  runFrames(1);
  EXPECT_NEAR(slider.outputValue, 0.5f, 1e-5f);
  // A limit of 0.1 lets the knob travel from -0.1 to 0.1 around its start. At 0.05 the value is
  // (0.05 + 0.1) / 0.2 = 0.75.
  knob.transform().setLocalPosition(Vec3(0.0f, 0.05f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(slider.outputValue, 0.75f, 1e-5f);

  SceneObject& shown = scene().createObject("Shown");
  MeshRenderer& renderer = shown.addComponent<MeshRenderer>();
  SliderResult& result = shown.addComponent<SliderResult>();
  // From and To differ only in red, running from 0 to 1, so the blended red equals the slider's
  // value. The knob has not moved since, so 0.75 is expected.
  result.From = Color{0.0f, 0.0f, 0.0f, 1.0f};
  result.To = Color{1.0f, 0.0f, 0.0f, 1.0f};
  result.Result = renderer;
  result.Slider = slider;
  runFrames(1);
  EXPECT_NEAR(renderer.material().color().r, 0.75f, 1e-5f);
}

TEST_F(ShellFixture, TheKeyMFlipsTheMute) {
  engine.install<AudioSystem>();
  SceneObject& o = scene().createObject("Music");
  AudioSource& source = o.addComponent<AudioSource>();
  o.addComponent<KOVA_Mute>();
  engine.keyboard().setHeld(Key::M, true);
  // The key is held for two frames. If each frame flipped the mute, the second would undo the
  // first and the check would fail.
  runFrames(2);
  EXPECT_TRUE(source.mute);
  engine.keyboard().setHeld(Key::M, false);
  // One frame with the key up is needed for the next press to count as a new one.
  runFrames(1);
  engine.keyboard().setHeld(Key::M, true);
  runFrames(1);
  EXPECT_FALSE(source.mute);
}

}  // namespace
}  // namespace fernway::testing
