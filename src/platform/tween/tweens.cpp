/*
 * Moves and turns transforms and fades material colours over time. Each creating call checks its
 * input, fills a Tween and appends it, returning its id, or 0 when refused. update() then walks
 * the list: it drops tweens whose target is gone, reads the starting value once the delay has
 * passed, and applies eased progress until the duration is over. Killing only marks a tween dead;
 * update() erases it later, and the queries skip it until then.
 */
#include "platform/tween/tweens.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(const Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
// NaN, infinite and negative times all become 0, so such a duration makes the tween jump straight
// to its end value.
float nonNegative(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

int axisIndex(AxisConstraint axis) {
  switch (axis) {
    case AxisConstraint::X: return 0;
    case AxisConstraint::Y: return 1;
    case AxisConstraint::Z: return 2;
    case AxisConstraint::None: break;
  }
  // A negative index tells apply() to use the whole look rotation.
  return -1;
}

}  // namespace

Tweens::Tweens(Engine& engine) : engine_(&engine) { tweens_.reserve(64); }

Tweens::Tween Tweens::make(Kind kind, float duration, const TweenOptions& options) {
  Tween t;
  t.kind = kind;
  t.duration = nonNegative(duration);
  // The start is a fixed point in engine time: made at 10 with a delay of 0.5, the tween begins at
  // 10.5.
  t.startAt = engine_->time().time + nonNegative(options.delay);
  t.ease = options.ease;
  return t;
}

TweenId Tweens::add(Tween tween) {
  // The counter only goes up, so the id of a finished tween is not handed to a later one.
  tween.id = ++lastId_;
  tweens_.push_back(std::move(tween));
  return lastId_;
}

TweenId Tweens::refuse(std::string_view what, std::string_view why) {
  engine_->log().error(fmt::format("Tween refused: {} {}", what, why));
  return 0;
}

TweenId Tweens::move(Transform& target, const Vec3& to, float duration, TweenOptions options) {
  if (!isFinite(to)) return refuse(fmt::format("move of '{}':", target.object().path()), "the position is not finite");
  Tween t = make(Kind::Move, duration, options);
  t.transform = Ref<Transform>(target);
  t.to = to;
  return add(std::move(t));
}

TweenId Tweens::rotate(Transform& target, const Vec3& eulerTo, float duration, bool shortestWay, TweenOptions options) {
  if (!isFinite(eulerTo)) {
    return refuse(fmt::format("rotation of '{}':", target.object().path()), "the angles are not finite");
  }
  Tween t = make(Kind::Rotate, duration, options);
  t.transform = Ref<Transform>(target);
  t.to = eulerTo;
  t.shortestWay = shortestWay;
  return add(std::move(t));
}

TweenId Tweens::lookAt(Transform& target, const Vec3& point, float duration, AxisConstraint axis, const Vec3& up,
                       TweenOptions options) {
  // An up vector of almost no length has no direction, and normalizing it below would divide by
  // about zero.
  if (!isFinite(point) || !isFinite(up) || glm::length(up) < 1e-6f) {
    return refuse(fmt::format("look-at of '{}':", target.object().path()), "the point or up vector is not usable");
  }
  Tween t = make(Kind::LookAt, duration, options);
  t.transform = Ref<Transform>(target);
  t.to = point;
  t.axis = axis;
  t.up = glm::normalize(up);
  return add(std::move(t));
}

TweenId Tweens::color(const std::shared_ptr<Material>& material, std::string_view property, const Color& to,
                      float duration, TweenOptions options) {
  if (!material) return refuse(fmt::format("colour '{}':", property), "there is no material");
  if (!isFinite(to))
    return refuse(fmt::format("colour '{}' of '{}':", property, material->name()), "the colour is not finite");
  Tween t = make(Kind::Color, duration, options);
  // Held weakly, so a running tween does not keep its material alive; update() drops the tween
  // once the material is gone.
  t.material = material;
  t.property = std::string(property);
  t.toColor = to;
  return add(std::move(t));
}

bool Tweens::targetAlive(const Tween& tween) {
  // The kind decides which handle counts: colour tweens set only the material, the others only the
  // transform.
  return tween.kind == Kind::Color ? !tween.material.expired() : static_cast<bool>(tween.transform);
}

// Runs at the first update after the delay, not at creation, so the tween starts from wherever its
// target is by then. The caller has just checked that the target is alive, which the unchecked
// dereferences here depend on.
void Tweens::begin(Tween& t) const {
  switch (t.kind) {
    case Kind::Move: t.from = t.transform->position(); break;
    case Kind::Rotate: t.from = t.transform->eulerAngles(); break;
    case Kind::LookAt:
      t.fromRotation = t.transform->rotation();
      t.from = toEuler(t.fromRotation);
      break;
    case Kind::Color: t.fromColor = t.material.lock()->getColor(t.property); break;
  }
}

void Tweens::apply(Tween& t, float progress) const {
  switch (t.kind) {
    case Kind::Move: t.transform->setPosition(lerp(t.from, t.to, progress)); break;
    case Kind::Rotate: {
      // The plain difference follows the numbers as given: from 350 to 10 it is a turn of -340,
      // and from 0 to 720 two full turns. With shortestWay each axis takes its deltaAngle instead.
      Vec3 turn = t.to - t.from;
      if (t.shortestWay)
        turn = {deltaAngle(t.from.x, t.to.x), deltaAngle(t.from.y, t.to.y), deltaAngle(t.from.z, t.to.z)};
      t.transform->setRotation(fromEuler(t.from + turn * progress));
      break;
    }
    case Kind::LookAt: {
      Transform& target = *t.transform;
      // Worked out anew on each call from the current position, so the aim stays right while
      // another tween moves the same target.
      const Vec3 direction = t.to - target.position();
      Quat goal = t.fromRotation;
      // When the target sits on the point, within about 1e-6, there is no direction to face and
      // the starting rotation stays the goal.
      if (glm::dot(direction, direction) > 1e-12f) {
        goal = lookRotation(direction, t.up);
        if (const int i = axisIndex(t.axis); i >= 0) {
          // Only the chosen axis takes its angle from the look rotation. With Y, a start of (10,
          // 20, 0) and a look rotation of (30, 90, 5) give (10, 90, 0).
          Vec3 angles = t.from;
          angles[i] = toEuler(goal)[i];
          goal = fromEuler(angles);
        }
      }
      // The last step sets the goal itself, so no rounding from the interpolation is left in the
      // final rotation.
      target.setRotation(progress >= 1.0f ? goal : glm::slerp(t.fromRotation, goal, progress));
      break;
    }
    case Kind::Color:
      if (auto material = t.material.lock()) material->setColor(t.property, lerp(t.fromColor, t.toColor, progress));
      break;
  }
}

void Tweens::update(Engine& engine) {
  // Progress is measured to the end of the frame being run, so a tween made during a frame's
  // updates counts that frame, as a timed sequence that waits for the end of the frame does.
  const double now = engine.time().time + engine.time().deltaTime;
  for (Tween& t : tweens_) {
    if (t.dead) continue;
    if (!targetAlive(t)) {
      t.dead = true;
      continue;
    }
    if (now < t.startAt) continue;
    if (!t.started) {
      begin(t);
      t.started = true;
    }
    const double elapsed = now - t.startAt;
    // A duration of 0 always ends here, so the division below never has a zero divisor. With a
    // duration of 2 and 0.5 elapsed, progress is 0.25, which OutQuad turns into 0.4375.
    if (elapsed >= t.duration) {
      apply(t, 1.0f);
      t.dead = true;
    } else {
      apply(t, ease(t.ease, static_cast<float>(elapsed / t.duration)));
    }
  }
  // Erasing waits until the walk is over, because removing elements inside the loop would
  // invalidate its iterators.
  std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

bool Tweens::kill(TweenId id) {
  for (Tween& t : tweens_) {
    // Testing the mark as well makes a second kill of the same id return false, even before
    // update() has erased the tween.
    if (t.id == id && !t.dead) {
      t.dead = true;
      return true;
    }
  }
  return false;
}

int Tweens::kill(const Transform& target) {
  int killed = 0;
  for (Tween& t : tweens_) {
    if (!t.dead && t.kind != Kind::Color && t.transform.get() == &target) {
      t.dead = true;
      ++killed;
    }
  }
  return killed;
}

int Tweens::kill(const Material& material) {
  int killed = 0;
  for (Tween& t : tweens_) {
    // An expired material locks to null, which cannot equal the address of the one passed in.
    if (!t.dead && t.kind == Kind::Color && t.material.lock().get() == &material) {
      t.dead = true;
      ++killed;
    }
  }
  return killed;
}

void Tweens::killAll() {
  // The list keeps its size until the next update(), though activeCount() is 0 at once.
  for (Tween& t : tweens_) t.dead = true;
}

bool Tweens::isActive(TweenId id) const {
  // The target is tested too, since it may have gone after the last update() and the tween is not
  // marked yet.
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [id](const Tween& t) { return t.id == id && !t.dead && targetAlive(t); });
}

std::size_t Tweens::activeCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead && targetAlive(t); }));
}

std::size_t Tweens::countFor(const Transform& target) const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
    return !t.dead && t.kind != Kind::Color && t.transform.get() == &target;
  }));
}

}  // namespace fernway
