/*
 * Converts slider places to decibels and keeps the mixer, the labels and the stored preferences in
 * step with the sound controls. onStart reads the stored values, applies them and puts them on the
 * controls; later moves come in through the OnChange methods, which pass a channel number to
 * change. applying_ is raised for the length of onStart, so that events the controls send back in
 * that time store nothing.
 */
#include "shell/sound_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

float sliderDecibels(float level) {
  // Written as a negated comparison so that NaN gives silence too, along with 0 and negative
  // levels.
  if (!(level > 0.0f)) return AudioMixer::kMinDb;
  // Levels above 1 count as 1, so the result stays at or below 0 dB. 0.5 gives 40·log10(0.5),
  // about -12 dB, and 0.01 gives -80 dB.
  return std::clamp(40.0f * std::log10(std::min(level, 1.0f)), AudioMixer::kMinDb, 0.0f);
}

float sliderLevel(float decibels) {
  // The floor needs its own case: the formula below would turn -80 dB into 0.01, and the slider
  // would not rest at the bottom.
  if (!(decibels > AudioMixer::kMinDb)) return 0.0f;
  return std::pow(10.0f, std::min(decibels, 0.0f) / 40.0f);
}

std::string decibelText(float decibels) {
  if (!(decibels > AudioMixer::kMinDb)) return "off";
  // Whole decibels, with halves rounded away from zero: -11.5 is shown as "-12 dB".
  const long rounded = std::lround(decibels);
  return rounded == 0 ? "0 dB" : fmt::format("{} dB", rounded);
}

// What one volume channel needs, gathered so that the four can share their code. The slider and
// the label may be null.
struct SoundSettings::Channel {
  const char* key;
  const char* parameter;  // the mixer's exposed volume
  const char* name;       // shown on the label
  Slider* slider;
  Text* label;
};

void SoundSettings::describe(Describer<SoundSettings>& d) {
  d.summary("The settings' sound page: master, ambience, effects and caption-chime volumes in decibels, and HRTF");
  d.field("mixer", &SoundSettings::mixer)
      .doc("the mixer whose exposed MasterVolume, AmbienceVolume, EffectsVolume and CaptionChimeVolume it sets")
      .field("masterSlider", &SoundSettings::masterSlider)
      .doc("the slider of the stored \"master-volume\" (dB, 0 when none): everything heard")
      .field("masterLabel", &SoundSettings::masterLabel)
      .doc("the text that shows the master volume in decibels")
      .field("ambienceSlider", &SoundSettings::ambienceSlider)
      .doc("the slider of the stored \"ambience-volume\": wind, water and creatures")
      .field("ambienceLabel", &SoundSettings::ambienceLabel)
      .doc("the text that shows the ambience volume")
      .field("effectsSlider", &SoundSettings::effectsSlider)
      .doc("the slider of the stored \"effects-volume\": seeds, grabs and the panels' clicks")
      .field("effectsLabel", &SoundSettings::effectsLabel)
      .doc("the text that shows the effects volume")
      .field("captionChimeSlider", &SoundSettings::captionChimeSlider)
      .doc("the slider of the stored \"caption-chime-volume\": the chime of a caption")
      .field("captionChimeLabel", &SoundSettings::captionChimeLabel)
      .doc("the text that shows the caption chime's volume")
      .field("hrtfToggle", &SoundSettings::hrtfToggle)
      .doc(
          "the switch of the stored \"hrtf\": sound placed by the head's filters (off in the window, on with "
          "the headset, when none is stored)")
      .method("OnChangeMasterVolume", &SoundSettings::OnChangeMasterVolume)
      .method("OnChangeAmbienceVolume", &SoundSettings::OnChangeAmbienceVolume)
      .method("OnChangeEffectsVolume", &SoundSettings::OnChangeEffectsVolume)
      .method("OnChangeCaptionChimeVolume", &SoundSettings::OnChangeCaptionChimeVolume)
      .method("OnToggleHrtf", &SoundSettings::OnToggleHrtf);
}

// The numbers 0 to 3 are shared with the loop in onStart and with the OnChange methods; other
// numbers end at the caption chime. A further channel needs a case here and a higher bound in that
// loop.
SoundSettings::Channel SoundSettings::channel(int index) {
  switch (index) {
    case 0: return {MASTER_VOLUME_PREF, "MasterVolume", "Master", masterSlider.get(), masterLabel.get()};
    case 1: return {AMBIENCE_VOLUME_PREF, "AmbienceVolume", "Ambience", ambienceSlider.get(), ambienceLabel.get()};
    case 2: return {EFFECTS_VOLUME_PREF, "EffectsVolume", "Effects", effectsSlider.get(), effectsLabel.get()};
    default:
      return {CAPTION_CHIME_VOLUME_PREF, "CaptionChimeVolume", "Caption chime", captionChimeSlider.get(),
              captionChimeLabel.get()};
  }
}

void SoundSettings::show(const Channel& c, float decibels) const {
  if (c.label) c.label->text = fmt::format("{}: {}", c.name, decibelText(decibels));
}

void SoundSettings::onStart() {
  Preferences& prefs = engine().system<Preferences>();
  AudioSystem& audio = engine().system<AudioSystem>();
  if (!mixer)
    engine().log().warning("SoundSettings on '" + object().path() + "' names no mixer: its volumes change nothing");
  applying_ = true;
  for (int i = 0; i < 4; ++i) {
    const Channel c = channel(i);
    float db = prefs.getFloat(c.key, 0.0f);
    // A stored NaN or infinity counts as 0 dB, and a finite value outside the range goes to its
    // nearer end: 6 becomes 0.
    db = std::isfinite(db) ? std::clamp(db, AudioMixer::kMinDb, 0.0f) : 0.0f;
    if (mixer) mixer->setFloat(c.parameter, db);
    if (c.slider) c.slider->setValue(sliderLevel(db));
    show(c, db);
  }
  // A stored 1 means on and other stored numbers mean off; the audio system's default decides when
  // nothing is stored.
  const bool hrtf = prefs.getInt(HRTF_PREF, audio.hrtfByDefault() ? 1 : 0) == 1;
  audio.setHrtf(hrtf);
  if (hrtfToggle) hrtfToggle->setIsOn(hrtf);
  applying_ = false;
}

void SoundSettings::change(int index, float level) {
  // A slider set to the stored value while starting says so once more; that is no change.
  if (applying_) return;
  const Channel c = channel(index);
  const float db = sliderDecibels(level);
  if (mixer) mixer->setFloat(c.parameter, db);
  show(c, db);
  // Kept in decibels and not as the slider's place, which is the form onStart reads back and hands
  // to the mixer.
  engine().system<Preferences>().setFloat(c.key, db);
}

void SoundSettings::OnChangeMasterVolume(float level) { change(0, level); }
void SoundSettings::OnChangeAmbienceVolume(float level) { change(1, level); }
void SoundSettings::OnChangeEffectsVolume(float level) { change(2, level); }
void SoundSettings::OnChangeCaptionChimeVolume(float level) { change(3, level); }

void SoundSettings::OnToggleHrtf(bool on) {
  // Otherwise setting the toggle in onStart could store the default as if the user had chosen it.
  if (applying_) return;
  engine().system<AudioSystem>().setHrtf(on);
  engine().system<Preferences>().setInt(HRTF_PREF, on ? 1 : 0);
}

}  // namespace fernway
