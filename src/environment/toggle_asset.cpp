/*
 * Flips a two-state switch when the remembered hand presses its grab button. Touching the trigger
 * stores the hand, onFrame polls that hand's button, and ToggleSystem swaps the material and
 * raises the matching event. ToggleSystem needs no hand, so it can also be called directly.
 */
#include "environment/toggle_asset.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"
#include "platform/physics/collider.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void ToggleAsset::describe(Describer<ToggleAsset>& d) {
  d.field("toggleOnEvent", &ToggleAsset::toggleOnEvent)
      .field("toggleOffEvent", &ToggleAsset::toggleOffEvent)
      .field("changeRenderer", &ToggleAsset::changeRenderer)
      .field("activateEffect", &ToggleAsset::activateEffect)
      .field("onImage", &ToggleAsset::onImage)
      .field("offImage", &ToggleAsset::offImage)
      .field("isOn", &ToggleAsset::isOn)
      .method("ToggleSystem", &ToggleAsset::ToggleSystem);
}

void ToggleAsset::onTriggerEnter(Collider& other) {
  // Colliders without a grab system are ignored and do not displace the remembered hand.
  if (auto* hand = other.object().getComponent<VRSimpleGrabSystem>()) myGrabber = hand;
}

void ToggleAsset::onFrame() {
  if (!myGrabber) return;
  const VRSimpleGrabSystem& hand = *myGrabber.get();
  if (engine().system<Headset>().getDown(hand.GrabButton, hand.myController)) ToggleSystem();
}

void ToggleAsset::ToggleSystem() {
  if (activateEffect) {
    SceneObject& effect = engine().instantiate(activateEffect->root(), transform().position(), transform().rotation());
    // Every toggle spawns its own effect, so quick presses can overlap; each is removed after
    // kEffectSeconds.
    engine().destroy(effect, kEffectSeconds);
  }
  if (isOn) {
    changeRenderer->setMaterial(offImage);
    // Set before the event is raised, so listeners that read isOn see the new state.
    isOn = false;
    toggleOffEvent.invoke();
  } else {
    changeRenderer->setMaterial(onImage);
    isOn = true;
    toggleOnEvent.invoke();
  }
}

}  // namespace fernway
