#pragma once

#include <string>
#include <string_view>

#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/configurable_joint.hpp"
#include "platform/render/renderers.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

class Preferences;

// The settings page of a world's pause panel: music volume and two groups shown or hidden.
class KOVA_UI_Settings : public Component {
  FERNWAY_COMPONENT(KOVA_UI_Settings)

 public:
  Ref<SceneObject> audioVisHolder;
  Ref<SceneObject> lotusHolder;
  Ref<Slider> volumeSliderMusic;
  Ref<Toggle> toggleVis;
  Ref<Toggle> toggleLotus;

  static constexpr const char* MUSIC_VOLUME_PREF = "music-volume";
  static constexpr const char* VIS_PREF = "vis";
  static constexpr const char* LOTUS_PREF = "lotus";

  static void describe(Describer<KOVA_UI_Settings>& d);

  void OnChangeMusicVolume(float value);
  void OnToggleVis(bool state);
  void OnToggleLotus(bool state);

  // Only a stored 1 is on.
  bool GetBool(std::string_view key) const;
  void SetBool(std::string_view key, bool state);
  void SetPref(std::string_view key, float value);
  void SetPref(std::string_view key, bool value);
  void SetPref(std::string_view key, std::string_view value);
  void SetPref(std::string_view key, int value);

  void onStart() override;

 private:
  Preferences& prefs() const;
};

enum class Difficulty { Fast = 0, Faster = 1, Fastest = 2 };
FERNWAY_ENUM(Difficulty, Fast, Faster, Fastest)

// A general settings panel: three volumes, tips and bloom switches, an exclusive difficulty.
class SettingsManager : public Component {
  FERNWAY_COMPONENT(SettingsManager)

 public:
  Ref<SceneObject> Cube1;
  Ref<SceneObject> Cube2;
  Ref<Slider> volumeSliderSound;
  Ref<Slider> volumeSliderMusic;
  Ref<Slider> volumeSliderVoice;
  Ref<Toggle> enableTips;
  Ref<Toggle> enableBloom;
  Ref<Toggle> fastDifficulty;
  Ref<Toggle> fasterDifficulty;
  Ref<Toggle> fastestDifficulty;
  Difficulty currentDifficulty = Difficulty::Fast;

  static constexpr const char* MUSIC_VOLUME_PREF = "music-volume";
  static constexpr const char* SFX_VOLUME_PREF = "sound-volume";
  static constexpr const char* VO_VOLUME_PREF = "voice-volume";
  static constexpr const char* DIFFICULTY_PREF = "difficulty";
  static constexpr const char* TIPS_PREF = "tips";
  static constexpr const char* BLOOM_PREF = "bloom";

  static void describe(Describer<SettingsManager>& d);

  void OnChangeSoundVolume(float value);
  void OnChangeMusicVolume(float value);
  void OnChangeVoiceVolume(float value);
  void OnToggleTips(bool state);
  void OnToggleBloom(bool state);
  void OnToggleFastDifficulty(bool state);
  void OnToggleFasterDifficulty(bool state);
  void OnToggleFastestDifficulty(bool state);
  void SetDifficulty(Difficulty d);

  // Anything stored but 0 is on.
  bool GetBoolPref(std::string_view key, bool defaultValue) const;
  void SetPref(std::string_view key, float value);
  void SetPref(std::string_view key, bool value);
  void SetPref(std::string_view key, std::string_view value);
  void SetPref(std::string_view key, int value);

  void onStart() override;

 private:
  Preferences& prefs() const;
};

// A physical slider: a knob on a joint pushed along `sliderAxis`, giving 0 at the low end of
// its travel, 0.5 where it starts and 1 at the high end.
class SliderData : public Component {
  FERNWAY_COMPONENT(SliderData)

 public:
  float outputValue = 0.0f;
  Vec3 sliderAxis{0.0f, 1.0f, 0.0f};

  static void describe(Describer<SliderData>& d);

  void onStart() override;
  void onFrame() override;

 private:
  Ref<ConfigurableJoint> myJoint;
  float theLimit = 0.0f;
  Ref<SceneObject> startPoint;
  float rawValue = 0.0f;
};

// Shows a physical slider's value as a blend of two colours.
class SliderResult : public Component {
  FERNWAY_COMPONENT(SliderResult)

 public:
  Color From{0.0f, 0.0f, 0.0f, 1.0f};
  Color To{1.0f, 1.0f, 1.0f, 1.0f};
  Ref<Renderer> Result;
  Ref<SliderData> Slider;

  static void describe(Describer<SliderResult>& d);

  void onFrame() override;
};

// Mutes and unmutes its object's audio source with the key M (desktop use).
class KOVA_Mute : public Component {
  FERNWAY_COMPONENT(KOVA_Mute)

 public:
  static void describe(Describer<KOVA_Mute>& d) {
    d.summary("The M key mutes and unmutes the AudioSource on its object (desktop use)");
  }

  void onStart() override;
  void onFrame() override;

 private:
  Ref<AudioSource> audio;
};

}  // namespace fernway
