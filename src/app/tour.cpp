/*
 * Builds a short scripted button press for the menu and detects when the scene it leads to is
 * ready. makeTour picks a button and returns three timed steps that a script player can apply;
 * TourProgress is then fed after each frame and notes the arrival time once. The two share no
 * state.
 */
#include "app/tour.hpp"

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/world_button.hpp"
#include "shell/fader/screen_fader.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

std::optional<Tour> makeTour(const Scene& scene, eHMD kind) {
  if (!scene.findFirst<KOVA_UI_LoadLevel>()) return std::nullopt;
  // The first button on a canvas, else the first button placed in the world.
  const Component* button = scene.findFirst<UiButton>();
  if (!button) button = scene.findFirst<WorldButton>();
  if (!button) return std::nullopt;
  Tour tour;
  tour.button = button->object().path();
  const Vec3 target = button->transform().position();
  // Where a seated user's right hand rests, in tracking space.
  const Vec3 hand(0.2f, 1.1f, 0.2f);
  const Quat aim = lookRotation(target - hand);
  const Controller right = handController(kind, true);
  // The steps run after this function has returned, so each captures its values by copy. The hand
  // aims half a second before the press, and the trigger is held from 1.0 to 1.2 s.
  tour.steps.push_back(
      {0.5, fmt::format("right hand at ({:.2f}, {:.2f}, {:.2f}) points at '{}'", hand.x, hand.y, hand.z, tour.button),
       [=](SimulatedHeadset& d) { d.setHandPose(right, hand, aim); }});
  tour.steps.push_back({1.0, "press PrimaryIndexTrigger on the right controller",
                        [=](SimulatedHeadset& d) { d.setButton(right, Button::PrimaryIndexTrigger, true); }});
  tour.steps.push_back({1.2, "release PrimaryIndexTrigger on the right controller",
                        [=](SimulatedHeadset& d) { d.setButton(right, Button::PrimaryIndexTrigger, false); }});
  return tour;
}

void TourProgress::afterFrame(Engine& engine, double now) {
  // The first arrival is kept; later scene changes or fades do not move it.
  if (arrival_ || engine.scene().buildIndex() == start_) return;
  const VRFadeScript* fader = engine.scene().findFirst<VRFadeScript>();
  if (!fader) return;
  // Waiting to see a fade first matters: a fader that has not begun yet is also not fading, and
  // would pass for the end.
  if (fader->fading()) {
    sawFade_ = true;
  } else if (sawFade_) {
    arrival_ = now;
  }
}

}  // namespace fernway
