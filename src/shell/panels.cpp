/*
 * Runs the panels a player opens in a world or menu: the pause menu and its pages, the way back to
 * the menu scene, a help panel and the controls' sounds. Button releases are polled every frame
 * and become toggles, whose state is read back from the objects' activity instead of being kept in
 * a member. Opening the pause menu turns the pointer on and movement off, and closing it does the
 * reverse. The return to the menu hides the same canvas, then fades and loads after fixed waits.
 * The panels, pointer and movement object must be set in the scene.
 */
#include "shell/panels.hpp"

#include "platform/core/engine.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/loading_indicator.hpp"

namespace fernway {

namespace {

void setShown(const Ref<Transform>& t, bool shown) { t->object().setActive(shown); }
// Takes the parents into account, while setShown changes only the object's own flag. A panel under
// a hidden parent therefore counts as hidden even when its own flag is on.
bool shownInHierarchy(const Ref<Transform>& t) { return t->object().activeInHierarchy(); }

// Each release of a named button counts, in order, so a button named twice counts twice.
template <class F>
void onEachRelease(const Engine& engine, std::initializer_list<Button> buttons, F run) {
  const Headset& headset = engine.system<Headset>();
  for (Button b : buttons) {
    // The action runs at once, so each further release in the same frame sees the state the one
    // before left: two different pause buttons let go together open the menu and close it again.
    if (b != Button::None && headset.getUp(b, Controller::Active)) run();
  }
}

}  // namespace

void KOVA_UI_Pause::describe(Describer<KOVA_UI_Pause>& d) {
  d.summary(
      "The world's pause menu: a pause button opens it in front of the head, with the pointer on and movement off");
  d.field("canvas", &KOVA_UI_Pause::canvas)
      .doc("the root of the panel, shown while the menu is open")
      .field("pauseMenu", &KOVA_UI_Pause::pauseMenu)
      .doc("the pause page, the one each opening starts on")
      .field("settingsMenu", &KOVA_UI_Pause::settingsMenu)
      .doc("the settings page, opened by Settings(true)")
      .field("controlsMenu", &KOVA_UI_Pause::controlsMenu)
      .doc("the controls page, opened by Controls(true)")
      .field("pointer", &KOVA_UI_Pause::pointer)
      .doc("the UI pointer, shown while the menu is open")
      .field("playerMovement", &KOVA_UI_Pause::playerMovement)
      .doc("the object of the player's movement, hidden while the menu is open")
      .field("pauseButton", &KOVA_UI_Pause::pauseButton)
      .doc("a controller button whose release on the active controller opens or closes the menu; None: unused")
      .field("pauseButton2", &KOVA_UI_Pause::pauseButton2)
      .doc("a second such button; one named twice toggles twice on a release, so the menu stays as it was")
      .field("pauseButton3", &KOVA_UI_Pause::pauseButton3)
      .doc("a third such button")
      .field("playerCamera", &KOVA_UI_Pause::playerCamera)
      .doc("the head the panel opens in front of; none: the object tagged \"MainCamera\", found at the first opening")
      .field("offset", &KOVA_UI_Pause::offset)
      .doc("metres along the world axes added to the head's position before the panel is placed")
      .field("distance", &KOVA_UI_Pause::distance)
      .doc("metres in front of the head, along its gaze, where the panel opens")
      .method("Pause", &KOVA_UI_Pause::Pause)
      .method("RepositionUI", &KOVA_UI_Pause::RepositionUI)
      .method("Settings", &KOVA_UI_Pause::Settings)
      .method("Controls", &KOVA_UI_Pause::Controls);
}

// Puts the world into the closed state whatever the scene was saved with, so that the first
// Pause() opens the menu.
void KOVA_UI_Pause::onCreate() {
  setShown(canvas, false);
  pointer->setActive(false);
  playerMovement->setActive(true);
}

void KOVA_UI_Pause::onFrame() {
  onEachRelease(engine(), {pauseButton, pauseButton2, pauseButton3}, [this] { Pause(); });
}

// Toggles on the canvas alone. Closing leaves the pages' own flags as they are, and the next
// opening sorts them out.
void KOVA_UI_Pause::Pause() {
  if (shownInHierarchy(canvas)) {
    setShown(canvas, false);
    pointer->setActive(false);
    playerMovement->setActive(true);
    return;
  }
  // The canvas is still hidden at this point, so a page beneath it reads as hidden whatever its
  // own flag says. That brings each opening back to the pause page, even if the menu was closed on
  // the settings or controls page. Showing the canvas before this check would lose that.
  if (!shownInHierarchy(pauseMenu)) {
    setShown(pauseMenu, true);
    setShown(settingsMenu, false);
    setShown(controlsMenu, false);
  }
  // Placed before it is shown, so the panel does not appear where it was last opened. It is not
  // moved again while open, and so stays put as the head turns.
  RepositionUI();
  setShown(canvas, true);
  pointer->setActive(true);
  playerMovement->setActive(false);
}

void KOVA_UI_Pause::RepositionUI() {
  // The camera found is kept in `playerCamera`, so later openings use it without another search.
  if (!playerCamera) {
    SceneObject* camera = scene().findWithTag("MainCamera");
    playerCamera = camera ? &camera->transform() : nullptr;
  }
  // The offset is not turned with the head. With the head at (0, 1.7, 0), an offset of (0, -0.2,
  // 0), a gaze along (1, 0, 0) and a distance of 2, the panel opens at (2, 1.5, 0).
  const Vec3 origin = playerCamera->position() + offset;
  const Vec3 direction = glm::normalize(playerCamera->forward());
  canvas->setPosition(origin + direction * distance);
  const Vec3 euler = toEuler(playerCamera->rotation());
  // Pitch and yaw follow the head and roll is dropped: a head at (10, 30, 15) degrees gives a
  // panel at (10, 30, 0), which faces the user without leaning sideways.
  canvas->setRotation(fromEuler(Vec3(euler.x, euler.y, 0.0f)));
}

// Swaps the settings and pause pages and does not touch the controls page, so it is meant to be
// called from one of those two. Settings(false) is the way back.
void KOVA_UI_Pause::Settings(bool Open) {
  setShown(settingsMenu, Open);
  setShown(pauseMenu, !Open);
}

void KOVA_UI_Pause::Controls(bool Open) {
  setShown(controlsMenu, Open);
  setShown(pauseMenu, !Open);
}

void KOVA_UI_Save::describe(Describer<KOVA_UI_Save>& d) {
  d.summary("The pause page's way back to the menu: LoadMenu hides the panel, fades out and loads the menu 2 s later");
  d.field("SceneName", &KOVA_UI_Save::SceneName)
      .doc("the name of the menu scene")
      .field("fadeObject", &KOVA_UI_Save::fadeObject)
      .doc("the object whose ScreenFade fades the view out, 0.1 s after LoadMenu")
      .method("LoadMenu", &KOVA_UI_Save::LoadMenu);
}

// The work runs as a sequence, so this returns to the button's handler at once and the waits do
// not hold up the frame.
void KOVA_UI_Save::LoadMenu() { startSequence(ReturnToMenu()); }

Sequence KOVA_UI_Save::ReturnToMenu() {
  // Looked up on this component's own object, so the pause menu has to sit on the same object as
  // this one.
  KOVA_UI_Pause* pause = object().getComponent<KOVA_UI_Pause>();
  // Hides the canvas without calling Pause(), so the pointer stays on and movement stays off as
  // the open menu left them, and the player does not walk off during the fade.
  Ref<KOVA_UI_Pause>(pause)->canvas->object().setActive(false);
  co_await waitSeconds(kWaitBeforeFade);
  fadeObject->getComponent<ScreenFade>()->fadeOut();
  // The indicator gets the same wait as the next line, so its bar reaches the end of the waiting
  // part just as the load falls due. Without that system the return goes on with no indicator.
  if (auto* indicator = engine().findSystem<LoadingIndicator>()) indicator->begin(engine(), SceneName, kWaitAfterFade);
  co_await waitSeconds(kWaitAfterFade);
  // Comes after the second wait to give the fade time to cover the view before the scene changes.
  engine().loadScene(SceneName);
}

void KOVA_UI_MainMenuHelp::describe(Describer<KOVA_UI_MainMenuHelp>& d) {
  d.summary("Shows and hides the menu's help panel on a release of any of its buttons");
  d.field("menuHelp", &KOVA_UI_MainMenuHelp::menuHelp)
      .doc("the help panel")
      .field("pauseButton", &KOVA_UI_MainMenuHelp::pauseButton)
      .doc("a controller button whose release on the active controller shows or hides the panel; None: unused")
      .field("pauseButton2", &KOVA_UI_MainMenuHelp::pauseButton2)
      .doc("a second such button; one named twice toggles twice on a release, so the panel stays as it was")
      .field("pauseButton3", &KOVA_UI_MainMenuHelp::pauseButton3)
      .doc("a third such button")
      .method("PauseMenu", &KOVA_UI_MainMenuHelp::PauseMenu);
}

void KOVA_UI_MainMenuHelp::onFrame() {
  onEachRelease(engine(), {pauseButton, pauseButton2, pauseButton3}, [this] { PauseMenu(); });
}

// Goes by what is visible, not by the panel's own flag: under a hidden parent each call asks for
// the panel to be shown, and it appears once the parent does.
void KOVA_UI_MainMenuHelp::PauseMenu() { setShown(menuHelp, !shownInHierarchy(menuHelp)); }

void KOVA_UI_SoundFX::describe(Describer<KOVA_UI_SoundFX>& d) {
  d.summary(
      "The hover and click sounds of the menu's controls: bind their pointer-enter to OnHover, clicks to OnClick");
  d.field("SoundsSourceUI", &KOVA_UI_SoundFX::SoundsSourceUI)
      .doc("the source the sounds play on; they may overlap")
      .field("hover", &KOVA_UI_SoundFX::hover)
      .doc("the clip OnHover plays")
      .field("click", &KOVA_UI_SoundFX::click)
      .doc("the clip OnClick plays")
      .method("OnHover", &KOVA_UI_SoundFX::OnHover)
      .method("OnClick", &KOVA_UI_SoundFX::OnClick);
}

// Played as a one-shot, so a click that follows at once on the same source does not cut the hover
// sound off.
void KOVA_UI_SoundFX::OnHover() { SoundsSourceUI->playOneShot(hover); }
void KOVA_UI_SoundFX::OnClick() { SoundsSourceUI->playOneShot(click); }

}  // namespace fernway
