/*
 * Turns the player's carried motion into a narrowing of the view. Each frame takes the body's
 * speed and the rig's turn rate, scales both to 0 to 1 and keeps the larger as motion_. level_
 * follows that at a limited rate, and its smoothed value goes to the Vignette. Alongside,
 * stillHeading_ holds the heading from which the motion began, so the closed edge can be turned
 * back against the rig.
 */
#include "locomotion/comfort_vignette.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

namespace {

// 0 below `from`, 1 from `full` on, straight between.
float ramp(float value, float from, float full) {
  // An empty or reversed range becomes a plain step at `from`, which also avoids dividing by zero.
  if (!(full > from)) return value > from ? 1.0f : 0.0f;
  return std::clamp((value - from) / (full - from), 0.0f, 1.0f);
}

float smoothstep01(float x) { return x * x * (3.0f - 2.0f * x); }

// Below these the body only settles on the ground and the stick rests.
constexpr float kRestSpeed = 0.3f;     // metres per second
constexpr float kRestTurnRate = 5.0f;  // degrees per second

}  // namespace

void ComfortVignette::describe(Describer<ComfortVignette>& d) {
  d.summary("Narrows the view's edge while the player glides or turns smoothly (not teleports or snap turns)")
      .field("strength", &ComfortVignette::strength)
      .doc("how far the view closes in: Off, Low or High (set from the stored \"vignette\")")
      .field("stillHorizon", &ComfortVignette::stillHorizon)
      .doc(
          "the closed edge shows the sky and a ring at eye height held still, not black (the stored "
          "\"vignette-horizon\")")
      .field("body", &ComfortVignette::body)
      .doc("the player rig's character controller, whose moves and turns are watched")
      .field("view", &ComfortVignette::view)
      .doc("the Vignette on the camera's object that is drawn")
      .field("fullSpeed", &ComfortVignette::fullSpeed)
      .range(0.1, 100)
      .doc("metres per second at which the view is narrowest")
      .field("fullTurnRate", &ComfortVignette::fullTurnRate)
      .range(1, 3600)
      .doc("degrees per second of turning at which the view is narrowest")
      .field("easeTime", &ComfortVignette::easeTime)
      .range(0, 10)
      .doc("seconds the view takes to close in fully or to open again")
      .field("lowClearRadius", &ComfortVignette::lowClearRadius)
      .range(0.1, 2)
      .doc("with strength Low, the clear middle's radius at full narrowing, in halves of the view")
      .field("highClearRadius", &ComfortVignette::highClearRadius)
      .range(0.1, 2)
      .doc("likewise with strength High");
}

// Degrees about the vertical axis, 0 facing +z and 90 facing +x; pitch does not enter.
float ComfortVignette::heading() const {
  const Vec3 f = body->transform().forward();
  return std::atan2(f.x, f.z) * 57.2957795f;
}

void ComfortVignette::onStart() {
  if (!body) {
    engine().log().error(
        fmt::format("ComfortVignette on '{}': body (the rig's character controller) is not set; it turns itself off",
                    object().path()));
    setEnabled(false);
    return;
  }
  lastHeading_ = stillHeading_ = heading();
  started_ = true;
}

void ComfortVignette::onFrame() {
  const Time& time = engine().time();
  const float dt = time.deltaTime;
  // Without a body the headings were never seeded, and in frame 0 there is no earlier frame to ask
  // the body about.
  if (!started_ || !(dt > 0.0f) || time.frameCount == 0) return;
  const float now = heading();
  const float turned = deltaAngle(lastHeading_, now);
  lastHeading_ = now;
  const bool snapped = std::abs(turned) > kSnapDegrees;
  // A snap turns the still horizon with the world: it is a new place to stand, not a motion.
  if (snapped) stillHeading_ += turned;

  // Last frame's moves and turn (the turns land after the frame updates): a frame late, always whole.
  const float speed = glm::length(body->movedInFrame(time.frameCount - 1)) / dt;
  const float turnRate = snapped ? 0.0f : std::abs(turned) / dt;
  // The larger wins, they are not added: 1.65 metres per second gives 0.5 with fullSpeed 3, and a
  // slower turn on top changes nothing.
  motion_ = std::max(ramp(speed, kRestSpeed, fullSpeed), ramp(turnRate, kRestTurnRate, fullTurnRate));
  if (!std::isfinite(motion_)) motion_ = 0.0f;

  // While the view is fully open the still heading keeps up with the rig, taken from before this
  // frame's turn so that the first turn counts: going from 90 to 91 degrees stores 90, and
  // stillTurn becomes -1.
  if (level_ <= 0.0f) stillHeading_ = now - (snapped ? 0.0f : turned);
  const float step = easeTime > 0.0f ? dt / easeTime : 1.0f;
  // Moves at most one step and never past the target: with easeTime 0.3 and frames of 0.015 s the
  // step is 0.05, so closing in fully takes 20 frames. An easeTime of 0 follows at once.
  level_ = std::clamp(motion_, level_ - step, level_ + step);

  if (!view) return;
  Vignette& v = *view;
  v.amount = strength == VignetteStrength::Off ? 0.0f : smoothstep01(level_);
  v.clearRadius = strength == VignetteStrength::High ? highClearRadius : lowClearRadius;
  v.stillHorizon = stillHorizon;
  v.stillTurn = angleAxis(stillHeading_ - now, kUp);
}

void ComfortVignette::onDisable() {
  // The next enabling starts from an open view, and onFrame then takes a new still heading.
  level_ = 0.0f;
  if (view) view->amount = 0.0f;
}

}  // namespace fernway
