/*
 * Aims a teleport from the hand that pressed the button and moves the rig on release. Each frame
 * of aiming casts an arc or a straight ray, judges the hit, and shows or hides the landing marker.
 * The marker carries the result: `Teleport` goes to its position and does nothing while it is
 * inactive, so aiming must come before it and hiding the marker after it. Buttons, rig, height and
 * fade come from the `VRMovementOculus` on the same object, fetched at start.
 */
#include "locomotion/arc_teleport.hpp"

#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/nav/nav_mesh.hpp"

namespace fernway {

void VROculusTeleport::describe(Describer<VROculusTeleport>& d) {
  d.summary("Hold a button to aim a hand's arc or ray at a landing spot; release to teleport the rig there");
  d.field("TeleportButton", &VROculusTeleport::TeleportButton)
      .doc("hold to aim with the hand that pressed it, release to teleport")
      .field("canTeleport", &VROculusTeleport::canTeleport)
      .doc("master switch; off: it reads no button and checks nothing")
      .field("TeleportMode", &VROculusTeleport::TeleportMode)
      .doc(
          "which hit is a landing spot: AnyCollider any; TaggedPoint and Tag a collider tagged theTag; NavMesh the "
          "navigation mesh's \"Walkable\" area")
      .field("useArcTeleporter", &VROculusTeleport::useArcTeleporter)
      .doc("aim with a falling arc; off: with a straight ray")
      .field("myLayers", &VROculusTeleport::myLayers)
      .doc("the layers the arc and the ray can hit; none: nothing is ever hit")
      .field("fadeTeleport", &VROculusTeleport::fadeTeleport)
      .doc("teleport at once behind a flash of the screen fade; teleportTime is then not used")
      .field("TeleMinDstance", &VROculusTeleport::TeleMinDstance)
      .doc("straight ray only: metres from the rig a hit must lie beyond")
      .field("TeleMaxDistance", &VROculusTeleport::TeleMaxDistance)
      .doc("straight ray only: metres the ray reaches")
      .field("theTag", &VROculusTeleport::theTag)
      .doc("the tag a hit collider needs in the TaggedPoint and Tag modes")
      .field("teleportTime", &VROculusTeleport::teleportTime)
      .doc("seconds the rig glides to the spot when not fading; 0: at once")
      .field("forwardForce", &VROculusTeleport::forwardForce)
      .doc("m/s the arc leaves the hand at: higher reaches farther")
      .field("gravityRatio", &VROculusTeleport::gravityRatio)
      .doc("multiple of the world's gravity that bends the arc down (0: straight)")
      .field("lineResolution", &VROculusTeleport::lineResolution)
      .doc("arc steps per second of flight: higher gives a finer arc and a shorter reach (at most 1000 steps)")
      .field("teleportLine", &VROculusTeleport::teleportLine)
      .doc("the line that shows the arc or ray; required")
      .field("canTeleportColor", &VROculusTeleport::canTeleportColor)
      .doc("line colour over a landing spot")
      .field("canNotTeleportColor", &VROculusTeleport::canNotTeleportColor)
      .doc("line colour where it cannot land")
      .field("teleportPoint", &VROculusTeleport::teleportPoint)
      .doc("the landing marker, shown only over a landing spot; required")
      .method("Teleport", &VROculusTeleport::Teleport)
      .method("BumpMe", &VROculusTeleport::BumpMe);
}

void VROculusTeleport::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  // One point for the hand plus one per segment, so the arc never outgrows this while aiming.
  arcPoints_.reserve(kMaxArcSegments + 1);
  if (const auto missing = unassignedReference()) {
    engine().log().info(std::string(missing->line));
    setEnabled(false);
  }
}

// With `canTeleport` off nothing is required, and `onStart` leaves the component enabled. The line
// is checked first, so if both are missing only the line is reported.
std::optional<VROculusTeleport::Unassigned> VROculusTeleport::unassignedReference() const {
  if (!canTeleport) return std::nullopt;
  if (!teleportLine) return Unassigned{"teleportLine", "teleportBlinkLine was not assigned disabling"};
  if (!teleportPoint) return Unassigned{"teleportPoint", "teleportPoint was not assigned disabling"};
  return std::nullopt;
}

void VROculusTeleport::onFrame() {
  if (canTeleport) TeleportInput();
}

// `inTeleport` holds from press to release, and the pressing hand's transform is kept for that
// time; a new press while aiming takes over with its own hand. Aiming also runs in the release
// frame, so the landing uses that frame's hit.
void VROculusTeleport::TeleportInput() {
  const InputData down = refSystem->InputReturnDown(TeleportButton);
  const InputData up = refSystem->InputReturnUp(TeleportButton);
  if (down.pressed) {
    inTeleport = true;
    storedTransformTeleport = down.selectedController;
  }
  if (down.pressed || inTeleport) {
    GetTeleportPoint();
    Tweens& tweens = engine().system<Tweens>();
    // One turn at a time: each frame's replaces the last, all aiming at the same hand.
    tweens.kill(markerTurn_);
    markerTurn_ = tweens.lookAt(*teleportPoint, storedTransformTeleport->position(), 0.1f, AxisConstraint::Y);
  }
  if (up.pressed && inTeleport) {
    inTeleport = false;
    // Must come before the marker is switched off below, since `Teleport` returns at once when the
    // marker is inactive.
    Teleport();
    if (teleportLine) teleportLine->HideLine();
    teleportPoint->object().setActive(false);
  }
}

// Hiding the marker also calls off the landing: a release now teleports nowhere.
void VROculusTeleport::hideAim() {
  if (teleportLine) teleportLine->HideLine();
  teleportPoint->object().setActive(false);
}

void VROculusTeleport::GetTeleportPoint() {
  if (useArcTeleporter) {
    CastArc(storedTransformTeleport);
    return;
  }
  const Transform& hand = *storedTransformTeleport;
  const Vec3 origin = hand.position();
  const Vec3 direction = hand.forward();
  const std::optional<RaycastHit> hit =
      engine().system<PhysicsWorld>().raycast(origin, direction, TeleMaxDistance, myLayers);
  const Vec3 rigPosition = refSystem->yourRig->transform().position();
  // The distance is measured from the rig, not the hand, and a hit exactly at the minimum counts
  // as too near. With a minimum of 1, a hit 0.8 m from the rig hides line and marker, whereas a
  // far enough hit that fails `judge` still shows the line in the other colour.
  if (!hit || !(glm::distance(hit->point, rigPosition) > TeleMinDstance)) {
    hideAim();
    return;
  }
  if (judge(*hit)) {
    Transform& marker = *teleportPoint;
    marker.object().setActive(true);
    const float glide = TeleportMode == TeleportType::TaggedPoint ? 0.0f : 0.05f;
    // Stops `teleportGive` short of the surface along the ray: a hit at 5 m with a give of 0.1
    // puts the marker at 4.9 m.
    engine().system<Tweens>().move(marker, origin + direction * (hit->distance - teleportGive), glide);
    // Ends at the marker rather than at the hit, so the two stay joined while the marker glides.
    if (teleportLine) teleportLine->CreateLine(origin, marker.position(), canTeleportColor);
  } else {
    if (teleportLine) teleportLine->CreateLine(origin, hit->point, canNotTeleportColor);
    teleportPoint->object().setActive(false);
  }
}

// Steps the flight with per-step values: speed is divided by the resolution, gravity by its
// square. With `forwardForce` 10, `lineResolution` 20 and gravity 9.81 at ratio 1, the first step
// is 0.5 m long and each later one bends down by a further 0.0245 m. `lineResolution` must not be
// 0.
void VROculusTeleport::CastArc(const Ref<Transform>& start) {
  const PhysicsWorld& physics = engine().system<PhysicsWorld>();
  const Transform& hand = *start;
  Vec3 p = hand.position();
  Vec3 v = hand.forward() * forwardForce / lineResolution;
  const Vec3 g = physics.gravity() * gravityRatio / (lineResolution * lineResolution);
  arcPoints_.clear();
  arcPoints_.push_back(p);
  std::optional<RaycastHit> hit;
  while (true) {
    // Tests the segment before stepping along it, so the arc cannot pass through a thin collider
    // between two points. Gravity is added after the move, which leaves the first segment straight
    // along the hand.
    hit = physics.raycastSegment(p, p + v, myLayers);
    if (hit) {
      arcPoints_.push_back(hit->point);
      break;
    }
    p += v;
    v += g;
    arcPoints_.push_back(p);
    // Bounds an arc that meets nothing, such as one aimed at the sky. `hit` is then still empty,
    // so the spot counts as invalid and the marker is hidden.
    if (arcPoints_.size() > kMaxArcSegments) break;
  }

  LineRenderer& line = *teleportLine->myLine;
  line.setEnabled(true);
  line.positions.assign(arcPoints_.begin(), arcPoints_.end());

  const bool valid = hit && judge(*hit);
  Transform& marker = *teleportPoint;
  const Color& color = valid ? canTeleportColor : canNotTeleportColor;
  if (valid) {
    marker.object().setActive(true);
    marker.setPositionAndRotation(hit->point, lookRotation(hit->normal));
  } else {
    marker.object().setActive(false);
  }
  teleportLine->SetColor(color.r, color.g, color.b, color.a);
}

// `TaggedPoint` and `Tag` pass the same test; they differ only in the straight ray, where the
// marker jumps to a `TaggedPoint` without the 0.05 s glide.
bool VROculusTeleport::judge(const RaycastHit& hit) {
  switch (TeleportMode) {
    case TeleportType::NavMesh: return NavMeshTeleport(hit);
    case TeleportType::TaggedPoint:
    case TeleportType::Tag: return TagTeleport(hit);
    case TeleportType::AnyCollider: return ColliderTeleport(hit);
  }
  return false;
}

// Only the existence of a navigation point counts. Its position is dropped, and the marker stays
// with the hit.
bool VROculusTeleport::NavMeshTeleport(const RaycastHit& hit) {
  Vec3 found(0.0f);
  return RandomPoint(hit.point, 0.01f, found);
}

bool VROculusTeleport::TagTeleport(const RaycastHit& hit) const {
  return hit.collider && hit.collider->object().compareTag(theTag);
}

bool VROculusTeleport::ColliderTeleport(const RaycastHit&) const { return true; }

bool VROculusTeleport::RandomPoint(const Vec3& center, float range, Vec3& result) {
  const Vec3 point = center + engine().random().insideUnitSphere() * range;
  const NavMesh& nav = engine().system<NavMesh>();
  const int walkable = nav.areaFromName("Walkable");
  // A negative area means the name is unknown and must be ruled out before the shift, which is
  // undefined for negative counts. Area 3 gives the mask 8.
  const std::optional<Vec3> found = walkable < 0 ? std::nullopt : nav.samplePosition(point, 1.0f, 1u << walkable);
  // Failure also writes a position, the origin, so callers must go by the return value.
  result = found.value_or(Vec3(0.0f));
  return found.has_value();
}

void VROculusTeleport::Teleport() {
  Transform& marker = *teleportPoint;
  if (!marker.object().activeSelf()) return;
  // Raises the target by the rig's height: a marker at y 0.5 with a height of 1 puts the rig at y
  // 1.5.
  const Vec3 target = marker.position() + Vec3(0.0f, refSystem->GetHeight(), 0.0f);
  Transform& rig = refSystem->yourRig->transform();
  const float frame = engine().time().deltaTime;
  if (fadeTeleport) {
    // The fader is optional; without one the rig still moves at once.
    if (VRFadeScript* fader = refSystem->myFade.get()) fader->startSequence(fader->FadeIn(refSystem->fadeTime));
    rig.setPosition(target);
    schedule("BumpMe", frame, [this] { BumpMe(); });
  } else if (teleportTime != 0.0f) {
    engine().system<Tweens>().move(rig, target, teleportTime);
    // The bump waits for the glide plus one frame, so it does not disturb the tween: a 0.5 s glide
    // at 72 frames a second bumps after about 0.514 s.
    schedule("BumpMe", teleportTime + frame, [this] { BumpMe(); });
  } else {
    rig.setPosition(target);
    schedule("BumpMe", frame, [this] { BumpMe(); });
  }
}

// `Vec3(0.01f)` fills all three axes, so the rig is nudged 1 cm along each, through its own `move`
// rather than by setting the transform as the teleport does.
void VROculusTeleport::BumpMe() { refSystem->yourRig->move(Vec3(0.01f)); }

}  // namespace fernway
