/*
 * Sets up the player for a world and then runs its per-frame chores. The stored movement
 * preference, the toggle and the two movement cores describe one choice of hand, and LoadHand and
 * ToggleMovement are the places that bring all three in line. Every frame adds to timeStart, which
 * ShootEvent reports and sets back to zero.
 */
#include "shell/player_manager.hpp"

#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

void FernwayPlayerManager::describe(Describer<FernwayPlayerManager>& d) {
  d.field("myToggle", &FernwayPlayerManager::myToggle)
      .field("TeleportController", &FernwayPlayerManager::TeleportController)
      .field("StrafeModule", &FernwayPlayerManager::StrafeModule)
      .field("timeStart", &FernwayPlayerManager::timeStart)
      .field("timeStart2", &FernwayPlayerManager::timeStart2)
      .field("renderScaleMax", &FernwayPlayerManager::renderScaleMax)
      .field("myRenderscale", &FernwayPlayerManager::myRenderscale)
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

// Both callers pass opposite hands, so teleport and strafe don't end up on the same controller.
void FernwayPlayerManager::setHands(eControllerType teleport, eControllerType strafe) {
  TeleportController->ControlsOn = teleport;
  StrafeModule->ControlsOn = strafe;
}

void FernwayPlayerManager::LoadHand() {
  Preferences& prefs = engine().system<Preferences>();
  // On a first run the default is written, not just assumed, so the reads below find a value.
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
  // Ignores calls made while the toggle is hidden, so a change to it from code on a closed page
  // does not swap the hands.
  if (!myToggle->object().activeInHierarchy()) return;
  Preferences& prefs = engine().system<Preferences>();
  // The current hand of the teleport core decides, not the toggle's state; any value other than
  // Left switches to Left. The preference is written before the toggle is set, so code that reacts
  // to the toggle reads the new choice.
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
  // The event carries the time actually accumulated: 14.99 s plus a 0.02 s frame reports 15.01,
  // and the next interval starts from zero. A call to ShootEvent from elsewhere restarts the
  // interval too.
  if (timeStart >= kEventInterval) ShootEvent();
}

void FernwayPlayerManager::ShootEvent() {
  Analytics& analytics = engine().system<Analytics>();
  analytics.startEvent("Level" + std::to_string(scene().buildIndex()));
  analytics.addParameter("TimeSpent", timeStart);
  analytics.endEvent();
  timeStart = 0.0f;
}

void FernwayPlayerManager::onDestroy() {
  Analytics& analytics = engine().system<Analytics>();
  // The prefix keeps this event apart from the periodic one: build index 3 gives "TLevel3" here
  // and "Level3" there.
  analytics.startEvent("TLevel" + std::to_string(scene().buildIndex()));
  analytics.addParameter("TimeSpent", timeStart2);
  analytics.endEvent();
}

}  // namespace fernway
