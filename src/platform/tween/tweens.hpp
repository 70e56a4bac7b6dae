#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/tween/easing.hpp"

namespace fernway {

// The world axis a look-at may turn about; None turns freely.
enum class AxisConstraint { None, X, Y, Z };
FERNWAY_ENUM(AxisConstraint, None, X, Y, Z)

struct TweenOptions {
  float delay = 0.0f;  // seconds of game time before the tween starts
  Ease ease = kDefaultEase;
};

// 0 is no tween: what a refused request returns.
using TweenId = std::uint64_t;

// Position, rotation, look-at and colour tweens over game time, advanced once per frame after
// the frame updates, sequences and scheduled calls.
//
// A tween is stamped with the game time of the frame it was made in and measured to the end of
// each frame it is advanced in, so one of 1 s made in a frame's updates lands 1 s of frames
// later. It takes its start value once its delay has passed; one of zero duration lands at the
// first update at or after that (the same frame's, when made during the frame updates). Tweens of one target run side
// by side, the one made later applied later. A tween dies with its target (the transform's
// object, or the material) and can be killed. Positions and rotations are world ones.
class Tweens : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Tweens;

  explicit Tweens(Engine& engine);

  TweenId move(Transform& target, const Vec3& to, float duration, TweenOptions options = {});
  // To Euler angles (degrees, applied Z, X, Y). With `shortestWay` each angle turns by at most
  // 180°; otherwise by the plain difference from the angles it starts at, which lie in [0, 360).
  TweenId rotate(Transform& target, const Vec3& eulerTo, float duration, bool shortestWay = false,
                 TweenOptions options = {});
  // Turns the forward axis towards a world point, the up axis kept near `up`; with an axis
  // constraint only the Euler angle about that axis changes. The direction is taken again at
  // every step, so a target that moves keeps facing the point.
  TweenId lookAt(Transform& target, const Vec3& point, float duration, AxisConstraint axis = AxisConstraint::None,
                 const Vec3& up = kUp, TweenOptions options = {});
  // A colour property of a material ("_Color", "_TintColor", ...).
  TweenId color(const std::shared_ptr<Material>& material, std::string_view property, const Color& to, float duration,
                TweenOptions options = {});

  bool kill(TweenId id);
  // Kills every tween of the target; returns how many there were.
  int kill(const Transform& target);
  int kill(const Material& material);
  void killAll();

  bool isActive(TweenId id) const;
  std::size_t activeCount() const;
  std::size_t countFor(const Transform& target) const;

  void update(Engine& engine) override;

 private:
  enum class Kind : std::uint8_t { Move, Rotate, LookAt, Color };
  struct Tween {
    TweenId id = 0;
    Kind kind = Kind::Move;
    Ref<Transform> transform;
    std::weak_ptr<Material> material;
    std::string property;
    double startAt = 0.0;
    double duration = 0.0;
    Ease ease = kDefaultEase;
    AxisConstraint axis = AxisConstraint::None;
    bool shortestWay = false;
    bool started = false;
    bool dead = false;
    Vec3 from{0.0f};  // Move: start position; Rotate, LookAt: start Euler angles
    Vec3 to{0.0f};    // Move: end position; Rotate: end Euler angles; LookAt: the point
    Vec3 up{kUp};
    Quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Color fromColor;
    Color toColor;
  };

  Tween make(Kind kind, float duration, const TweenOptions& options);
  TweenId add(Tween tween);
  // Logs why a request was refused and returns no tween.
  TweenId refuse(std::string_view what, std::string_view why);
  static bool targetAlive(const Tween& tween);
  void begin(Tween& tween) const;
  void apply(Tween& tween, float progress) const;

  Engine* engine_;
  std::vector<Tween> tweens_;
  TweenId lastId_ = 0;
};

}  // namespace fernway
