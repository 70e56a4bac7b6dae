/*
 * Checks the conversion between slider places and decibels, then the sound page that uses it. The
 * fixture exposes four mixer volumes by name, and page() builds a settings component with a master
 * slider, its label and the HRTF switch. On the first frame stored values go to the mixer, the
 * audio system and the controls; later the change handlers apply a value and store it. Tests
 * therefore write the preferences before running that frame.
 */
#include <cmath>
#include <limits>

#include "platform/audio/audio_system.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/sound_settings.hpp"

namespace fernway::testing {
namespace {

TEST(SoundSettingsTaper, SliderPlacesAndDecibelsAgree) {
  struct Case {
    float level;
    float decibels;
    const char* shown;
  };
  // The decibels are 40 times the base-ten logarithm of the level: 0.5 gives -12.04 and 0.1 gives
  // -40. A level of 0 has no logarithm, so it takes the mixer's lowest value and reads "off".
  const Case cases[] = {{1.0f, 0.0f, "0 dB"},
                        {0.5f, -12.04f, "-12 dB"},
                        {0.25f, -24.08f, "-24 dB"},
                        {0.1f, -40.0f, "-40 dB"},
                        {0.0f, AudioMixer::kMinDb, "off"}};
  for (const Case& c : cases) {
    EXPECT_NEAR(sliderDecibels(c.level), c.decibels, 0.01f) << c.level;
    // The same table is run backwards, so a stored volume puts the slider back where it was.
    EXPECT_NEAR(sliderLevel(c.decibels), c.level, 1e-3f) << c.decibels;
    EXPECT_EQ(decibelText(c.decibels), c.shown) << c.level;
  }
  // Off the slider's ends, or not a number: the nearest end, or silence.
  EXPECT_EQ(sliderDecibels(1.5f), 0.0f);
  EXPECT_EQ(sliderDecibels(-1.0f), AudioMixer::kMinDb);
  EXPECT_EQ(sliderDecibels(std::numeric_limits<float>::quiet_NaN()), AudioMixer::kMinDb);
  // Above 0 dB the slider stops at its top end, since it cannot ask for more than full level.
  EXPECT_EQ(sliderLevel(12.0f), 1.0f);
}

class SoundSettingsTest : public ShellFixture {
 protected:
  AudioSystem& audio = engine.install<AudioSystem>();
  std::shared_ptr<AudioMixer> mixer = std::make_shared<AudioMixer>("MainMixer");

  SoundSettingsTest() {
    // The page reaches a volume through its exposed name, so these names must match the ones it
    // sets.
    mixer->exposeVolume("MasterVolume", mixer->master());
    mixer->exposeVolume("AmbienceVolume", mixer->addGroup("Ambience"));
    mixer->exposeVolume("EffectsVolume", mixer->addGroup("Effects"));
    mixer->exposeVolume("CaptionChimeVolume", mixer->addGroup("Captions"));
  }

  // The page with a master slider and label and the HRTF switch.
  SoundSettings& page() {
    SceneObject& o = scene().createObject("Settings");
    SoundSettings& s = o.addComponent<SoundSettings>();
    // The references are filled in before the caller runs a frame, so the page has them when it
    // starts.
    s.mixer = mixer;
    s.masterSlider = &scene().createObject("MasterSlider").addComponent<Slider>();
    s.masterSlider->value = 1.0f;
    s.masterLabel = &scene().createObject("MasterLabel").addComponent<Text>();
    s.hrtfToggle = &scene().createObject("HrtfToggle").addComponent<Toggle>();
    return s;
  }
  float volume(const char* parameter) const {
    // Starts at a value that no test expects, so a volume that was not written cannot pass for 0
    // dB.
    float db = 99.0f;
    mixer->getFloat(parameter, db);
    return db;
  }
};

TEST_F(SoundSettingsTest, DefaultsLeaveEverythingAsMadeAndStoreNothing) {
  SoundSettings& s = page();
  runFrames(1);
  for (const char* p : {"MasterVolume", "AmbienceVolume", "EffectsVolume", "CaptionChimeVolume"}) {
    EXPECT_EQ(volume(p), 0.0f) << p;
  }
  EXPECT_FALSE(audio.spatial().hrtf);
  EXPECT_FALSE(s.hrtfToggle->isOn);
  EXPECT_EQ(s.masterLabel->text, "Master: 0 dB");
  // Applying a default must not write it, or a later change of the default would not reach this
  // user.
  for (const char* key : {"master-volume", "ambience-volume", "effects-volume", "caption-chime-volume", "hrtf"}) {
    EXPECT_FALSE(prefs.hasKey(key)) << key;
  }
}

TEST_F(SoundSettingsTest, StoredValuesApplyAtTheStartAndBadOnesFallBack) {
  prefs.setFloat("master-volume", -24.0f);
  // NaN has no nearest end to go to, so the volume stays at 0 dB as made.
  prefs.setFloat("ambience-volume", std::numeric_limits<float>::quiet_NaN());
  prefs.setFloat("effects-volume", 15.0f);           // louder than as made is not offered
  prefs.setString("caption-chime-volume", "quiet");  // the wrong type reads as the default
  prefs.setInt("hrtf", 1);
  SoundSettings& s = page();
  runFrames(1);
  EXPECT_FLOAT_EQ(volume("MasterVolume"), -24.0f);
  // -24 dB is 10 to the power -24/40, about 0.2512, so the tolerance has to cover the gap to 0.25.
  EXPECT_NEAR(s.masterSlider->value, 0.25f, 2e-3f);
  EXPECT_EQ(s.masterLabel->text, "Master: -24 dB");
  EXPECT_EQ(volume("AmbienceVolume"), 0.0f);
  EXPECT_EQ(volume("EffectsVolume"), 0.0f);
  EXPECT_EQ(volume("CaptionChimeVolume"), 0.0f);
  EXPECT_TRUE(audio.spatial().hrtf);
  EXPECT_TRUE(s.hrtfToggle->isOn);
  EXPECT_FLOAT_EQ(prefs.getFloat("master-volume"), -24.0f) << "starting stores nothing new";
}

TEST_F(SoundSettingsTest, ControlsApplyAtOnceAndStore) {
  SoundSettings& s = page();
  runFrames(1);
  // The scene binds the controls' events to these.
  s.OnChangeMasterVolume(0.5f);
  s.OnChangeAmbienceVolume(0.0f);  // a slider without a label on the page
  EXPECT_NEAR(volume("MasterVolume"), -12.04f, 0.01f);
  EXPECT_EQ(s.masterLabel->text, "Master: -12 dB");
  EXPECT_EQ(volume("AmbienceVolume"), AudioMixer::kMinDb);
  // The fallback of 0 differs from the expected value, so a key that was not stored fails the
  // check.
  EXPECT_NEAR(prefs.getFloat("master-volume", 0.0f), -12.04f, 0.01f);
  EXPECT_EQ(prefs.getFloat("ambience-volume", 0.0f), AudioMixer::kMinDb);
  s.OnToggleHrtf(true);
  EXPECT_TRUE(audio.spatial().hrtf);
  EXPECT_EQ(prefs.getInt("hrtf"), 1);
}

TEST_F(SoundSettingsTest, HrtfIsOnByDefaultOnlyWhereTheRunSaysSo) {
  // Set before the page's first frame, which is when the default is used if nothing is stored. The
  // switch shows it, but the store stays empty because the user chose nothing.
  audio.setHrtfByDefault(true);
  SoundSettings& s = page();
  runFrames(1);
  EXPECT_TRUE(audio.spatial().hrtf);
  EXPECT_TRUE(s.hrtfToggle->isOn);
  EXPECT_FALSE(prefs.hasKey("hrtf"));
}

TEST_F(SoundSettingsTest, APageWithoutControlsStillAppliesWhatIsStored) {
  prefs.setFloat("effects-volume", -6.0f);
  // Just the mixer is set, with no slider, label or switch, so applying stored values cannot
  // depend on the controls.
  scene().createObject("Menu").addComponent<SoundSettings>().mixer = mixer;
  runFrames(1);
  EXPECT_FLOAT_EQ(volume("EffectsVolume"), -6.0f);
}

TEST_F(SoundSettingsTest, APageWithoutAMixerSaysSoAndStillSwitchesHrtf) {
  prefs.setInt("hrtf", 1);
  const ExpectLog said(engine.log(), LogLevel::Warning, "names no mixer");
  SoundSettings& s = scene().createObject("Settings").addComponent<SoundSettings>();
  runFrames(1);
  EXPECT_TRUE(audio.spatial().hrtf);
  s.OnChangeMasterVolume(0.5f);  // nothing to set, nothing breaks
  // The choice is stored even though there is no mixer to apply it to.
  EXPECT_NEAR(prefs.getFloat("master-volume", 0.0f), -12.04f, 0.01f);
}

}  // namespace
}  // namespace fernway::testing
