#include "app/tour.hpp"

#include <fmt/format.h>

#include "platform/ui/world_button.hpp"
#include "platform/core/scene.hpp"

namespace fernway {

std::optional<Tour> makeTour(const Scene& scene, HeadsetKind kind) {
  const WorldButton* button = scene.findFirst<WorldButton>();
  if (!button) return std::nullopt;
  Tour tour;
  tour.button = button->object().path();
  const Vec3 target = button->transform().position();
  // Where a seated user's right hand rests, in tracking space.
  const Vec3 hand(0.2f, 1.1f, 0.2f);
  const Quat aim = lookRotation(target - hand);
  const Controller right = handController(kind, true);
  tour.steps.push_back({0.5, fmt::format("right hand at ({:.2f}, {:.2f}, {:.2f}) points at '{}'", hand.x, hand.y, hand.z, tour.button),
                        [=](SimulatedHeadset& d) { d.setHandPose(right, hand, aim); }});
  tour.steps.push_back({1.0, "press PrimaryIndexTrigger on the right controller",
                        [=](SimulatedHeadset& d) { d.setButton(right, Button::PrimaryIndexTrigger, true); }});
  tour.steps.push_back({1.2, "release PrimaryIndexTrigger on the right controller",
                        [=](SimulatedHeadset& d) { d.setButton(right, Button::PrimaryIndexTrigger, false); }});
  return tour;
}

std::optional<double> tourArrival(const Timeline& timeline) {
  int loads = 0;
  for (const Timeline::Entry& e : timeline.entries()) {
    if (e.kind == "scene") ++loads;
    if (loads >= 2 && e.kind == "fade" && e.text.find("fade-in ended") != std::string::npos) return e.time;
  }
  return std::nullopt;
}

}  // namespace fernway
