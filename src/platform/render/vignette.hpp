#pragma once

#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// A comfort vignette on the camera's object: the edge of the view closes in by `amount` (0: open,
// 1: down to `clearRadius`). The edge shows, instead of the moving world, a still horizon (the
// sky and a ring at eye height seen through `stillTurn`) fading to `edgeColor` at the rim; or,
// without it, `edgeColor` alone. Whoever watches the player's motion sets the run-time values.
class Vignette : public Component {
  FERNWAY_COMPONENT(Vignette)

 public:
  Color edgeColor = Color::black();
  Color ringColor{0.95f, 0.92f, 0.82f, 1.0f};

  // Run time, set by code each frame.
  float amount = 0.0f;
  // At amount 1, the clear middle's radius in halves of the view: 1 reaches the middle of each edge.
  float clearRadius = 0.7f;
  bool stillHorizon = true;
  // Turns a direction of the world as it is into the world as it stood when the motion began.
  Quat stillTurn{1.0f, 0.0f, 0.0f, 0.0f};

  static void describe(Describer<Vignette>& d);

  bool shown() const { return amount > 0.0f; }
};

}  // namespace fernway
