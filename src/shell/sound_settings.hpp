#pragma once

#include <string>

#include "platform/audio/audio_mixer.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

// The sound page of the settings: a volume per channel through the mixer's groups, in decibels,
// and the head's filters (HRTF). Each is read from the store when the world starts, applied at
// once when its control moves and stored. Every control is optional: a scene with none (the
// menu) still applies what is stored.
class SoundSettings : public Component {
  FERNWAY_COMPONENT(SoundSettings)

 public:
  static constexpr const char* MASTER_VOLUME_PREF = "master-volume";
  static constexpr const char* AMBIENCE_VOLUME_PREF = "ambience-volume";
  static constexpr const char* EFFECTS_VOLUME_PREF = "effects-volume";
  static constexpr const char* CAPTION_CHIME_VOLUME_PREF = "caption-chime-volume";
  static constexpr const char* HRTF_PREF = "hrtf";

  AssetRef<AudioMixer> mixer;
  Ref<Slider> masterSlider;
  Ref<Text> masterLabel;
  Ref<Slider> ambienceSlider;
  Ref<Text> ambienceLabel;
  Ref<Slider> effectsSlider;
  Ref<Text> effectsLabel;
  Ref<Slider> captionChimeSlider;
  Ref<Text> captionChimeLabel;
  Ref<Toggle> hrtfToggle;

  static void describe(Describer<SoundSettings>& d);

  // For sliders from 0 (silent) to 1 (as made).
  void OnChangeMasterVolume(float level);
  void OnChangeAmbienceVolume(float level);
  void OnChangeEffectsVolume(float level);
  void OnChangeCaptionChimeVolume(float level);
  void OnToggleHrtf(bool on);

  void onStart() override;

 private:
  struct Channel;
  Channel channel(int index);
  void change(int index, float level);
  void show(const Channel& c, float decibels) const;

  bool applying_ = false;  // while the stored values are put on the controls: nothing is stored
};

// A slider's place (0..1) as a volume in decibels and back: an audio taper, 40·log10(level), so
// the middle of the travel is -12 dB and the bottom is silence (-80 dB).
float sliderDecibels(float level);
float sliderLevel(float decibels);
// "-12 dB", "0 dB", or "off" at silence.
std::string decibelText(float decibels);

}  // namespace fernway
