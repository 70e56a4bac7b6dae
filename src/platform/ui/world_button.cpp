#include "platform/ui/world_button.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void WorldButton::describe(Describer<WorldButton>& d) {
  d.summary("A box in the world that a hand controller clicks: point at it and pull the index trigger");
  d.field("size", &WorldButton::size)
      .field("label", &WorldButton::label)
      .field("onClick", &WorldButton::onClick)
      .method("Click", &WorldButton::Click);
}

void WorldButton::Click() {
  engine().log().info(fmt::format("World button '{}' clicked", object().path()));
  onClick.invoke();
}

float WorldButton::hitDistance(const Vec3& origin, const Vec3& direction) const {
  // Slab test in the button's own space, where its box is axis-aligned.
  const Vec3 o = transform().inverseTransformPoint(origin);
  const Vec3 d = transform().inverseTransformPoint(origin + direction) - o;
  const Vec3 half = glm::abs(size) * 0.5f;
  float enter = 0.0f, leave = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < 1e-9f) {
      if (o[axis] < -half[axis] || o[axis] > half[axis]) return -1.0f;
      continue;
    }
    float t0 = (-half[axis] - o[axis]) / d[axis], t1 = (half[axis] - o[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return -1.0f;
  }
  // t is in units of `direction`, which the caller gives normalised.
  return enter;
}

void WorldPointer::update(Engine& engine) {
  Headset* headset = engine.findSystem<Headset>();
  if (!headset) return;
  for (Controller hand : {Controller::LeftTouch, Controller::RightTouch, Controller::LeftPad, Controller::RightPad}) {
    if (!any(headset->connectedControllers(), hand) || !headset->getDown(Button::PrimaryIndexTrigger, hand)) continue;
    const std::vector<WorldButton*> buttons = engine.scene().findAll<WorldButton>();
    const int slot = std::countr_zero(static_cast<std::uint32_t>(hand));
    const ControllerState& state = headset->state().controllers[static_cast<std::size_t>(slot)];
    const Vec3 direction = glm::normalize(state.rotation * kForward);
    WorldButton* nearest = nullptr;
    float best = kReach;
    for (WorldButton* b : buttons) {
      const float d = b->hitDistance(state.position, direction);
      if (d >= 0.0f && d <= best) best = d, nearest = b;
    }
    if (nearest)
      engine.guard(fmt::format("WorldButton.Click on '{}'", nearest->object().path()), [&] { nearest->Click(); });
  }
}

}  // namespace fernway
