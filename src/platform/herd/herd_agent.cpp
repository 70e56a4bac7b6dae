/*
 * Runs a grazing animal as a small state machine over the herd's crowd. Once a frame onFrame picks
 * a goal, from the food target if there is an active one and otherwise from the cycle of grazing
 * and wandering, and asks the Herd to walk there or stop. It does not move the animal itself: the
 * Herd calls moved after its crowd step, which sets the transform and then poses the legs and head
 * from the speed and state. Home and the rest rotations are taken in onStart, before any posing.
 */
#include "platform/herd/herd_agent.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/herd/herd.hpp"

namespace fernway {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// A wander ends this near its point, or after standing this long without getting there.
constexpr float kArrived = 0.6f;
constexpr float kStuckSeconds = 1.5f;
// The food moved this far from where the walk to it was asked for: ask again.
constexpr float kFoodMoved = 0.5f;

// Distance across the ground; height is left out, so food on a raised pivot or a slope can still
// be reached.
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

// Code can also set these public fields directly, outside the ranges given here, so pose and
// Herd::place limit the values they divide by or hand to the crowd.
void HerdAgent::describe(Describer<HerdAgent>& d) {
  d.summary("A grazing herd animal: wanders on the navigation mesh, walks to its food target and eats")
      .field("foodTarget", &HerdAgent::foodTarget)
      .doc("where it walks to eat; set by food as it appears")
      .field("speed", &HerdAgent::speed)
      .range(0.0f, 10.0f)
      .doc("top walking speed, m/s; the legs swing fully at this speed")
      .field("radius", &HerdAgent::radius)
      .range(0.05f, 2.0f)
      .doc("metres: the room it takes among the herd, kept clear of the others")
      .field("wanderRadius", &HerdAgent::wanderRadius)
      .range(0.0f, 50.0f)
      .doc("metres: each wander goes to a random point at most this far from where it stands")
      .field("homeRadius", &HerdAgent::homeRadius)
      .range(0.0f, 100.0f)
      .doc("metres: wanders end within this distance of where the animal started; 0: anywhere")
      .field("grazeTime", &HerdAgent::grazeTime)
      .range(0.0f, 60.0f)
      .doc("seconds of grazing between wanders (shortest, longest)")
      .field("eatDistance", &HerdAgent::eatDistance)
      .range(0.0f, 10.0f)
      .doc("metres across the ground from its food target at which it stops and eats")
      .field("stride", &HerdAgent::stride)
      .range(0.05f, 5.0f)
      .doc("metres walked per full swing of the legs")
      .field("legSwing", &HerdAgent::legSwing)
      .range(0.0f, 90.0f)
      .doc("degrees each leg swings forward and back at top speed")
      .field("legs", &HerdAgent::legs)
      .doc("the leg pivots, front left, front right, back left, back right")
      .field("head", &HerdAgent::head)
      .doc("the head pivot: lowered while grazing or eating, and chewing while eating");
}

void HerdAgent::onStart() {
  // One entry per leg, the identity for an empty reference, so that indices match `legs`. pose
  // turns from these rest rotations rather than from the current ones, so the swing does not build
  // up over frames.
  legRest_.clear();
  for (const Ref<Transform>& leg : legs) legRest_.push_back(leg ? leg->localRotation() : Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (Transform* h = head.get()) headRest_ = h->localRotation();
  home_ = transform().position();
  joined_ = true;
  startGrazing();
}

void HerdAgent::onEnable() {
  // Before onStart there is nothing to resume. Afterwards the old walk is gone with the slot, so
  // the animal begins again from grazing.
  if (joined_) state_ = State::Grazing;
}

void HerdAgent::onDisable() {
  // remove sets slot_ to -1. With the two resets below, the animal asks to join again even where
  // it last asked, and treats its food as new.
  if (Herd* herd = engine().findSystem<Herd>()) herd->remove(*this);
  askedToJoin_ = false;
  chasing_ = nullptr;
}

void HerdAgent::startGrazing() {
  state_ = State::Grazing;
  // The two times may come in either order and below zero: (5, 2) draws from 2 to 5, and (-3, -1)
  // gives 0.
  const float lo = std::max(0.0f, std::min(grazeTime.x, grazeTime.y));
  grazeLeft_ = engine().random().range(lo, std::max(lo, std::max(grazeTime.x, grazeTime.y)));
}

void HerdAgent::wander() {
  Herd& herd = engine().system<Herd>();
  const Vec2 offset = engine().random().insideUnitCircle() * wanderRadius;
  Vec3 goal = transform().position() + Vec3(offset.x, 0.0f, offset.y);
  if (homeRadius > 0.0f) {
    // A goal beyond the pasture moves onto its edge, on the line towards home.
    const Vec2 fromHome(goal.x - home_.x, goal.z - home_.z);
    const float away = glm::length(fromHome);
    // With a homeRadius of 10, a goal 12.5 from home is scaled by 0.8 and lands 10 from it.
    if (away > homeRadius) {
      const Vec2 onEdge = fromHome * (homeRadius / away);
      goal = Vec3(home_.x + onEdge.x, goal.y, home_.z + onEdge.y);
    }
  }
  const std::optional<Vec3> point = herd.nearestOnMesh(goal, 2.0f);
  if (!point || !herd.moveTo(*this, *point)) {
    // Trying again after another graze keeps a failed search from being repeated each frame.
    startGrazing();
    return;
  }
  // The mesh point, not the random goal, since arrival is measured against where the walk can
  // really end.
  wanderTo_ = *point;
  wanderFrom_ = flatDistance(transform().position(), home_);
  stuck_ = 0.0f;
  state_ = State::Wandering;
}

// True once the herd has given the agent a slot. After a refusal the same position is not asked
// about again until the agent is disabled, and the log line is written once for the component's
// life.
bool HerdAgent::join(Herd& herd) {
  // Asked again only once moved: the herd itself places those it knows when the mesh changes.
  const Vec3 at = transform().position();
  if (askedToJoin_ && at == askedAt_) return false;
  askedToJoin_ = true;
  askedAt_ = at;
  if (herd.add(*this)) return true;
  if (!warned_) {
    engine().log().info(
        fmt::format("HerdAgent on '{}': no navigation mesh under it; it stands still", object().path()));
    warned_ = true;
  }
  return false;
}

void HerdAgent::onFrame() {
  Herd* herd = engine().findSystem<Herd>();
  if (!herd) return;
  if (slot_ < 0 && !join(*herd)) return;
  const float dt = engine().time().deltaTime;
  Transform* food = foodTarget.get();
  // Food that is switched off counts as gone.
  if (food && !food->object().activeInHierarchy()) food = nullptr;
  if (food) {
    const Vec3 at = food->position();
    const float distance = flatDistance(transform().position(), at);
    // A new target, or one that moved over 0.5 since the last request, gets a fresh walk. Smaller
    // shifts keep the old one, which saves a path request each frame.
    if (food != chasing_ || glm::distance(at, chasedAt_) > kFoodMoved) {
      chasing_ = food;
      chasedAt_ = at;
      if (distance > eatDistance) {
        herd->moveTo(*this, at);
        state_ = State::Walking;
      }
    }
    // Stopping and setting off again use different distances so the animal does not flicker
    // between them: with an eatDistance of 1.2 it eats from 1.2 and follows slowly drifting food
    // only beyond 1.7.
    if (state_ != State::Eating && distance <= eatDistance) {
      herd->stop(*this);
      state_ = State::Eating;
    } else if (state_ == State::Eating && distance > eatDistance + kFoodMoved) {
      herd->moveTo(*this, at);
      state_ = State::Walking;
    } else if (state_ != State::Eating && state_ != State::Walking) {
      herd->moveTo(*this, at);
      state_ = State::Walking;
    }
    return;
  }
  if (chasing_ || state_ == State::Walking || state_ == State::Eating) {
    // The food is gone: back to wandering.
    chasing_ = nullptr;
    // wander leaves the state at Wandering or Grazing, so this branch is not taken again next
    // frame.
    wander();
    return;
  }
  if (state_ == State::Grazing) {
    grazeLeft_ -= dt;
    if (grazeLeft_ <= 0.0f) wander();
    return;
  }
  // Wandering.
  const bool slow = glm::length(herd->velocity(*this)) < 0.05f;
  // Counts unbroken slowness: one frame at 0.05 or faster starts it over.
  stuck_ = slow ? stuck_ + dt : 0.0f;
  // The crowd's way round the others may lead off the pasture: the walk ends at its edge, unless
  // it began outside (and is on its way back).
  const bool strayed =
      homeRadius > 0.0f && flatDistance(transform().position(), home_) > std::max(homeRadius, wanderFrom_) + kArrived;
  if (flatDistance(transform().position(), wanderTo_) <= kArrived || stuck_ >= kStuckSeconds || strayed) {
    // Without this the crowd would go on walking the animal to its old goal while it grazes.
    herd->stop(*this);
    startGrazing();
  }
}

// Takes over the crowd's position as it is but turns towards the new facing gradually. Vertical
// speed is dropped so that the animal does not tilt on slopes.
void HerdAgent::moved(const Vec3& position, const Vec3& velocity, float dt) {
  Transform& t = transform();
  const Vec3 flat(velocity.x, 0.0f, velocity.z);
  const float speedNow = glm::length(flat);
  Quat facing = t.rotation();
  // Below this speed the direction means little, and at zero the division would fail; the animal
  // keeps its facing or turns to its food.
  if (speedNow > 0.1f) {
    facing = lookRotation(flat / speedNow);
  } else if (state_ == State::Eating && chasing_) {
    // Uses the remembered position because chasing_ may point to a transform that no longer
    // exists.
    const Vec3 toFood(chasedAt_.x - position.x, 0.0f, chasedAt_.z - position.z);
    if (glm::length(toFood) > 0.01f) facing = lookRotation(glm::normalize(toFood));
  }
  // A sixtieth of a second closes a tenth of the remaining turn. The cap keeps a long frame from
  // turning past the goal.
  t.setPositionAndRotation(position, glm::slerp(t.rotation(), facing, std::min(1.0f, dt * 6.0f)));
  pose(speedNow, dt);
}

void HerdAgent::pose(float speedNow, float dt) {
  // At 1.4 m/s a stride of 0.7 gives two full swings a second. fmod keeps the phase small, so sin
  // stays precise.
  phase_ = std::fmod(phase_ + speedNow * dt / std::max(stride, 0.05f) * kTwoPi, kTwoPi);
  const float amount = std::clamp(speedNow / std::max(speed, 0.01f), 0.0f, 1.0f);
  // A trot: the diagonal pairs (front left with back right) swing together.
  for (std::size_t i = 0; i < legs.size() && i < legRest_.size(); ++i) {
    Transform* leg = legs[i].get();
    if (!leg) continue;
    const float side = (i == 0 || i == 3) ? 1.0f : -1.0f;
    leg->setLocalRotation(legRest_[i] * angleAxis(side * legSwing * amount * std::sin(phase_), kRight));
  }
  if (Transform* h = head.get()) {
    const float down = (state_ == State::Grazing || state_ == State::Eating) ? 1.0f : 0.0f;
    // Moves at most 2 per second, so the head takes half a second to go down or up. The clamp
    // needs dt not to be negative, which holds because Herd::update skips such steps.
    headDip_ += std::clamp(down - headDip_, -dt * 2.0f, dt * 2.0f);
    const float chew =
        state_ == State::Eating ? 5.0f * std::sin(phase_ + static_cast<float>(engine().time().time) * 9.0f) : 0.0f;
    // Chewing is scaled by the dip, so it fades in as the head goes down.
    h->setLocalRotation(headRest_ * angleAxis(headDip_ * 35.0f + chew * headDip_, kRight));
  }
}

}  // namespace fernway
