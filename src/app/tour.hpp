#pragma once
// The built-in tour for headless runs: in the start scene the simulated right hand points at the
// first world button and pulls the trigger; the tour ends once another scene has loaded and its
// fader has faded it in.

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

// Null when the scene has no world button.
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
