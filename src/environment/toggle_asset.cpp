/*
 * Flips a two-state switch when a hand that has touched it presses its grab button. onTriggerEnter
 * remembers the hand, onFrame polls that hand's button, and ToggleSystem changes the material, the
 * state and raises the matching event.
 */
#include "environment/toggle_asset.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"
#include "platform/physics/collider.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void ToggleAsset::describe(Describer<ToggleAsset>& d) {
  d.summary("A switch flipped by the grab button of the last hand that touched its trigger");
  d.field("toggleOnEvent", &ToggleAsset::toggleOnEvent)
      .doc("raised when it is switched on")
      .field("toggleOffEvent", &ToggleAsset::toggleOffEvent)
      .doc("raised when it is switched off")
      .field("changeRenderer", &ToggleAsset::changeRenderer)
      .doc("the renderer that shows the state, given onImage or offImage")
      .field("activateEffect", &ToggleAsset::activateEffect)
      .doc("a template copied at the switch at each flip and removed 2 s later; none: no effect")
      .field("onImage", &ToggleAsset::onImage)
      .doc("the material changeRenderer takes when switched on")
      .field("offImage", &ToggleAsset::offImage)
      .doc("the material changeRenderer takes when switched off")
      .field("isOn", &ToggleAsset::isOn)
      .doc("the state: the first flip switches it to the opposite")
      .method("ToggleSystem", &ToggleAsset::ToggleSystem);
}

void ToggleAsset::onTriggerEnter(Collider& other) {
  // Other colliders leave the remembered hand as it is.
  if (auto* hand = other.object().getComponent<VRSimpleGrabSystem>()) myGrabber = hand;
}

void ToggleAsset::onFrame() {
  if (!myGrabber) return;
  const VRSimpleGrabSystem& hand = *myGrabber.get();
  // Button and controller are read from the hand, so each hand answers to its own settings.
  if (engine().system<Headset>().getDown(hand.GrabButton, hand.myController)) ToggleSystem();
}

// Needs changeRenderer set. Nothing applies isOn at start, so the authored material should match
// it.
void ToggleAsset::ToggleSystem() {
  if (activateEffect) {
    SceneObject& effect = engine().instantiate(activateEffect->root(), transform().position(), transform().rotation());
    engine().destroy(effect, kEffectSeconds);
  }
  if (isOn) {
    changeRenderer->setMaterial(offImage);
    // Set before the event, so listeners that read isOn see the new state.
    isOn = false;
    toggleOffEvent.invoke();
  } else {
    changeRenderer->setMaterial(onImage);
    isOn = true;
    toggleOnEvent.invoke();
  }
}

}  // namespace fernway
