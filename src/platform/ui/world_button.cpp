/*
 * Finds what each hand's ray meets among the enabled controls and world buttons, and turns the
 * index trigger into presses, drags, releases and clicks. WorldPointer::update picks the hands
 * that point: one for each UiPointer, or every connected hand when there is none. It gets their
 * rays from handRay and passes them to point, which casts them and calls the hooks. What a hand
 * hovers and holds is kept from frame to frame in hands_, indexed by slotOf. Components enter and
 * leave the lists through onEnable and onDisable.
 */
#include "platform/ui/world_button.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/scene_object.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void WorldButton::describe(Describer<WorldButton>& d) {
  d.summary("A box in the world that a hand controller clicks: point at it and pull the index trigger");
  d.field("size", &WorldButton::size)
      .doc("width, height and depth of the clickable box, in its object's local units, centred on it")
      .field("label", &WorldButton::label)
      .doc("a name for it that nothing draws or reads")
      .field("onClick", &WorldButton::onClick)
      .doc("raised on each click: a pointer's trigger, a hand ray's use, or Click")
      .method("Click", &WorldButton::Click);
}

void WorldButton::onEnable() { WorldPointer::join(*this); }
void WorldButton::onDisable() { WorldPointer::leave(*this); }

// Needs no pointer: a call from code logs and raises onClick just as a trigger does.
void WorldButton::Click() {
  engine().log().info(fmt::format("World button '{}' clicked", object().path()));
  onClick.invoke();
}

float WorldButton::hitDistance(const Vec3& origin, const Vec3& direction) const {
  // Slab test in the button's own space, where its box is axis-aligned.
  const Vec3 o = transform().inverseTransformPoint(origin);
  // Both ends go through the same transform, so the object's scale is in `d` as well as in `o`,
  // and t comes out the same as it would in world space.
  const Vec3 d = transform().inverseTransformPoint(origin + direction) - o;
  const Vec3 half = glm::abs(size) * 0.5f;
  // `enter` starts at 0, so a ray from inside the box gives 0, and a box behind the origin ends
  // with enter > leave, a miss.
  float enter = 0.0f, leave = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 3; ++axis) {
    // Parallel to this pair of faces: the ray is between them all along or never, and dividing by
    // `d` would be meaningless.
    if (std::fabs(d[axis]) < 1e-9f) {
      if (o[axis] < -half[axis] || o[axis] > half[axis]) return -1.0f;
      continue;
    }
    // With the default depth of 0.05, seen straight on from z = -2 with d.z = 1, t0 is 1.975 and
    // t1 is 2.025. A negative d[axis] gives them the other way round, hence the swap.
    float t0 = (-half[axis] - o[axis]) / d[axis], t1 = (half[axis] - o[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return -1.0f;
  }
  // t is in units of `direction`, which the caller gives normalised.
  return enter;
}

void UiPointer::describe(Describer<UiPointer>& d) {
  d.summary("While its object is active only its hand points at controls and world buttons, and its ray shows");
  d.field("hand", &UiPointer::hand)
      .doc(
          "the hand it points with first (LeftTouch or LeftPad: left; any other: right); a pull of the other "
          "hand's index trigger takes it over")
      .field("length", &UiPointer::length)
      .doc("metres of the ray drawn when it meets no control or world button")
      .field("color", &UiPointer::color)
      .doc("colour of the ray, fading along it, and of the marker where it meets a control");
}

void UiPointer::onEnable() { WorldPointer::join(*this); }
void UiPointer::onDisable() { WorldPointer::leave(*this); }

namespace {

// The position of the hand's one set bit: a value of 4 gives slot 2. `hand` has to name a single
// controller, since a zero value would give 32, past the six entries of hands_.
int slotOf(Controller hand) { return std::countr_zero(static_cast<std::uint32_t>(hand)); }

bool isLeft(Controller hand) { return hand == Controller::LeftTouch || hand == Controller::LeftPad; }

// The hand's ray in the world: from the scene's camera rig when there is one, else in tracking
// space, which is the world while no rig moves the player.
void handRay(const Headset& headset, Controller hand, Vec3& origin, Vec3& direction) {
  // An unset anchor falls through to the controller's tracked pose below.
  if (const CameraRig* rig = headset.firstRig()) {
    const Ref<Transform>& anchor = isLeft(hand) ? rig->leftHandAnchor : rig->rightHandAnchor;
    if (anchor) {
      origin = anchor->position();
      direction = glm::normalize(anchor->rotation() * kForward);
      return;
    }
  }
  const ControllerState& state = headset.state().controllers[static_cast<std::size_t>(slotOf(hand))];
  origin = state.position;
  direction = glm::normalize(state.rotation * kForward);
}

}  // namespace

void WorldPointer::update(Engine& engine) {
  Headset* headset = engine.findSystem<Headset>();
  if (!headset) return;
  // A pointer about to be destroyed no longer counts, so once the last one goes all connected
  // hands point again.
  if (std::any_of(pointers_.begin(), pointers_.end(), [](const UiPointer* p) { return !p->destroyPending(); })) {
    // A side's touch controller, or the one-touchpad controller held in that hand.
    const auto sideHand = [&](bool left) {
      const Controller touch = left ? Controller::LeftTouch : Controller::RightTouch;
      // Falls back to the touchpad controller without asking whether it is connected; callers
      // check that before using the result.
      return any(headset->connectedControllers(), touch) ? touch : (left ? Controller::LeftPad : Controller::RightPad);
    };
    // Index loop: a pointer's hook may enable or disable controls, never pointers, but stays safe.
    for (std::size_t i = 0; i < pointers_.size(); ++i) {
      UiPointer* p = pointers_[i];
      if (p->destroyPending()) continue;
      // The other hand's trigger takes the pointer over.
      const Controller otherHand = sideHand(!p->leftPointing());
      if (any(headset->connectedControllers(), otherHand) && headset->getDown(Button::PrimaryIndexTrigger, otherHand)) {
        HandState& was = hands_[static_cast<std::size_t>(slotOf(sideHand(p->leftPointing())))];
        // After the swap this hand's ray is no longer cast for the pointer, so point would not
        // notice that the control was left; it is told here.
        if (UiControl* old = was.hovered.get()) {
          engine.guard(fmt::format("{}.pointer exit on '{}'", old->typeInfo().name, old->object().path()),
                       [&] { old->pointerExit(); });
        }
        was = HandState{};
        p->pointingLeft_ = !p->leftPointing();
      }
      // Worked out again after a possible swap, so the pull that took the pointer over also
      // reaches point in this frame and presses what the new hand aims at.
      const Controller hand = sideHand(p->leftPointing());
      if (!any(headset->connectedControllers(), hand)) continue;
      handRay(*headset, hand, p->origin, p->direction);
      point(engine, hand, p->origin, p->direction, p);
    }
    return;
  }
  for (Controller hand : {Controller::LeftTouch, Controller::RightTouch, Controller::LeftPad, Controller::RightPad}) {
    if (!any(headset->connectedControllers(), hand)) continue;
    Vec3 origin, direction;
    handRay(*headset, hand, origin, direction);
    point(engine, hand, origin, direction, nullptr);
  }
}

void WorldPointer::point(Engine& engine, Controller hand, const Vec3& origin, const Vec3& direction, UiPointer* shown) {
  const Headset& headset = engine.system<Headset>();
  HandState& state = hands_[static_cast<std::size_t>(slotOf(hand))];
  UiControl* nearest = nullptr;
  UiControl::Hit nearestHit;
  // One limit shared by both loops: a world button at 1.5 m beats a control at 2 m and clears
  // `nearest`, so the control behind it is not hovered. At equal distances the later in the list
  // wins, and buttons win over controls. No hook runs inside the loops, so the lists stay
  // unchanged while they are walked.
  float best = kReach;
  for (UiControl* c : controls_) {
    if (c->destroyPending()) continue;
    const UiControl::Hit h = c->raycast(origin, direction);
    if (h.distance >= 0.0f && h.distance <= best) best = h.distance, nearest = c, nearestHit = h;
  }
  WorldButton* button = nullptr;
  for (WorldButton* b : buttons_) {
    if (b->destroyPending()) continue;
    const float d = b->hitDistance(origin, direction);
    if (d >= 0.0f && d <= best) best = d, button = b, nearest = nullptr;
  }
  if (shown) {
    // `hit` stands for controls only. At a world button the ray ends on its box, yet `hit` stays
    // false; with nothing met it ends at the pointer's `length`.
    shown->hit = nearest != nullptr;
    shown->hitPoint = nearest ? nearestHit.point : origin + direction * (button ? best : shown->length);
  }
  const auto guarded = [&](UiControl* c, const char* what, auto fn) {
    engine.guard(fmt::format("{}.{} on '{}'", c->typeInfo().name, what, c->object().path()), fn);
  };
  // Hooks run only when the hovered control changes, the old one's exit before the new one's
  // enter.
  if (state.hovered.get() != nearest) {
    if (UiControl* old = state.hovered.get()) guarded(old, "pointer exit", [&] { old->pointerExit(); });
    state.hovered = nearest;
    if (nearest) guarded(nearest, "pointer enter", [&] { nearest->pointerEnter(); });
  }
  if (headset.getDown(Button::PrimaryIndexTrigger, hand)) {
    if (nearest) {
      // Remembered so that later drags and the release go to this control wherever the ray moves.
      // Whether it is interactable is left to the control's own hooks.
      state.pressed = nearest;
      guarded(nearest, "pointer down", [&] { nearest->pointerDown(nearestHit.local); });
    } else if (button) {
      // A world button clicks on the pull itself and holds no press, unlike a UiButton, which
      // clicks on release.
      engine.guard(fmt::format("WorldButton.Click on '{}'", button->object().path()), [&] { button->Click(); });
    }
    // The frame of the press sends no drag; the first one can come a frame later.
    return;
  }
  UiControl* pressed = state.pressed.get();
  if (!pressed) return;
  // Tested against the whole plane, so a slider or list still follows the ray beyond its edges.
  const UiControl::Hit onPlane = pressed->raycast(origin, direction, false);
  if (headset.getUp(Button::PrimaryIndexTrigger, hand)) {
    state.pressed.reset();
    // `over` is false when something else is now nearest, even if the ray still crosses the
    // control's rect behind it. The release is sent even when the ray misses the plane, with
    // `local` left at (0, 0); a drag is not.
    guarded(pressed, "pointer up", [&] { pressed->pointerUp(onPlane.local, nearest == pressed); });
  } else if (onPlane.distance >= 0.0f) {
    guarded(pressed, "pointer drag", [&] { pressed->pointerDrag(onPlane.local); });
  }
}

}  // namespace fernway
