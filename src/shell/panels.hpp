#pragma once

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/core/transform.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

// The world's pause menu: a release of any pause button opens it on its pause page 1.3 m in
// front of the head, level, with the UI pointer shown and the player's movement off; the next
// release closes it again.
class KOVA_UI_Pause : public Component {
  FERNWAY_COMPONENT(KOVA_UI_Pause)

 public:
  Ref<Transform> canvas;
  Ref<Transform> pauseMenu;
  Ref<Transform> settingsMenu;
  Ref<Transform> controlsMenu;
  Ref<SceneObject> pointer;
  Ref<SceneObject> playerMovement;
  Button pauseButton = Button::None;
  Button pauseButton2 = Button::None;
  Button pauseButton3 = Button::None;
  Ref<Transform> playerCamera;
  Vec3 offset{0.0f};
  float distance = 1.3f;

  static void describe(Describer<KOVA_UI_Pause>& d);

  void Pause();
  void RepositionUI();
  void Settings(bool Open);
  void Controls(bool Open);

  void onCreate() override;
  void onFrame() override;
};

// The pause page's way back to the menu: hides the panel, fades out 0.1 s later and loads the
// menu 2.0 s after the press.
class KOVA_UI_Save : public Component {
  FERNWAY_COMPONENT(KOVA_UI_Save)

 public:
  std::string SceneName;
  Ref<SceneObject> fadeObject;

  static constexpr float kWaitBeforeFade = 0.1f;
  static constexpr float kWaitAfterFade = 1.9f;

  static void describe(Describer<KOVA_UI_Save>& d);

  void LoadMenu();

 private:
  Sequence ReturnToMenu();
};

// The menu's help panel, shown and hidden by a release of any of its buttons.
class KOVA_UI_MainMenuHelp : public Component {
  FERNWAY_COMPONENT(KOVA_UI_MainMenuHelp)

 public:
  Ref<Transform> menuHelp;
  Button pauseButton = Button::None;
  Button pauseButton2 = Button::None;
  Button pauseButton3 = Button::None;

  static void describe(Describer<KOVA_UI_MainMenuHelp>& d);

  void PauseMenu();
  void onFrame() override;
};

// Hover and click sounds of the menu's controls.
class KOVA_UI_SoundFX : public Component {
  FERNWAY_COMPONENT(KOVA_UI_SoundFX)

 public:
  Ref<AudioSource> SoundsSourceUI;
  AssetRef<AudioClip> hover;
  AssetRef<AudioClip> click;

  static void describe(Describer<KOVA_UI_SoundFX>& d);

  void OnHover();
  void OnClick();
};

}  // namespace fernway
