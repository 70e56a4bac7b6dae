/*
 * Keeps the player's body and hand choices in step with the rig, the two movement cores, the
 * pointer and the ray. At start the stored choices go into the controls, the state is read back
 * from them, and the view lift, the core layout and the pointer side are applied from that state.
 * Later each control's handler updates its state, stores it unless loading_ is set, and applies it
 * again. The lift is tracked as an amount already applied, so applying it twice moves nothing. A
 * change of pointer side may have to wait, and the frame step completes it.
 */
#include "shell/body_settings.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/services/preferences.hpp"
#include "platform/xr/headset.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

void BodySettings::describe(Describer<BodySettings>& d) {
  d.summary(
      "The body-and-hands page: seated or standing, eye height, one controller, the leading hand; recentre, safe spot");
  d.field("playerManager", &BodySettings::playerManager)
      .doc("the world's player manager: its teleport core walks, its strafe core turns; it keeps \"Movement\"")
      .field("cameraRig", &BodySettings::cameraRig)
      .doc("the rig whose tracking space is raised while seated")
      .field("pause", &BodySettings::pause)
      .doc("the pause menu: Safe spot closes it, Recentre keeps it in front of the head")
      .field("pointer", &BodySettings::pointer)
      .doc("the panels' pointer; it starts on the leading hand (optional)")
      .field("ray", &BodySettings::ray)
      .doc("the world buttons' ray; the leading hand carries it (optional)")
      .field("seatedToggle", &BodySettings::seatedToggle)
      .doc("on: seated, the view raised to the standing eye height (\"seated\")")
      .field("heightSlider", &BodySettings::heightSlider)
      .doc("the standing eye height in metres (\"standing-eye-height\"); its range bounds the calibration too")
      .field("heightText", &BodySettings::heightText)
      .doc("the text that says the standing eye height")
      .field("oneControllerToggle", &BodySettings::oneControllerToggle)
      .doc("on: one controller, held in the leading hand, does everything (\"one-controller\")")
      .field("leftHandedToggle", &BodySettings::leftHandedToggle)
      .doc("on: the left hand leads (\"dominant-hand\" = \"left\"): teleport, pointer, the one controller")
      .method("OnSeated", &BodySettings::OnSeated)
      .method("OnStandingHeight", &BodySettings::OnStandingHeight)
      .method("Calibrate", &BodySettings::Calibrate)
      .method("OnOneController", &BodySettings::OnOneController)
      .method("OnLeftHanded", &BodySettings::OnLeftHanded)
      .method("ApplyLayout", &BodySettings::ApplyLayout)
      .method("Recentre", &BodySettings::Recentre)
      .method("SafeSpot", &BodySettings::SafeSpot);
}

// The pause menu, the pointer and the ray are not asked for here, because each use of them tests
// for their absence. The two cores are, since without them there is nothing to walk, turn or lay
// out.
bool BodySettings::ready() const {
  return playerManager && playerManager->TeleportController && playerManager->StrafeModule && cameraRig &&
         seatedToggle && heightSlider && heightText && oneControllerToggle && leftHandedToggle;
}

void BodySettings::onStart() {
  if (!ready()) {
    engine().log().error(fmt::format(
        "BodySettings on '{}': playerManager (with its two cores), cameraRig and the five controls must be set; "
        "it turns itself off",
        object().path()));
    setEnabled(false);
    return;
  }
  // Taken before this method changes anything, so that SafeSpot has the pose the world began with.
  if (CharacterController* rig = playerManager->TeleportController->yourRig.get()) {
    startPosition_ = rig->transform().position();
    startRotation_ = rig->transform().rotation();
  }
  const Preferences& prefs = engine().system<Preferences>();
  float height = prefs.getFloat(kEyeHeightPref, kDefaultEyeHeight);
  // A stored NaN or infinity would pass through the lift into the tracking space's position, so it
  // is replaced before the slider sees it.
  if (!std::isfinite(height)) {
    engine().log().warning(
        fmt::format("\"{}\" is not a number; the standing eye height is {:.2f} m", kEyeHeightPref, kDefaultEyeHeight));
    height = kDefaultEyeHeight;
  }
  // The controls show what the store holds; their notifications write nothing back.
  loading_ = true;
  heightSlider->setValue(height);
  leftHandedToggle->setIsOn(prefs.getString(kDominantHandPref, "right") == "left");
  oneControllerToggle->setIsOn(prefs.getInt(kOneControllerPref, 0) == 1);
  seatedToggle->setIsOn(prefs.getInt(kSeatedPref, 0) == 1);
  loading_ = false;
  // The state is taken from the controls, not from the store, so it agrees with what the page
  // shows even where a control holds a different value from the one it was given.
  eyeHeight_ = heightSlider->value;
  heightText->text = fmt::format("Standing eye height: {:.2f} m", eyeHeight_);
  leftHanded_ = leftHandedToggle->isOn;
  oneController_ = oneControllerToggle->isOn;
  seated_ = seatedToggle->isOn;
  // This does not rely on the toggle having notified: the seated height is measured here in any
  // case. If OnSeated has already raised the view, applyLift finds only the difference left to
  // add.
  if (seated_) {
    measureSeatedHeight();
    applyLift();
  }
  ApplyLayout();
  // The scene's own pointer side stays unless the left hand leads.
  pointerSidePending_ = leftHanded_;
  applyPointerSide();
}

// For the settings kept as integers. The eye height and the leading hand have other types, so
// their handlers test loading_ themselves.
void BodySettings::store(const char* key, int value) {
  if (!loading_) engine().system<Preferences>().setInt(key, value);
}

// The seated height must be measured before the lift is worked out from it. Switched off, viewLift
// gives 0 and applyLift takes back all that was added.
void BodySettings::OnSeated(bool on) {
  seated_ = on;
  store(kSeatedPref, on ? 1 : 0);
  if (on) measureSeatedHeight();
  applyLift();
}

// While the player stands, this only records the height, as viewLift stays 0. Seated at 1.20 m, a
// change from 1.65 to 1.75 raises the view by a further 0.10 m.
void BodySettings::OnStandingHeight(float metres) {
  if (!std::isfinite(metres)) return;
  eyeHeight_ = metres;
  if (!loading_) engine().system<Preferences>().setFloat(kEyeHeightPref, metres);
  if (heightText) heightText->text = fmt::format("Standing eye height: {:.2f} m", metres);
  applyLift();
}

// The head's height goes in through the slider, so the slider's range applies to it, and its
// notification is what stores the height and moves the view.
void BodySettings::Calibrate() {
  if (!heightSlider) return;
  heightSlider->setValue(engine().system<Headset>().state().headPosition.y);
}

// LoadHand comes before ApplyLayout, which does nothing once the mode is off. During loading
// LoadHand is skipped, so starting up with two controllers leaves the cores where they are.
void BodySettings::OnOneController(bool on) {
  oneController_ = on;
  store(kOneControllerPref, on ? 1 : 0);
  // Back to two: the cores go where the stored "Movement" puts them.
  if (!on && !loading_ && playerManager) playerManager->LoadHand();
  ApplyLayout();
}

// The order matters in one-controller mode: LoadHand, called by applyLeadingHand, places the cores
// by "Movement", and ApplyLayout then puts both on the leading hand. While loading, the stored
// hand and "Movement" stay untouched.
void BodySettings::OnLeftHanded(bool on) {
  leftHanded_ = on;
  if (!loading_) {
    engine().system<Preferences>().setString(kDominantHandPref, on ? "left" : "right");
    applyLeadingHand();
  }
  ApplyLayout();
  pointerSidePending_ = true;
  applyPointerSide();
}

void BodySettings::applyLeadingHand() {
  // Teleporting follows the leading hand: the player manager's own "Movement", so its toggle
  // agrees and a later flip of it still works.
  if (!playerManager) return;
  // Written before LoadHand, which places the cores by the stored value.
  engine().system<Preferences>().setString(FernwayPlayerManager::kMovementPref, leftHanded_ ? "Left" : "Right");
  playerManager->LoadHand();
}

// The hand alone does not name a controller; the headset type kept by the teleport core decides
// too. Without a core the Rift type is assumed.
Controller BodySettings::leadingController() const {
  const VRMovementOculus* core = playerManager ? playerManager->TeleportController.get() : nullptr;
  return handController(core ? core->oculusType : eHMD::Rift, !leftHanded_);
}

// With two controllers this returns at once, so it can be called after any change without
// disturbing the hands that LoadHand chose.
void BodySettings::ApplyLayout() {
  if (!oneController_ || !playerManager) return;
  // The one-touchpad controller is one controller already, in whichever hand holds it.
  if (playerManager->TeleportController && playerManager->TeleportController->oculusType == eHMD::Go) return;
  // One stick walks (forward / back) and turns (left / right); its buttons teleport, grab,
  // pause and point.
  const eControllerType held = leftHanded_ ? eControllerType::Left : eControllerType::Right;
  // Both cores get the same hand, so with the left hand leading, walking and turning both listen
  // to the left controller.
  if (VRMovementOculus* walking = playerManager->TeleportController.get()) walking->ControlsOn = held;
  if (VRMovementOculus* turning = playerManager->StrafeModule.get()) turning->ControlsOn = held;
}

// While the pointer's object is active the request stays pending, and onFrame calls again until
// the menu has closed. With no pointer set there is nothing to wait for and the ray moves at once.
void BodySettings::applyPointerSide() {
  // Switched while the menu is closed, so a press under way finishes on the hand that began it.
  if (!pointerSidePending_ || (pointer && pointer->object().activeInHierarchy())) return;
  pointerSidePending_ = false;
  const Controller lead = leadingController();
  if (pointer) pointer->pointWith(lead);
  if (ray && cameraRig) {
    ray->controller = lead;
    Transform* hand = (leftHanded_ ? cameraRig->leftHandAnchor : cameraRig->rightHandAnchor).get();
    if (hand) ray->transform().setParent(hand, false);
  }
}

// The headset's own reading is used here and in Calibrate, so the two heights that viewLift
// subtracts are measured in the same way.
void BodySettings::measureSeatedHeight() { seatedHeight_ = engine().system<Headset>().state().headPosition.y; }

// A standing height of 1.65 m and a seated one of 1.20 m give 0.45 m. If the head was measured
// above the standing height, the result is 0, so the view is never lowered below the scene's own
// level.
float BodySettings::viewLift() const { return seated_ ? std::max(0.0f, eyeHeight_ - seatedHeight_) : 0.0f; }

void BodySettings::applyLift() {
  if (!cameraRig || !cameraRig->trackingSpace) return;
  // Moved by the change only, so the height the scene gives the tracking space stays its floor.
  Transform& space = *cameraRig->trackingSpace;
  // With 0.45 m applied and the seated height measured again at 1.25 m against 1.65 m, the lift
  // becomes 0.40 m and the rise is -0.05 m. appliedLift_ must change together with the tracking
  // space, or later differences would start from a wrong base.
  const float rise = viewLift() - appliedLift_;
  if (rise == 0.0f) return;
  appliedLift_ += rise;
  // The lift is a local move, but the menu is moved in world space. Taking the world position
  // before and after gives the menu the real displacement, even under a scaled or tilted parent.
  const Vec3 before = space.position();
  space.setLocalPosition(space.localPosition() + Vec3(0.0f, rise, 0.0f));
  // An open menu rises with the view, so the control under the ray stays under it.
  if (pause && pause->canvas && pause->canvas->object().activeInHierarchy()) {
    Transform& board = *pause->canvas;
    board.setPosition(board.position() + space.position() - before);
  }
}

// The panel is placed last, after the recentring and any new lift, so that it is set against the
// final view.
void BodySettings::Recentre() {
  if (!playerManager || !playerManager->TeleportController) return;
  playerManager->TeleportController->ReCenter();
  if (seated_) {
    measureSeatedHeight();
    applyLift();
  }
  if (pause && pause->canvas && pause->canvas->object().activeInHierarchy()) pause->RepositionUI();
}

// The rig must be back at its starting rotation before ReCenter runs, because the head's heading
// is matched to the rig's forward. The menu is tested first, so Pause is called only to close it
// and not to open it.
void BodySettings::SafeSpot() {
  if (!playerManager || !playerManager->TeleportController) return;
  VRMovementOculus& core = *playerManager->TeleportController;
  if (pause && pause->canvas && pause->canvas->object().activeInHierarchy()) pause->Pause();
  if (VRFadeScript* fader = core.myFade.get()) fader->startSequence(fader->FadeIn(core.fadeTime));
  if (CharacterController* rig = core.yourRig.get())
    rig->transform().setPositionAndRotation(startPosition_, startRotation_);
  core.ReCenter();
}

// The pending pointer side is tried on every frame, standing or seated; the height is taken again
// only while seated.
void BodySettings::onFrame() {
  applyPointerSide();
  if (!seated_) return;
  // A thumbstick click recentres (the player manager's); seated, it also takes the height again.
  const Headset& headset = engine().system<Headset>();
  if (headset.getDown(Button::PrimaryThumbstick, Controller::LeftTouch) ||
      headset.getDown(Button::PrimaryThumbstick, Controller::RightTouch)) {
    measureSeatedHeight();
    applyLift();
  }
}

}  // namespace fernway
