#pragma once

#include "hands/grab_system.hpp"
#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/template.hpp"
#include "platform/render/material.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

// A switch a hand flips with its grab button. The last hand to touch it is remembered (leaving
// does not forget it) until another hand touches it.
class ToggleAsset : public Component {
  FERNWAY_COMPONENT(ToggleAsset)

 public:
  Event<> toggleOnEvent;
  Event<> toggleOffEvent;
  Ref<Renderer> changeRenderer;
  AssetRef<Template> activateEffect;
  AssetRef<Material> onImage;
  AssetRef<Material> offImage;
  bool isOn = false;
  static constexpr float kEffectSeconds = 2.0f;

  static void describe(Describer<ToggleAsset>& d);
  void ToggleSystem();
  void onTriggerEnter(Collider& other) override;
  void onFrame() override;
  VRSimpleGrabSystem* grabber() const { return myGrabber.get(); }

 private:
  Ref<VRSimpleGrabSystem> myGrabber;
};

}  // namespace fernway
