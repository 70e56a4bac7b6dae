/*
 * Walks a capsule through the Bullet world by sweeping its shape, and keeps a kinematic collision
 * object in step with it. A move first syncs that object with the transform and pushes the capsule
 * out of static colliders. It then slides up, across and down, writes the distance covered to the
 * transform and syncs again. The sweeps, the edge ray and the recovery share one test of what
 * blocks the capsule. The slides also share the step height limit, which each attempt sets before
 * going across.
 */
#include "platform/physics/character_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/bullet_convert.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {

namespace {

// Motions shorter than this are dropped before anything divides by their length.
constexpr float kMinMove = 1e-5f;
// A hit whose normal is this close to perpendicular to the motion is a graze, not a block.
constexpr float kGrazing = 1e-3f;
// Each surface met uses up one pass; motion still left after the last pass is discarded.
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

using bt::finite;

// What stands in the controller's way: static colliders, bodies and other controllers, never
// triggers, never itself, never a pair told to ignore each other.
bool blocks(const btCollisionObject& self, const btBroadphaseProxy& proxy) {
  if ((proxy.m_collisionFilterGroup & (bt::kStatic | bt::kBody | bt::kCharacter)) == 0) return false;
  const auto* other = static_cast<const btCollisionObject*>(proxy.m_clientObject);
  // An ignored pair may be noted on one of the two objects only, so both are asked.
  return other != &self && self.checkCollideWith(other) && other->checkCollideWith(&self);
}

}  // namespace

// The nearest blocking hit of a capsule sweep; touches that do not oppose the motion are passed.
struct CharacterController::Sweep : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject& self;
  btVector3 direction;

  // The ends must differ, or there is no direction to normalise; slide() drops tiny motions before
  // it makes a sweep.
  Sweep(const btCollisionObject& controller, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(controller), direction((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(self, *proxy); }

  // Returning the closest fraction unchanged passes a hit over without shortening the search, so
  // surfaces behind it are still found. Moving along (1, 0, 0) over a floor with normal (0, 1, 0)
  // gives a dot product of 0, which is above -0.001, so the floor does not stop the walk.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(direction) > -kGrazing) return m_closestHitFraction;
    // From here on the normal is in world space, which is why the base class is told true.
    r.m_hitNormalLocal = normal;
    return ClosestConvexResultCallback::addSingleResult(r, true);
  }
};

CharacterController::CharacterController() { character_ = true; }

// The destructor's body runs before the members are destroyed, so the capsule and its collision
// object still exist during this call.
CharacterController::~CharacterController() { leaveWorld(); }

// Only height and radius are given a range here. The code that uses skinWidth, stepOffset and
// slopeLimit clamps them itself, and a center that is not finite is caught in sync().
void CharacterController::describe(Describer<CharacterController>& d) {
  d.summary("A capsule that walks: slides along walls, climbs steps, stays on the ground");
  d.field("height", &CharacterController::height)
      .above(0, kWorldLimit)
      .doc("metres from the capsule's bottom to its top, the round ends included")
      .field("radius", &CharacterController::radius)
      .above(0, kWorldLimit)
      .doc("metres: the capsule's radius")
      .field("center", &CharacterController::center)
      .doc("metres: the capsule's middle, from the object's origin in its own axes")
      .field("skinWidth", &CharacterController::skinWidth)
      .doc("metres: coming this close to a surface counts as touching it")
      .field("stepOffset", &CharacterController::stepOffset)
      .doc("metres: the highest step it climbs while walking")
      .field("slopeLimit", &CharacterController::slopeLimit)
      .doc("degrees: the steepest ground it stands and walks on; steeper is a wall");
}

void CharacterController::onEnable() { engine().system<PhysicsWorld>().addController(*this); }

void CharacterController::onDisable() {
  if (world_) world_->removeController(*this);
}

// Expects a scale without negative parts. Bullet's capsule takes the length between the centres of
// the round ends: height 2 and radius 0.5 at scale 1 give a half segment of 0.5 and a length of 1.
// A height below two radii leaves a sphere.
btCollisionShape& CharacterController::buildShape(const Vec3& scale) {
  const float r = std::max(std::abs(radius) * std::max(scale.x, scale.z), 1e-3f);
  const float halfSegment = std::max(std::abs(height) * scale.y * 0.5f - r, 0.0f);
  // Replacing the capsule destroys the old one, so the caller must hand the new shape to the
  // collision object; sync() notices the change by the pointer.
  if (!capsule_ || r != builtRadius_ || halfSegment != builtHalfSegment_) {
    capsule_ = std::make_unique<btCapsuleShape>(r, 2.0f * halfSegment);
    builtRadius_ = r;
    builtHalfSegment_ = halfSegment;
  }
  return *capsule_;
}

// Takes a point relative to the capsule's centre, in scaled metres, and measures from the nearest
// point of its axis. With half segment and radius both 0.5, a point 0.9 up is 0.4 from the axis
// and inside. A point exactly on the surface counts as outside.
bool CharacterController::containsLocal(const Vec3& p) const {
  const Vec3 nearest(0.0f, std::clamp(p.y, -builtHalfSegment_, builtHalfSegment_), 0.0f);
  const Vec3 d = p - nearest;
  return glm::dot(d, d) < builtRadius_ * builtRadius_;
}

// The object's rotation moves the centre only; the capsule itself is placed without rotation and
// stays upright.
Vec3 CharacterController::capsuleCentre() const {
  const Transform& t = transform();
  return t.position() + t.rotation() * (center * t.lossyScale());
}

void CharacterController::sync() {
  if (!world_) return;
  const Vec3 scale = transform().lossyScale();
  const Vec3 centre = capsuleCentre();
  if (!finite(centre) || !finite(scale)) {
    // Warns once for each run of bad poses. The collision object keeps its last good place until
    // the pose is finite again.
    if (!badPose_) PhysicsWorld::warnBadPose(*this);
    badPose_ = true;
    return;
  }
  badPose_ = false;
  btDiscreteDynamicsWorld& world = world_->bulletWorld();
  const btCapsuleShape* before = capsule_.get();
  btCollisionShape& shape = buildShape(glm::abs(scale));
  // Cast to Collider first, because a void pointer must be read back as the type it was stored
  // from.
  shape.setUserPointer(static_cast<Collider*>(this));
  shape_ = &shape;
  // On the first sync, or when the capsule was rebuilt, the object enters the world anew with the
  // current shape. Otherwise it is only moved.
  if (!object_ || capsule_.get() != before) {
    if (object_) world.removeCollisionObject(object_.get());
    if (!object_) {
      object_ = std::make_unique<btCollisionObject>();
      object_->setUserPointer(static_cast<Collider*>(this));
      // Bodies meet it as an immovable, moving obstacle.
      object_->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    object_->setCollisionShape(&shape);
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt::toBt(centre)));
    object_->forceActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(object_.get(), bt::kCharacter, bt::kCharacterMask);
  } else if (centre != syncedPosition_) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt::toBt(centre)));
    // Renews the bounds at once, so queries made before the next physics step find the controller
    // in its new place.
    world.updateSingleAabb(object_.get());
  }
  syncedPosition_ = centre;
}

void CharacterController::recoverFromPenetration(Vec3& centre) {
  // Pushed out of static colliders that moved into it (or it was put into), deepest first.
  // Kinematic bodies do not push it: a held object near the player must not shove the rig.
  struct Deepest : btCollisionWorld::ContactResultCallback {
    const btCollisionObject& self;
    btScalar depth = 0;
    btVector3 push{0, 0, 0};
    explicit Deepest(const btCollisionObject& controller) : self(controller) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!blocks(self, *proxy)) return false;
      const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return (proxy->m_collisionFilterGroup & bt::kStatic) != 0 && other->isStaticObject();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      const btScalar d = cp.getDistance();
      // Overlap has a negative distance and depth starts at 0, so mere touches are ignored and
      // only a deeper contact replaces the one held.
      if (d >= depth) return 0;
      depth = d;
      // Bullet's normal points from B towards A, so it is reversed when the controller is B. A
      // distance of -0.05 gives a push of 0.05 m out of the other collider.
      push = (a->getCollisionObject() == &self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * -d;
      return 0;
    }
  };
  btDiscreteDynamicsWorld& world = world_->bulletWorld();
  // Only the deepest contact is resolved in each pass; the capsule is then tested again where it
  // landed, as one push can end or cause other overlaps.
  for (int i = 0; i < kRecoverIterations; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt::toBt(centre)));
    Deepest deepest(*object_);
    world.contactTest(object_.get(), deepest);
    if (deepest.depth >= 0) break;
    centre += bt::toVec3(deepest.push);
  }
}

bool CharacterController::onWalkableEdge(const Vec3& point, const Vec3& centre, float walkable) const {
  // The rounded bottom meets an edge at a steep angle. It is ground when just beyond the contact
  // (away from the capsule's axis) there is walkable ground at the contact's height.
  Vec3 away(point.x - centre.x, 0.0f, point.z - centre.z);
  const float length = glm::length(away);
  // A contact straight below the axis has no outward direction to probe.
  if (length < 1e-5f) return false;
  away /= length;
  constexpr float kReach = 0.02f;
  constexpr float kAbove = 0.05f;
  // For a contact at height 1.0 the ray starts 2 cm further out and runs from 1.05 down to 0.95.
  const btVector3 from = bt::toBt(point + away * kReach + Vec3(0.0f, kAbove, 0.0f));
  const btVector3 to = from - btVector3(0, 2 * kAbove, 0);
  struct Down : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject& self;
    Down(const btCollisionObject& controller, const btVector3& a, const btVector3& b)
        : ClosestRayResultCallback(a, b), self(controller) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(self, *proxy); }
  } down(*object_, from, to);
  world_->bulletWorld().rayTest(from, to, down);
  // This normal belongs to the face beyond the edge, so the flat top of a step passes where the
  // contact's own slanted normal would not.
  return down.hasHit() && down.m_hitNormalWorld.normalized().y() >= walkable &&
         std::abs(down.m_hitPointWorld.y() - point.y) < kAbove;
}

// Moves centre as far along motion as the world allows and reports what it touched. Each pass
// sweeps, advances to the hit, and takes the blocked part out of the remaining motion. The
// vertical flag selects the rules for rising and falling; without it, surfaces too steep or too
// high to be ground act as upright walls.
CollisionFlags CharacterController::slide(Vec3& centre, Vec3 motion, int iterations, bool vertical) {
  btDiscreteDynamicsWorld& world = world_->bulletWorld();
  const float skin = std::max(skinWidth, 0.0f);
  // Compared with the height of a unit normal: a 45 degree limit gives about 0.7071, less a small
  // slack so that ground exactly at the limit still counts.
  const float walkable = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f))) - 1e-4f;
  CollisionFlags flags = CollisionFlags::None;
  for (int i = 0; i < iterations; ++i) {
    const float length = glm::length(motion);
    if (length < kMinMove) break;
    const Vec3 dir = motion / length;
    // Sweep skin further than the move: ending within skin of a surface is touching it.
    const btVector3 from = bt::toBt(centre);
    const btVector3 to = bt::toBt(centre + dir * (length + skin));
    Sweep sweep(*object_, from, to);
    world.convexSweepTest(capsule_.get(), btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), to), sweep);
    if (!sweep.hasHit()) {
      centre += motion;
      break;
    }
    // Stops a skin's width short of the hit, measured along the motion. With length 1, skin 0.08
    // and a hit at fraction 0.5, that is 0.54 - 0.08 = 0.46. The lower clamp keeps a capsule
    // already within the skin from being moved backwards.
    const float advance = std::clamp(sweep.m_closestHitFraction * (length + skin) - skin, 0.0f, length);
    centre += dir * advance;
    motion -= dir * advance;
    const Vec3 normal = glm::normalize(bt::toVec3(sweep.m_hitNormalWorld));
    const Vec3 point = bt::toVec3(sweep.m_hitPointWorld);
    const bool ground = point.y <= stepTop_ &&
                        (normal.y >= walkable || (vertical && dir.y < 0.0f && onWalkableEdge(point, centre, walkable)));
    Vec3 plane = normal;
    if (vertical) {
      // Landing ends the motion, so falling does not creep down a walkable slope. On steeper
      // ground the loop goes on and the capsule slides down.
      if (dir.y < 0.0f && ground) return flags | CollisionFlags::Below;
      if (dir.y > 0.0f && normal.y < -walkable) return flags | CollisionFlags::Above;
      flags |= CollisionFlags::Sides;
    } else if (!ground) {
      flags |= normal.y < -walkable ? CollisionFlags::Above : CollisionFlags::Sides;
      // A wall met while walking is a vertical plane: steep ground cannot be climbed.
      plane.y = 0.0f;
      // A nearly level surface, such as a ceiling, has no horizontal direction to slide along, so
      // the walk ends here.
      if (glm::dot(plane, plane) < 1e-8f) break;
      plane = glm::normalize(plane);
    }
    // Takes out the part of the motion that goes into the plane: (1, 0, 1) against a wall with
    // normal (-1, 0, 0) becomes (0, 0, 1). Walkable ground keeps its real normal, so the same step
    // turns a level walk uphill.
    motion -= plane * glm::dot(motion, plane);
  }
  return flags;
}

// Moves by up to motion, in metres, and returns what was touched. A motion that is not finite
// changes nothing and returns the flags of the last move.
CollisionFlags CharacterController::move(const Vec3& motion) {
  if (!world_ || !object_) return CollisionFlags::None;
  if (!finite(motion)) {
    engine().log().warning(
        fmt::format("CharacterController.move on '{}' was given a non-finite motion", object().path()));
    return flags_;
  }
  // The transform may have changed since the last sync, and the sweeps need the current capsule.
  sync();
  const Vec3 start = capsuleCentre();
  if (!finite(start)) return CollisionFlags::None;
  Vec3 centre = start;
  recoverFromPenetration(centre);
  const Vec3 recovered = centre;

  const Vec3 horizontal(motion.x, 0.0f, motion.z);
  const bool walking = glm::dot(horizontal, horizontal) > kMinMove * kMinMove;
  const float rise = std::max(motion.y, 0.0f);
  const float fall = std::max(-motion.y, 0.0f);

  // Up (the motion's rise plus a step), across, then down again by the step and the fall.
  const auto attempt = [&](float step) {
    CollisionFlags flags = CollisionFlags::None;
    const float upStart = centre.y;
    if (rise + step > 0.0f) {
      // The lift for a step is not part of the asked motion, so a ceiling is reported only when
      // the motion itself rises.
      const CollisionFlags up = slide(centre, Vec3(0.0f, rise + step, 0.0f), 1, true);
      if (rise > 0.0f) flags |= up & CollisionFlags::Above;
    }
    // Splits the height really gained into the asked rise and the step. With no rise, a step of
    // 0.3 and a ceiling after 0.2, risen is 0 and stepped is 0.2, and the way down undoes just
    // that 0.2 plus the fall.
    const float risen = std::min(centre.y - upStart, rise);
    const float stepped = std::max(centre.y - upStart - rise, 0.0f);
    // Ground touched higher than a step above the feet is a wall, however gentle its slope.
    stepTop_ = upStart + risen - builtHalfSegment_ - builtRadius_ + std::max(stepOffset, 0.0f) + 1e-3f;
    flags |= slide(centre, horizontal, kSlideIterations, false);
    if (stepped + fall > 0.0f) flags |= slide(centre, Vec3(0.0f, -(stepped + fall), 0.0f), kSlideIterations, true);
    return flags;
  };
  const float step = walking ? std::max(stepOffset, 0.0f) : 0.0f;
  CollisionFlags flags = attempt(step);
  // A step is only taken onto walkable ground; otherwise walk without one.
  if (step > 0.0f && !hasAny(flags, CollisionFlags::Below)) {
    // Starts over from the recovered place, and the flags of the failed attempt are dropped with
    // its motion.
    centre = recovered;
    flags = attempt(0.0f);
  }

  flags_ = flags;
  const float dt = engine().time().deltaTime;
  // Uses the distance really covered, the push out of colliders included. A frame without elapsed
  // time gives zero instead of a division by zero.
  velocity_ = dt > 0.0f ? (centre - start) / dt : Vec3(0.0f);
  const std::uint64_t frame = engine().time().frameCount;
  // Moves within one frame add up: 0.1 and then 0.2 along one axis make 0.3. The first move of
  // another frame shifts that total to the older slot.
  if (frame != movedFrame_) {
    movedBefore_ = moved_, movedBeforeFrame_ = movedFrame_;
    moved_ = Vec3(0.0f), movedFrame_ = frame;
  }
  moved_ += centre - start;
  Transform& t = transform();
  // Adds the difference, because the transform holds the object's origin and not the capsule's
  // centre.
  t.setPosition(t.position() + (centre - start));
  sync();
  return flags_;
}

// Knows the last two frames in which the controller moved; other frames give zero.
Vec3 CharacterController::movedInFrame(std::uint64_t frame) const {
  if (frame == movedFrame_) return moved_;
  return frame == movedBeforeFrame_ ? movedBefore_ : Vec3(0.0f);
}

}  // namespace fernway
