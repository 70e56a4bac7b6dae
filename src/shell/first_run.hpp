#pragma once

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/math/math.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

class Preferences;
class Scene;

// On the very first start (an empty store), the menu asks how the person wants to begin (seated or standing, snap
// or smooth turning, how strong a vignette) before it shows the worlds, and stores the answers
// once under the keys the comfort settings read when a world loads. It is offered only on a start
// a person drives (the program says so before the first frame); a demonstration run skips it.
class FirstRunChoice : public Component {
  FERNWAY_COMPONENT(FirstRunChoice)

 public:
  Ref<SceneObject> panel;
  Ref<SceneObject> worlds;
  std::vector<Ref<UiButton>> bodyButtons;      // standing, seated
  std::vector<Ref<UiButton>> turningButtons;   // snap, smooth
  std::vector<Ref<UiButton>> vignetteButtons;  // off, low, high
  Color chosenColor{0.98f, 0.86f, 0.55f, 1.0f};
  Color otherColor{0.86f, 0.84f, 0.78f, 1.0f};

  static constexpr const char* kDonePref = "first-run-done";
  static constexpr const char* kSeatedPref = "seated";
  static constexpr const char* kTurnModePref = "turn-mode";
  static constexpr const char* kVignettePref = "vignette";

  static void describe(Describer<FirstRunChoice>& d);

  // Offers the choice in `scene` on its first frame when this is the very first start: the store
  // holds nothing from an earlier run.
  static void offerIn(Scene& scene);
  static bool veryFirstStart(const Preferences& prefs);

  void ChooseBody(int seated);
  void ChooseTurning(int smooth);
  void ChooseVignette(int strength);
  void Begin();

  bool showing() const { return panel && panel->activeSelf(); }
  bool seated() const { return seated_; }
  bool smoothTurning() const { return smooth_; }
  int vignette() const { return vignette_; }

  void onStart() override;

 private:
  void paint();

  bool offered_ = false;
  bool seated_ = false;
  bool smooth_ = false;
  int vignette_ = 1;
};

}  // namespace fernway
