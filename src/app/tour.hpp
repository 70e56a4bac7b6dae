#pragma once
// The built-in tour for headless runs: in the menu the simulated right hand points at the first
// world button and pulls the trigger; the tour ends once another scene has loaded and its fader
// has faded it in.

#include <optional>
#include <string>
#include <vector>

#include "app/input_script.hpp"

namespace fernway {

class Engine;
class Scene;

struct Tour {
  std::vector<ScriptStep> steps;
  std::string button;  // path of the button it presses
};

// Null outside the menu (a scene without the world loader) and when it has no button: elsewhere
// a button may do anything (skip a track), which a run that shows the world must not.
std::optional<Tour> makeTour(const Scene& scene, eHMD kind);

// Watches the engine after each frame for the tour's end: a scene other than the start scene is
// active and its fader, having faded, no longer is.
class TourProgress {
 public:
  explicit TourProgress(int startBuildIndex) : start_(startBuildIndex) {}
  void afterFrame(Engine& engine, double now);
  // When the tour reached its end.
  std::optional<double> arrival() const { return arrival_; }

 private:
  int start_;
  bool sawFade_ = false;
  std::optional<double> arrival_;
};

}  // namespace fernway
