#pragma once
// The built-in tour for headless runs: in the start scene the simulated right hand points at the
// first world button and pulls the trigger; the tour ends once another scene has loaded and its
// fade-in has ended.

#include <optional>
#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "app/timeline.hpp"

namespace fernway {

class Scene;

struct Tour {
  std::vector<ScriptStep> steps;
  std::string button;  // path of the button it presses
};

// Null when the scene has no world button.
std::optional<Tour> makeTour(const Scene& scene, HeadsetKind kind);

// The time the tour reached its end: a scene loaded after the first, then a fade-in ended in it.
std::optional<double> tourArrival(const Timeline& timeline);

}  // namespace fernway
