/*
 * Connects settings controls to the stored preferences and turns a physical knob into a number.
 * Both panels follow one path: onStart loads the stored values into the controls, and the change
 * handlers write each new value back through SetPref and the store overloads. The two panels share
 * the music volume's key, so they show the same stored setting. Apart from them, SliderData works
 * out a value as its knob moves, and SliderResult reads it every frame to colour a renderer.
 */
#include "shell/settings.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/keyboard.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

// Shows the object when it is hidden in the hierarchy, hides it otherwise.
void flip(const Ref<SceneObject>& object) { object->setActive(!object->activeInHierarchy()); }

// The type of the value picks the overload. Switches are kept as the integers 1 and 0 because the
// getters read them with getInt. Text has to arrive as a string_view: a plain char pointer would
// convert to bool first and be stored as 1.
void store(Preferences& p, std::string_view key, float v) { p.setFloat(key, v); }
void store(Preferences& p, std::string_view key, bool v) { p.setInt(key, v ? 1 : 0); }
void store(Preferences& p, std::string_view key, std::string_view v) { p.setString(key, v); }
void store(Preferences& p, std::string_view key, int v) { p.setInt(key, v); }

}  // namespace

void KOVA_UI_Settings::describe(Describer<KOVA_UI_Settings>& d) {
  d.summary("The pause panel's settings page: the stored music volume and two groups shown or hidden");
  d.field("audioVisHolder", &KOVA_UI_Settings::audioVisHolder)
      .doc("the audio-visualiser group that its toggle shows and hides")
      .field("lotusHolder", &KOVA_UI_Settings::lotusHolder)
      .doc("the lotus group that its toggle shows and hides")
      .field("volumeSliderMusic", &KOVA_UI_Settings::volumeSliderMusic)
      .doc("the slider of the music volume, set from the stored \"music-volume\" (0.3 when none) at the start")
      .field("toggleVis", &KOVA_UI_Settings::toggleVis)
      .doc("the toggle of the visualiser group, on at the start when the stored \"vis\" is 1")
      .field("toggleLotus", &KOVA_UI_Settings::toggleLotus)
      .doc("the toggle of the lotus group, on at the start when the stored \"lotus\" is 1")
      .method("OnChangeMusicVolume", &KOVA_UI_Settings::OnChangeMusicVolume)
      .method("OnToggleVis", &KOVA_UI_Settings::OnToggleVis)
      .method("OnToggleLotus", &KOVA_UI_Settings::OnToggleLotus);
}

Preferences& KOVA_UI_Settings::prefs() const { return engine().system<Preferences>(); }

void KOVA_UI_Settings::onStart() {
  // The fallback applies only while nothing is stored; a stored 0 stays silent and isn't replaced
  // by 0.3.
  volumeSliderMusic->setValue(prefs().getFloat(MUSIC_VOLUME_PREF, 0.3f));
  toggleVis->setIsOn(GetBool(VIS_PREF));
  toggleLotus->setIsOn(GetBool(LOTUS_PREF));
}

void KOVA_UI_Settings::OnChangeMusicVolume(float value) { SetPref(MUSIC_VOLUME_PREF, value); }

void KOVA_UI_Settings::OnToggleVis(bool state) {
  // The group is inverted from its current visibility in the hierarchy, while state goes only to
  // the preference.
  flip(audioVisHolder);
  SetBool(VIS_PREF, state);
}

void KOVA_UI_Settings::OnToggleLotus(bool state) {
  flip(lotusHolder);
  SetBool(LOTUS_PREF, state);
}

// A missing key reads as 0 and so as off. A stored 2 is off here too, whereas
// SettingsManager::GetBoolPref would take it as on.
bool KOVA_UI_Settings::GetBool(std::string_view key) const { return prefs().getInt(key, 0) == 1; }
void KOVA_UI_Settings::SetBool(std::string_view key, bool state) { SetPref(key, state); }
void KOVA_UI_Settings::SetPref(std::string_view key, float value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, bool value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, std::string_view value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, int value) { store(prefs(), key, value); }

void SettingsManager::describe(Describer<SettingsManager>& d) {
  d.summary("A general settings panel: three stored volumes, tips, bloom and a difficulty");
  d.field("Cube1", &SettingsManager::Cube1)
      .doc("the object the tips toggle shows and hides")
      .field("Cube2", &SettingsManager::Cube2)
      .doc("the object whose renderer the bloom toggle switches")
      .field("volumeSliderSound", &SettingsManager::volumeSliderSound)
      .doc("the slider of the stored \"sound-volume\" (1 when none)")
      .field("volumeSliderMusic", &SettingsManager::volumeSliderMusic)
      .doc("the slider of the stored \"music-volume\" (0.3 when none)")
      .field("volumeSliderVoice", &SettingsManager::volumeSliderVoice)
      .doc("the slider of the stored \"voice-volume\" (1 when none)")
      .field("enableTips", &SettingsManager::enableTips)
      .doc("the toggle of the stored \"tips\" (on when none)")
      .field("enableBloom", &SettingsManager::enableBloom)
      .doc("the toggle of the stored \"bloom\" (on when none)")
      .field("fastDifficulty", &SettingsManager::fastDifficulty)
      .doc("the toggle that chooses the difficulty Fast (stored as 0)")
      .field("fasterDifficulty", &SettingsManager::fasterDifficulty)
      .doc("the toggle that chooses the difficulty Faster (stored as 1)")
      .field("fastestDifficulty", &SettingsManager::fastestDifficulty)
      .doc("the toggle that chooses the difficulty Fastest (stored as 2)")
      .method("OnChangeSoundVolume", &SettingsManager::OnChangeSoundVolume)
      .method("OnChangeMusicVolume", &SettingsManager::OnChangeMusicVolume)
      .method("OnChangeVoiceVolume", &SettingsManager::OnChangeVoiceVolume)
      .method("OnToggleTips", &SettingsManager::OnToggleTips)
      .method("OnToggleBloom", &SettingsManager::OnToggleBloom)
      .method("OnToggleFastDifficulty", &SettingsManager::OnToggleFastDifficulty)
      .method("OnToggleFasterDifficulty", &SettingsManager::OnToggleFasterDifficulty)
      .method("OnToggleFastestDifficulty", &SettingsManager::OnToggleFastestDifficulty);
}

Preferences& SettingsManager::prefs() const { return engine().system<Preferences>(); }

void SettingsManager::onStart() {
  const int d = prefs().getInt(DIFFICULTY_PREF, 0);
  // The number is cast without a range check. A stored 5 would be kept in currentDifficulty and
  // match none of the three toggles below, so all of them would be off.
  currentDifficulty = static_cast<Difficulty>(d);
  fastDifficulty->setIsOn(d == 0);
  fasterDifficulty->setIsOn(d == 1);
  fastestDifficulty->setIsOn(d == 2);
  // Key and fallback equal those in KOVA_UI_Settings; change them together, or the two panels will
  // show different volumes.
  volumeSliderMusic->setValue(prefs().getFloat(MUSIC_VOLUME_PREF, 0.3f));
  volumeSliderSound->setValue(prefs().getFloat(SFX_VOLUME_PREF, 1.0f));
  volumeSliderVoice->setValue(prefs().getFloat(VO_VOLUME_PREF, 1.0f));
  enableTips->setIsOn(GetBoolPref(TIPS_PREF, true));
  enableBloom->setIsOn(GetBoolPref(BLOOM_PREF, true));
}

// The three volume handlers only write the preference; they set no audio source's volume.
void SettingsManager::OnChangeSoundVolume(float value) { SetPref(SFX_VOLUME_PREF, value); }
void SettingsManager::OnChangeMusicVolume(float value) { SetPref(MUSIC_VOLUME_PREF, value); }
void SettingsManager::OnChangeVoiceVolume(float value) { SetPref(VO_VOLUME_PREF, value); }

void SettingsManager::OnToggleTips(bool state) {
  flip(Cube1);
  SetPref(TIPS_PREF, state);
}

void SettingsManager::OnToggleBloom(bool state) {
  // A cube without a renderer is the designer's error: the dereference ends the handler.
  Renderer& renderer = *Ref<Renderer>(Cube2->getComponent<Renderer>());
  // Only the renderer is switched, so Cube2 stays an active object, unlike Cube1, which the tips
  // toggle hides as a whole.
  renderer.setEnabled(!renderer.enabled());
  SetPref(BLOOM_PREF, state);
}

// Only turning on counts. When one difficulty replaces another, the toggle going off reports
// false, and acting on that could overwrite the new choice.
void SettingsManager::OnToggleFastDifficulty(bool state) {
  if (state) SetDifficulty(Difficulty::Fast);
}
void SettingsManager::OnToggleFasterDifficulty(bool state) {
  if (state) SetDifficulty(Difficulty::Faster);
}
void SettingsManager::OnToggleFastestDifficulty(bool state) {
  if (state) SetDifficulty(Difficulty::Fastest);
}

void SettingsManager::SetDifficulty(Difficulty d) {
  currentDifficulty = d;
  // The enumerator's number is the stored form and onStart compares it with 0, 1 and 2, so
  // renumbering Difficulty would change what saved settings mean.
  SetPref(DIFFICULTY_PREF, static_cast<int>(d));
}

bool SettingsManager::GetBoolPref(std::string_view key, bool defaultValue) const {
  // The default takes the same 1 or 0 form as a stored switch, so a missing key gives back
  // defaultValue unchanged.
  return prefs().getInt(key, defaultValue ? 1 : 0) != 0;
}
void SettingsManager::SetPref(std::string_view key, float value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, bool value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, std::string_view value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, int value) { store(prefs(), key, value); }

void SliderData::describe(Describer<SliderData>& d) {
  d.summary("A physical slider: a knob pushed along a joint's line gives a value from 0 to 1");
  d.field("outputValue", &SliderData::outputValue)
      .doc("the value, 0 at the low end of the travel, 0.5 where the knob starts, 1 at the high end")
      .field("sliderAxis", &SliderData::sliderAxis)
      .doc("the direction of the travel, in the parent's local axes");
}

void SliderData::onStart() {
  myJoint = object().getComponent<ConfigurableJoint>();
  // Read once, so a later change of the joint's limit doesn't reach the marker or the value.
  theLimit = myJoint->linearLimit;
  SceneObject& marker = scene().createObject(object().name() + " start");
  // The marker becomes a sibling of the knob: it follows the parent but stays put when the knob is
  // pushed, which makes it a fixed point to measure from.
  marker.transform().setParent(transform().parent(), false);
  // Marks the low end of the travel, taking the knob's present place as the middle. With the knob
  // at y = 1, the axis (0, 1, 0) and a limit of 0.2, the marker sits at y = 0.8. The axis must
  // have length 1, or the marker misses the end.
  marker.transform().setLocalPosition(transform().localPosition() - sliderAxis * theLimit);
  startPoint = marker;
}

void SliderData::onFrame() {
  if (!transform().hasChanged()) return;
  // Measured in world space, while the marker was placed in the parent's units, so the range of 0
  // to 1 relies on a parent without scaling.
  rawValue = glm::distance(startPoint->transform().position(), transform().position());
  // A joint without travel has no value to give.
  if (theLimit > 0.0f) outputValue = rawValue / (2.0f * theLimit);
}

void SliderResult::describe(Describer<SliderResult>& d) {
  d.summary("Shows a physical slider's value as a blend of two colours on a renderer");
  d.field("From", &SliderResult::From)
      .doc("the colour at the value 0")
      .field("To", &SliderResult::To)
      .doc("the colour at the value 1")
      .field("Result", &SliderResult::Result)
      .doc("the renderer whose own material takes the blend")
      .field("Slider", &SliderResult::Slider)
      .doc("the slider whose value it shows");
}

void SliderResult::onFrame() {
  // The clamp is needed because a knob pushed past its limit gives more than 1: a distance of 0.42
  // over a travel of 0.4 is 1.05, shown as plain To.
  Result->material().setColor(lerp(From, To, std::clamp(Slider->outputValue, 0.0f, 1.0f)));
}

void KOVA_Mute::onStart() { audio = object().getComponent<AudioSource>(); }

void KOVA_Mute::onFrame() {
  // Inverts the source's own flag rather than a copy, so if something else has muted it, M unmutes
  // it.
  if (engine().keyboard().getKeyDown(Key::M)) audio->mute = !audio->mute;
}

}  // namespace fernway
