/*
 * Keeps the teleport and strafe cores on opposite hands and reports play time to analytics. The
 * stored preference is the lasting record of the choice: LoadHand applies it at the start,
 * ToggleMovement swaps and rewrites it, and both place the cores through setHands. Each frame adds
 * to a timer that ShootEvent sends and clears, and destruction sends a closing event of its own.
 * The toggle and both cores must be assigned before onStart, which uses them at once.
 */
#include "shell/player_manager.hpp"

#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

void FernwayPlayerManager::describe(Describer<FernwayPlayerManager>& d) {
  d.summary(
      "One per world: puts teleport and strafe on the stored hands, recentres on a thumbstick click, reports time");
  d.field("myToggle", &FernwayPlayerManager::myToggle)
      .doc("the settings panel's movement-hand Toggle, bound to ToggleMovement; on: teleport on the left controller")
      .field("TeleportController", &FernwayPlayerManager::TeleportController)
      .doc("the movement core that teleports, put on the stored \"Movement\" hand")
      .field("StrafeModule", &FernwayPlayerManager::StrafeModule)
      .doc("the movement core that strafes, put on the other hand")
      .field("timeStart", &FernwayPlayerManager::timeStart)
      .doc("seconds counted since the last time event; set to 0 when it starts, sent and reset once it reaches 15")
      .field("timeStart2", &FernwayPlayerManager::timeStart2)
      .doc("seconds sent with the end-of-world event; nothing changes it, so the event carries what is set here")
      .field("renderScaleMax", &FernwayPlayerManager::renderScaleMax)
      .doc(
          "eye-texture resolution scale handed to the headset at creation; the headset takes it only when its "
          "session opens, before any world, so in a world it changes nothing")
      .field("myRenderscale", &FernwayPlayerManager::myRenderscale)
      .doc("fixed-foveation level handed to the headset at creation; nothing draws with it yet")
      .method("LoadHand", &FernwayPlayerManager::LoadHand)
      .method("ToggleMovement", &FernwayPlayerManager::ToggleMovement)
      .method("ShootEvent", &FernwayPlayerManager::ShootEvent);
}

void FernwayPlayerManager::onCreate() {
  Headset& headset = engine().system<Headset>();
  headset.setEyeTextureResolutionScale(renderScaleMax);
  headset.setFoveationLevel(myRenderscale);
}

void FernwayPlayerManager::onStart() {
  LoadHand();
  timeStart = 0.0f;
}

// Sets both cores in one step so that a swap can't move just one of them; callers pass opposite
// hands.
void FernwayPlayerManager::setHands(eControllerType teleport, eControllerType strafe) {
  TeleportController->ControlsOn = teleport;
  StrafeModule->ControlsOn = strafe;
}

void FernwayPlayerManager::LoadHand() {
  Preferences& prefs = engine().system<Preferences>();
  // The first run stores the default, so the reads below find a value. Stored text other than
  // "Right" or "Left" matches neither branch and leaves the toggle and the cores as they were.
  if (!prefs.hasKey(kMovementPref)) prefs.setString(kMovementPref, "Right");
  if (prefs.getString(kMovementPref) == "Right") {
    myToggle->setIsOn(false);
    setHands(eControllerType::Right, eControllerType::Left);
  }
  // Read again: the toggle's listeners may have run.
  if (prefs.getString(kMovementPref) == "Left") {
    myToggle->setIsOn(true);
    setHands(eControllerType::Left, eControllerType::Right);
  }
}

void FernwayPlayerManager::ToggleMovement() {
  // A hidden toggle may still report a change, for instance when LoadHand sets it with the panel
  // closed; without this return that would swap the hands again.
  if (!myToggle->object().activeInHierarchy()) return;
  Preferences& prefs = engine().system<Preferences>();
  // The teleport core's present hand decides, not the toggle's state: from Right it goes to Left
  // and the toggle turns on, and the next call reverses both. The preference is written before
  // setIsOn so that a listener reading it finds the new hand.
  if (TeleportController->ControlsOn != eControllerType::Left) {
    prefs.setString(kMovementPref, "Left");
    myToggle->setIsOn(true);
    setHands(eControllerType::Left, eControllerType::Right);
  } else {
    prefs.setString(kMovementPref, "Right");
    myToggle->setIsOn(false);
    setHands(eControllerType::Right, eControllerType::Left);
  }
}

void FernwayPlayerManager::onFrame() {
  Headset& headset = engine().system<Headset>();
  if (headset.getDown(Button::PrimaryThumbstick, Controller::LeftTouch) ||
      headset.getDown(Button::PrimaryThumbstick, Controller::RightTouch)) {
    headset.recenterTracking();
  }
  timeStart += engine().time().deltaTime;
  // The event carries the whole sum, not a flat 15: at 14.99 s a frame of 0.02 s sends 15.01.
  if (timeStart >= kEventInterval) ShootEvent();
}

void FernwayPlayerManager::ShootEvent() {
  Analytics& analytics = engine().system<Analytics>();
  analytics.startEvent("Level" + std::to_string(scene().buildIndex()));
  analytics.addParameter("TimeSpent", timeStart);
  analytics.endEvent();
  // Back to zero rather than down by 15, because the overshoot has already been sent and would be
  // counted twice.
  timeStart = 0.0f;
}

void FernwayPlayerManager::onDestroy() {
  Analytics& analytics = engine().system<Analytics>();
  // The T keeps this event apart from the periodic ones: build index 3 sends "Level3" during play
  // and "TLevel3" at the end.
  analytics.startEvent("TLevel" + std::to_string(scene().buildIndex()));
  analytics.addParameter("TimeSpent", timeStart2);
  analytics.endEvent();
}

}  // namespace fernway
