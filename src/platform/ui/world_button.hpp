#pragma once
// Buttons placed in the world, and the pointer that works them and the canvas controls: each
// hand's forward ray hovers the nearest control it meets; the index trigger presses, drags and
// releases it, or clicks the nearest world button.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/event.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/controller.hpp"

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

  void onEnable() override;
  void onDisable() override;
};

// A shown pointer: while its object is active, the pointer works with one hand's ray (with none
// in the scene, every connected hand points): `hand` at first, and whichever hand last pulled
// its index trigger after that, the pull included, so either hand works the panels. It draws
// its ray and a marker where the ray meets a control.
class UiPointer : public Component {
  FERNWAY_COMPONENT(UiPointer)

 public:
  Controller hand = Controller::RightTouch;
  float length = 3.0f;  // of the ray drawn when it meets nothing
  Color color{0.9f, 0.95f, 1.0f, 1.0f};

  static void describe(Describer<UiPointer>& d);

  // This frame's ray, and where it meets a control (when `hit`).
  Vec3 origin{0.0f}, direction{0.0f, 0.0f, 1.0f}, hitPoint{0.0f};
  bool hit = false;
  // The side pointing now.
  bool leftPointing() const {
    return pointingLeft_.value_or(hand == Controller::LeftTouch || hand == Controller::LeftPad);
  }

  // Points with `side` from now on, as if it were the hand set in the scene.
  void pointWith(Controller side) {
    hand = side;
    pointingLeft_.reset();
  }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class WorldPointer;
  std::optional<bool> pointingLeft_;
};

// Pointers, controls and world buttons join the pointer while enabled (nobody looks at every
// component each frame to find them) and are worked in the order they were made.
class WorldPointer : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Pointer;

  static constexpr float kReach = 30.0f;
  void update(Engine& engine) override;

  template <class T>
  static void join(T& component) {
    if (WorldPointer* pointer = component.engine().template findSystem<WorldPointer>()) {
      enlist(pointer->listOf(component), component);
    }
  }
  template <class T>
  static void leave(T& component) {
    if (WorldPointer* pointer = component.engine().template findSystem<WorldPointer>()) {
      withdraw(pointer->listOf(component), component);
    }
  }

 private:
  // Per controller slot: the control hovered and the one being pressed.
  struct HandState {
    Ref<UiControl> hovered;
    Ref<UiControl> pressed;
  };
  void point(Engine& engine, Controller hand, const Vec3& origin, const Vec3& direction, UiPointer* shown);
  std::vector<UiPointer*>& listOf(UiPointer&) { return pointers_; }
  std::vector<UiControl*>& listOf(UiControl&) { return controls_; }
  std::vector<WorldButton*>& listOf(WorldButton&) { return buttons_; }
  template <class T>
  static void enlist(std::vector<T*>& list, T& component) {
    const auto at = std::lower_bound(list.begin(), list.end(), &component, madeBefore);
    if (at == list.end() || *at != &component) list.insert(at, &component);
  }
  template <class T>
  static void withdraw(std::vector<T*>& list, T& component) {
    const auto at = std::lower_bound(list.begin(), list.end(), &component, madeBefore);
    if (at != list.end() && *at == &component) list.erase(at);
  }
  static bool madeBefore(const Component* a, const Component* b) { return a->creationOrder() < b->creationOrder(); }

  std::array<HandState, 6> hands_{};
  // The enabled pointers, controls and buttons, in the order they were made.
  std::vector<UiPointer*> pointers_;
  std::vector<UiControl*> controls_;
  std::vector<WorldButton*> buttons_;
};

}  // namespace fernway
