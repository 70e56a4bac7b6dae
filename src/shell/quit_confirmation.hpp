#pragma once

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

// A Quit button that asks first: Ask shows the confirmation in place of the button, Stay takes it
// away, Quit ends the program as closing the window does (the run's summary, the stores saved).
// The question never outlives the panel: hiding the panel hides it too.
class QuitConfirmation : public Component {
  FERNWAY_COMPONENT(QuitConfirmation)

 public:
  Ref<SceneObject> askButton;
  Ref<SceneObject> confirmation;

  static void describe(Describer<QuitConfirmation>& d);

  void Ask();
  void Stay();
  void Quit();

  bool asking() const { return confirmation && confirmation->activeSelf(); }

  void onEnable() override { Stay(); }

 private:
  void show(bool asking);
};

}  // namespace fernway
