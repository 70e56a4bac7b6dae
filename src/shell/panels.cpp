/*
 * Drives the world's menus from controller buttons and from methods that describe() registers by
 * name. Each frame the pause and help components pass their three buttons to onEachRelease, which
 * runs the component's toggle once per release. What is open is not kept in a flag: the toggles
 * ask the scene objects whether they are active in the hierarchy. KOVA_UI_Save works on the
 * KOVA_UI_Pause of its own object, so the two have to sit together.
 */
#include "shell/panels.hpp"

#include "platform/core/engine.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/screen_fade.hpp"

namespace fernway {

namespace {

void setShown(const Ref<Transform>& t, bool shown) { t->object().setActive(shown); }
bool shownInHierarchy(const Ref<Transform>& t) { return t->object().activeInHierarchy(); }

// Each release of a named button counts, in order, so a button named twice counts twice.
template <class F>
void onEachRelease(const Engine& engine, std::initializer_list<Button> buttons, F run) {
  const Headset& headset = engine.system<Headset>();
  for (Button b : buttons) {
    // Buttons left at None are skipped, so unused slots cost nothing. As `run` is a toggle for
    // both callers, two different buttons released in one frame flip it twice and leave it as it
    // was.
    if (b != Button::None && headset.getUp(b, Controller::Active)) run();
  }
}

}  // namespace

void KOVA_UI_Pause::describe(Describer<KOVA_UI_Pause>& d) {
  d.field("canvas", &KOVA_UI_Pause::canvas)
      .field("pauseMenu", &KOVA_UI_Pause::pauseMenu)
      .field("settingsMenu", &KOVA_UI_Pause::settingsMenu)
      .field("controlsMenu", &KOVA_UI_Pause::controlsMenu)
      .field("pointer", &KOVA_UI_Pause::pointer)
      .field("playerMovement", &KOVA_UI_Pause::playerMovement)
      .field("pauseButton", &KOVA_UI_Pause::pauseButton)
      .field("pauseButton2", &KOVA_UI_Pause::pauseButton2)
      .field("pauseButton3", &KOVA_UI_Pause::pauseButton3)
      .field("playerCamera", &KOVA_UI_Pause::playerCamera)
      .field("offset", &KOVA_UI_Pause::offset)
      .field("distance", &KOVA_UI_Pause::distance)
      .method("Pause", &KOVA_UI_Pause::Pause)
      .method("RepositionUI", &KOVA_UI_Pause::RepositionUI)
      .method("Settings", &KOVA_UI_Pause::Settings)
      .method("Controls", &KOVA_UI_Pause::Controls);
}

// Starts in the closed state, with the same three settings that Pause() applies when it closes the
// menu.
void KOVA_UI_Pause::onCreate() {
  setShown(canvas, false);
  pointer->setActive(false);
  playerMovement->setActive(true);
}

void KOVA_UI_Pause::onFrame() {
  onEachRelease(engine(), {pauseButton, pauseButton2, pauseButton3}, [this] { Pause(); });
}

void KOVA_UI_Pause::Pause() {
  if (shownInHierarchy(canvas)) {
    setShown(canvas, false);
    pointer->setActive(false);
    playerMovement->setActive(true);
    return;
  }
  // The canvas is hidden at this point, so a pause page placed under it can't be active in the
  // hierarchy. Opening then resets the pages, even if the menu was last closed on settings or
  // controls.
  if (!shownInHierarchy(pauseMenu)) {
    setShown(pauseMenu, true);
    setShown(settingsMenu, false);
    setShown(controlsMenu, false);
  }
  // Moved while still hidden, so that the menu doesn't show for a moment at the place where it was
  // last opened.
  RepositionUI();
  setShown(canvas, true);
  pointer->setActive(true);
  playerMovement->setActive(false);
}

void KOVA_UI_Pause::RepositionUI() {
  // The camera is looked up by tag only when none is set, and the result is kept for later calls.
  if (!playerCamera) {
    SceneObject* camera = scene().findWithTag("MainCamera");
    playerCamera = camera ? &camera->transform() : nullptr;
  }
  const Vec3 origin = playerCamera->position() + offset;
  const Vec3 direction = glm::normalize(playerCamera->forward());
  // `offset` is added in world axes and does not turn with the head. A camera at (0, 1.6, 0)
  // looking along (0, 0, 1), with no offset and a distance of 1.3, puts the canvas at (0, 1.6,
  // 1.3).
  canvas->setPosition(origin + direction * distance);
  const Vec3 euler = toEuler(playerCamera->rotation());
  // Pitch and yaw follow the head so the panel faces it; roll is dropped so a tilted head doesn't
  // tilt the panel.
  canvas->setRotation(fromEuler(Vec3(euler.x, euler.y, 0.0f)));
}

void KOVA_UI_Pause::Settings(bool Open) {
  setShown(settingsMenu, Open);
  setShown(pauseMenu, !Open);
}

void KOVA_UI_Pause::Controls(bool Open) {
  setShown(controlsMenu, Open);
  setShown(pauseMenu, !Open);
}

void KOVA_UI_Save::describe(Describer<KOVA_UI_Save>& d) {
  d.field("SceneName", &KOVA_UI_Save::SceneName)
      .field("fadeObject", &KOVA_UI_Save::fadeObject)
      .method("LoadMenu", &KOVA_UI_Save::LoadMenu);
}

void KOVA_UI_Save::LoadMenu() { startSequence(ReturnToMenu()); }

Sequence KOVA_UI_Save::ReturnToMenu() {
  KOVA_UI_Pause* pause = object().getComponent<KOVA_UI_Pause>();
  // Hides the canvas alone. Unlike closing through Pause(), this leaves the player's movement off
  // and the pointer on while the fade runs.
  Ref<KOVA_UI_Pause>(pause)->canvas->object().setActive(false);
  co_await waitSeconds(kWaitBeforeFade);
  fadeObject->getComponent<ScreenFade>()->fadeOut();
  // Nothing here waits for the fade to report its end. The fixed wait is all that orders the two,
  // so a fade slower than this would still be running when the load is requested.
  co_await waitSeconds(kWaitAfterFade);
  engine().loadScene(SceneName);
}

void KOVA_UI_MainMenuHelp::describe(Describer<KOVA_UI_MainMenuHelp>& d) {
  d.field("menuHelp", &KOVA_UI_MainMenuHelp::menuHelp)
      .field("pauseButton", &KOVA_UI_MainMenuHelp::pauseButton)
      .field("pauseButton2", &KOVA_UI_MainMenuHelp::pauseButton2)
      .field("pauseButton3", &KOVA_UI_MainMenuHelp::pauseButton3)
      .method("PauseMenu", &KOVA_UI_MainMenuHelp::PauseMenu);
}

void KOVA_UI_MainMenuHelp::onFrame() {
  onEachRelease(engine(), {pauseButton, pauseButton2, pauseButton3}, [this] { PauseMenu(); });
}

void KOVA_UI_MainMenuHelp::PauseMenu() { setShown(menuHelp, !shownInHierarchy(menuHelp)); }

void KOVA_UI_SoundFX::describe(Describer<KOVA_UI_SoundFX>& d) {
  d.field("SoundsSourceUI", &KOVA_UI_SoundFX::SoundsSourceUI)
      .field("hover", &KOVA_UI_SoundFX::hover)
      .field("click", &KOVA_UI_SoundFX::click)
      .method("OnHover", &KOVA_UI_SoundFX::OnHover)
      .method("OnClick", &KOVA_UI_SoundFX::OnClick);
}

void KOVA_UI_SoundFX::OnHover() { SoundsSourceUI->playOneShot(hover); }
void KOVA_UI_SoundFX::OnClick() { SoundsSourceUI->playOneShot(click); }

}  // namespace fernway
