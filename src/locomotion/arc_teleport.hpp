#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locomotion/line_arc.hpp"
#include "locomotion/movement_core.hpp"
#include "platform/core/layers.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/tween/tweens.hpp"

namespace fernway {

// How a landing spot is judged.
enum class TeleportType { NavMesh = 0, TaggedPoint = 1, AnyCollider = 2, Tag = 3 };
FERNWAY_ENUM(TeleportType, NavMesh, TaggedPoint, AnyCollider, Tag)

// Teleporting by aim: while the button is held a hand casts a ballistic arc (or a straight ray),
// a marker shows where it lands when the spot is allowed, and on release the rig is placed on the
// marker behind a flash of the fader. Works through the VRMovementOculus on its own object.
class VROculusTeleport : public Component {
  FERNWAY_COMPONENT(VROculusTeleport)

 public:
  Button TeleportButton = Button::One;
  bool canTeleport = true;
  TeleportType TeleportMode = TeleportType::AnyCollider;
  bool useArcTeleporter = true;
  LayerMask myLayers = LayerMask::none();
  bool fadeTeleport = true;
  float TeleMinDstance = 4.0f;
  float TeleMaxDistance = 500.0f;
  std::string theTag;
  float teleportTime = 0.0f;
  float forwardForce = 10.0f;
  float gravityRatio = 1.0f;
  float lineResolution = 25.0f;
  Ref<LineArcSystem> teleportLine;
  Color canTeleportColor{0.0f, 1.0f, 0.0f, 1.0f};
  Color canNotTeleportColor{1.0f, 0.0f, 0.0f, 1.0f};
  Ref<Transform> teleportPoint;

  // An arc has at most this many segments.
  static constexpr std::size_t kMaxArcSegments = 1000;

  static void describe(Describer<VROculusTeleport>& d);

  void TeleportInput();
  void GetTeleportPoint();
  void CastArc(const Ref<Transform>& start);
  bool NavMeshTeleport(const RaycastHit& hit);
  bool TagTeleport(const RaycastHit& hit) const;
  bool ColliderTeleport(const RaycastHit& hit) const;
  bool RandomPoint(const Vec3& center, float range, Vec3& result);
  void Teleport();
  void BumpMe();

  bool aiming() const { return inTeleport; }
  // The points of the last arc cast, the hit point last when it hit.
  const std::vector<Vec3>& arcPoints() const { return arcPoints_; }

  // A reference the teleport cannot work without that is not set: its field and the log line
  // said when the teleport turns itself off for it.
  struct Unassigned {
    std::string_view field;
    std::string_view line;
  };
  std::optional<Unassigned> unassignedReference() const;

  void onStart() override;
  void onFrame() override;

 private:
  bool judge(const RaycastHit& hit);
  void hideAim();

  Ref<VRMovementOculus> refSystem;
  float teleportGive = 0.2f;
  bool inTeleport = false;
  Ref<Transform> storedTransformTeleport;
  TweenId markerTurn_ = 0;
  std::vector<Vec3> arcPoints_;
};

}  // namespace fernway
