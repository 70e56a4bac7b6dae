#pragma once
// Buttons placed in the world and clicked with a hand controller: point at the button and pull
// the index trigger. The click raises a designer event.

#include <string>

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/event.hpp"

namespace fernway {

class WorldButton : public Component {
  FERNWAY_COMPONENT(WorldButton)

 public:
  Vec3 size{0.6f, 0.2f, 0.05f};  // the clickable box, in the object's local space, centred on it
  std::string label;
  Event<> onClick;

  static void describe(Describer<WorldButton>& d);

  // Raises onClick (also bindable, so one button can press another).
  void Click();
  // Distance along the ray to the button's box; negative when the ray misses it.
  float hitDistance(const Vec3& origin, const Vec3& direction) const;
};

// Each frame: for every connected hand controller whose index trigger went down, clicks the
// nearest active world button its forward ray hits. Hand poses are taken in tracking space,
// which is the world while no camera rig moves the player.
class WorldPointer : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Pointer;

  static constexpr float kReach = 30.0f;
  void update(Engine& engine) override;
};

}  // namespace fernway
