/*
 * Connects settings controls to stored preferences, and contains a physical slider and a mute key
 * as well. KOVA_UI_Settings and SettingsManager follow one pattern: onStart copies the stored
 * values into the controls, and the change handlers write new values back through SetPref and the
 * store overloads. SliderData turns the position of a jointed object into a number, and
 * SliderResult reads that number each frame to blend a colour. KOVA_Mute stands apart and uses no
 * preference.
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

// The overload picks the stored type, and booleans become the integers 1 and 0. A plain string
// literal would choose the bool overload, since pointer to bool is a standard conversion and
// string_view is a user-defined one, so text has to arrive as a string_view. A double is ambiguous
// between the numeric overloads.
void store(Preferences& p, std::string_view key, float v) { p.setFloat(key, v); }
void store(Preferences& p, std::string_view key, bool v) { p.setInt(key, v ? 1 : 0); }
void store(Preferences& p, std::string_view key, std::string_view v) { p.setString(key, v); }
void store(Preferences& p, std::string_view key, int v) { p.setInt(key, v); }

}  // namespace

void KOVA_UI_Settings::describe(Describer<KOVA_UI_Settings>& d) {
  d.field("audioVisHolder", &KOVA_UI_Settings::audioVisHolder)
      .field("lotusHolder", &KOVA_UI_Settings::lotusHolder)
      .field("volumeSliderMusic", &KOVA_UI_Settings::volumeSliderMusic)
      .field("toggleVis", &KOVA_UI_Settings::toggleVis)
      .field("toggleLotus", &KOVA_UI_Settings::toggleLotus)
      .method("OnChangeMusicVolume", &KOVA_UI_Settings::OnChangeMusicVolume)
      .method("OnToggleVis", &KOVA_UI_Settings::OnToggleVis)
      .method("OnToggleLotus", &KOVA_UI_Settings::OnToggleLotus);
}

Preferences& KOVA_UI_Settings::prefs() const { return engine().system<Preferences>(); }

void KOVA_UI_Settings::onStart() {
  // The second argument is the value used when nothing has been stored yet, so music starts at
  // 0.3.
  volumeSliderMusic->setValue(prefs().getFloat(MUSIC_VOLUME_PREF, 0.3f));
  toggleVis->setIsOn(GetBool(VIS_PREF));
  toggleLotus->setIsOn(GetBool(LOTUS_PREF));
}

void KOVA_UI_Settings::OnChangeMusicVolume(float value) { SetPref(MUSIC_VOLUME_PREF, value); }

// The holder is turned over from its present visibility, and `state` goes only to the preference.
// The two stay matched as long as the holder starts in line with the toggle and each call is a
// real change. OnToggleLotus works the same way.
void KOVA_UI_Settings::OnToggleVis(bool state) {
  flip(audioVisHolder);
  SetBool(VIS_PREF, state);
}

void KOVA_UI_Settings::OnToggleLotus(bool state) {
  flip(lotusHolder);
  SetBool(LOTUS_PREF, state);
}

// Only a stored 1 counts as true, and a key that was never stored reads as false. GetBoolPref
// further down differs: it accepts any nonzero number and lets the caller choose the default.
bool KOVA_UI_Settings::GetBool(std::string_view key) const { return prefs().getInt(key, 0) == 1; }
void KOVA_UI_Settings::SetBool(std::string_view key, bool state) { SetPref(key, state); }
void KOVA_UI_Settings::SetPref(std::string_view key, float value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, bool value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, std::string_view value) { store(prefs(), key, value); }
void KOVA_UI_Settings::SetPref(std::string_view key, int value) { store(prefs(), key, value); }

void SettingsManager::describe(Describer<SettingsManager>& d) {
  d.field("Cube1", &SettingsManager::Cube1)
      .field("Cube2", &SettingsManager::Cube2)
      .field("volumeSliderSound", &SettingsManager::volumeSliderSound)
      .field("volumeSliderMusic", &SettingsManager::volumeSliderMusic)
      .field("volumeSliderVoice", &SettingsManager::volumeSliderVoice)
      .field("enableTips", &SettingsManager::enableTips)
      .field("enableBloom", &SettingsManager::enableBloom)
      .field("fastDifficulty", &SettingsManager::fastDifficulty)
      .field("fasterDifficulty", &SettingsManager::fasterDifficulty)
      .field("fastestDifficulty", &SettingsManager::fastestDifficulty)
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
  // The cast is unchecked. A stored number outside 0 to 2 is kept as the current difficulty and
  // leaves all three toggles off.
  currentDifficulty = static_cast<Difficulty>(d);
  // These numbers have to agree with the values of Difficulty, because SetDifficulty stores the
  // enum cast to int and this is where it is read back.
  fastDifficulty->setIsOn(d == 0);
  fasterDifficulty->setIsOn(d == 1);
  fastestDifficulty->setIsOn(d == 2);
  volumeSliderMusic->setValue(prefs().getFloat(MUSIC_VOLUME_PREF, 0.3f));
  volumeSliderSound->setValue(prefs().getFloat(SFX_VOLUME_PREF, 1.0f));
  volumeSliderVoice->setValue(prefs().getFloat(VO_VOLUME_PREF, 1.0f));
  enableTips->setIsOn(GetBoolPref(TIPS_PREF, true));
  enableBloom->setIsOn(GetBoolPref(BLOOM_PREF, true));
}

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
  // Inverts the renderer's present state and does not apply `state`, as flip does for whole
  // objects. The preference is written last, so a failed dereference above leaves it unchanged.
  renderer.setEnabled(!renderer.enabled());
  SetPref(BLOOM_PREF, state);
}

void SettingsManager::OnToggleFastDifficulty(bool state) {
  // Choosing one difficulty can switch another toggle off. Acting on true alone keeps that
  // switch-off from writing a difficulty, so the stored value comes from the toggle that went on.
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
  SetPref(DIFFICULTY_PREF, static_cast<int>(d));
}

bool SettingsManager::GetBoolPref(std::string_view key, bool defaultValue) const {
  return prefs().getInt(key, defaultValue ? 1 : 0) != 0;
}
void SettingsManager::SetPref(std::string_view key, float value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, bool value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, std::string_view value) { store(prefs(), key, value); }
void SettingsManager::SetPref(std::string_view key, int value) { store(prefs(), key, value); }

void SliderData::describe(Describer<SliderData>& d) {
  d.field("outputValue", &SliderData::outputValue).field("sliderAxis", &SliderData::sliderAxis);
}

void SliderData::onStart() {
  myJoint = object().getComponent<ConfigurableJoint>();
  // Read once, so a limit changed on the joint later is not followed.
  theLimit = myJoint->linearLimit;
  SceneObject& marker = scene().createObject(object().name() + " start");
  marker.transform().setParent(transform().parent(), false);
  // The marker sits at the low end of the travel, one limit before the resting position along
  // sliderAxis. It is a sibling under the same parent, so it moves with the whole slider and only
  // the handle's own motion changes the distance between them.
  marker.transform().setLocalPosition(transform().localPosition() - sliderAxis * theLimit);
  startPoint = marker;
}

void SliderData::onFrame() {
  if (!transform().hasChanged()) return;
  rawValue = glm::distance(startPoint->transform().position(), transform().position());
  // A joint without travel has no value to give.
  if (theLimit > 0.0f) outputValue = rawValue / (2.0f * theLimit);
}

void SliderResult::describe(Describer<SliderResult>& d) {
  d.field("From", &SliderResult::From)
      .field("To", &SliderResult::To)
      .field("Result", &SliderResult::Result)
      .field("Slider", &SliderResult::Slider);
}

void SliderResult::onFrame() {
  // outputValue is not limited where it is computed and passes 1 if the handle overshoots, so it
  // is clamped before blending. A value of 0.25 gives a colour a quarter of the way from From to
  // To.
  Result->material().setColor(lerp(From, To, std::clamp(Slider->outputValue, 0.0f, 1.0f)));
}

// Uses the AudioSource on its own object, looked up once here and reused for each key press.
void KOVA_Mute::onStart() { audio = object().getComponent<AudioSource>(); }

void KOVA_Mute::onFrame() {
  if (engine().keyboard().getKeyDown(Key::M)) audio->mute = !audio->mute;
}

}  // namespace fernway
