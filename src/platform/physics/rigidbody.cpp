/*
 * Drives a scene object's motion with a Bullet rigid body, keeping transform and body in agreement
 * around each physics step. Rebuilding turns the attached colliders into one shape, and adding to
 * the world sets mass, flags and gravity. Before a step, changed fields, moved transforms and
 * pending moves go into Bullet; after it, the resulting pose is written back. The synced pose
 * tells outside moves from the body's own, and the applied values show which fields changed since
 * Bullet last received them.
 */
#include "platform/physics/rigidbody.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/bullet_convert.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {

namespace {

// Bullet treats a mass of zero as static, so this floor keeps a dynamic body dynamic when its mass
// field is zero or negative.
constexpr float kMinMass = 1e-7f;

// Bullet damps by (1 - d)^dt per step; this d makes that 1 / (1 + drag * dt), the usual law.
float bulletDamping(float drag, float dt) {
  // Written as negated comparisons so that NaN also ends here, along with zero and negative
  // values.
  if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
  // With drag 1 and dt 0.02 the base is 1 / 1.02 and the exponent 50, giving d of about 0.628;
  // Bullet's (1 - d)^0.02 then scales the velocity by 1 / 1.02 per step.
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

using bt::finite;

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (world_) world_->forget(*this);
}

void Rigidbody::describe(Describer<Rigidbody>& d) {
  d.summary("Makes its object move under gravity, forces and collisions");
  // These are plain fields with no setters, so an edit reaches Bullet only when applyFields or
  // addToWorld next reads it.
  d.field("mass", &Rigidbody::mass)
      .doc("kilograms: how hard it is to push (forces and impulses move a light body more)")
      .field("drag", &Rigidbody::drag)
      .doc("slowing of its motion through the air, per second (0: none)")
      .field("angularDrag", &Rigidbody::angularDrag)
      .doc("slowing of its spin, per second (0: none)")
      .field("useGravity", &Rigidbody::useGravity)
      .doc("whether gravity (9.81 m/s² down) pulls it")
      .field("isKinematic", &Rigidbody::isKinematic)
      .doc("moved only by its transform (a held object, a platform), not by forces; it still pushes others")
      .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
      .doc("radians per second its spin is held to");
}

void Rigidbody::onEnable() { engine().system<PhysicsWorld>().addBody(*this); }

void Rigidbody::onDisable() {
  if (world_) world_->removeBody(*this);
}

// ---- State ----

Vec3 Rigidbody::velocity() const { return body_ ? bt::toVec3(body_->getLinearVelocity()) : Vec3(0.0f); }

void Rigidbody::setVelocity(const Vec3& v) {
  applyPendingKind();
  if (!body_ || !finite(v)) return;
  body_->setLinearVelocity(bt::toBt(v));
  // Setting a zero velocity must not wake a sleeping body.
  if (v != Vec3(0.0f)) body_->activate();
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? bt::toVec3(body_->getAngularVelocity()) : Vec3(0.0f); }

void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (!body_ || !finite(w)) return;
  body_->setAngularVelocity(bt::toBt(w));
  if (w != Vec3(0.0f)) body_->activate();
}

void Rigidbody::applyPendingKind() {
  // A body just made dynamic takes forces at once, as its field now says, not from the next step.
  if (inWorld_ && isKinematic != appliedKinematic_) applyFields(world_->fixedDeltaTime());
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
  applyPendingKind();
  if (!body_ || !inWorld_ || isKinematic || !finite(force)) return;
  btRigidBody& b = *body_;
  // Force and Acceleration accumulate until Bullet integrates them in the step, while Impulse and
  // VelocityChange alter the velocity at once.
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(bt::toBt(force)); break;
    // Dividing by the inverse mass multiplies by the mass: 3 m/s² on a 2 kg body becomes 3 / 0.5 =
    // 6 N. The kinematic check above matters here, since a kinematic body's inverse mass is zero.
    case ForceMode::Acceleration: b.applyCentralForce(bt::toBt(force) / b.getInvMass()); break;
    case ForceMode::Impulse: b.applyCentralImpulse(bt::toBt(force)); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + bt::toBt(force)); break;
  }
  b.activate();
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
  if (!body_ || !inWorld_ || isKinematic || !finite(torque)) return;
  btRigidBody& b = *body_;
  const btVector3 t = bt::toBt(torque);
  // Inertia in world axes turns an angular acceleration into a torque.
  const btMatrix3x3 inertia = b.getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Acceleration: b.applyTorque(inertia * t); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t); break;
  }
  b.activate();
}

// Only stored here; beforeStep consumes it, so the last of several calls before a step wins.
void Rigidbody::movePosition(const Vec3& position) {
  if (finite(position)) pendingPosition_ = position;
}

void Rigidbody::moveRotation(const Quat& rotation) {
  if (std::isfinite(rotation.w) && finite(Vec3(rotation.x, rotation.y, rotation.z))) {
    pendingRotation_ = glm::normalize(rotation);
  }
}

bool Rigidbody::isSleeping() const { return body_ && inWorld_ && !body_->isActive(); }

void Rigidbody::sleep() {
  if (!body_ || isKinematic) return;
  // Without clearing both velocities the body would resume its old motion on waking.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  if (body_) body_->activate(true);
}

// ---- Building ----

void Rigidbody::rebuild() {
  needsRebuild_ = false;
  // The body must leave the world before its shape changes, because Bullet's broadphase and cached
  // contacts still rely on the old shape, and the compound is destroyed below.
  if (inWorld_) removeFromWorld();
  const Transform& t = transform();
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  const Quat toLocal = glm::inverse(rotation);
  shapeScale_ = t.lossyScale();

  btCollisionShape* shape = nullptr;
  compound_.reset();
  // A shape can serve the body directly only if its frame is the body's own: same object, no
  // centre offset. Otherwise a compound carries the child's offset.
  const bool single =
      colliders_.size() == 1 && &colliders_[0]->object() == &object() && colliders_[0]->shapeCenter() == Vec3(0.0f);
  if (colliders_.empty()) {
    if (!empty_) empty_ = std::make_unique<btEmptyShape>();
    shape = empty_.get();
  } else if (single) {
    Collider& c = *colliders_[0];
    // A mirrored scale such as (-2, 1, 1) must still give positive extents, here (2, 1, 1). The
    // compound branch does the same for shapes but keeps the sign when placing centres.
    shape = &c.buildShape(glm::abs(shapeScale_));
    shape->setUserPointer(&c);
    c.shape_ = shape;
  } else {
    compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(colliders_.size()));
    for (Collider* c : colliders_) {
      const Transform& ct = c->transform();
      const Vec3 scale = ct.lossyScale();
      btCollisionShape& childShape = c->buildShape(glm::abs(scale));
      childShape.setUserPointer(c);
      c->shape_ = &childShape;
      // The centre is found in world space and then taken into the body's unscaled frame.
      // Unrotated, a child at (5, 0, 0) with scale 2 and centre (0, 1, 0) lies at (5, 2, 0), which
      // is (1, 2, 0) for a body at (4, 0, 0).
      const Vec3 centre = ct.position() + ct.rotation() * (c->shapeCenter() * scale);
      compound_->addChildShape(bt::toBt(toLocal * (centre - position), toLocal * ct.rotation()), &childShape);
    }
    shape = compound_.get();
  }

  // The Bullet body is made once and later rebuilds only swap its shape, so its velocity survives.
  // The zero mass here is provisional; addToWorld sets the real one.
  if (!body_) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    if (world_) {
      const std::shared_ptr<BodyPool>& pool = world_->bodyPool();
      body_ = PooledBody(new (pool->take()) btRigidBody(info), PooledBodyDelete{pool});
    } else {
      body_ = PooledBody(new btRigidBody(info), PooledBodyDelete{});
    }
    body_->setUserPointer(this);
  }
  body_->setCollisionShape(shape);
  const btTransform pose = bt::toBt(position, rotation);
  body_->setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between these two poses, so both are
  // set to keep a rebuild from looking like motion.
  body_->setInterpolationWorldTransform(pose);
  syncedPosition_ = position;
  syncedRotation_ = rotation;
  if (world_) addToWorld();
}

void Rigidbody::addToWorld() {
  if (inWorld_ || !world_ || !body_) return;
  btRigidBody& b = *body_;
  const bool kinematic = isKinematic;
  const float m = kinematic ? 0.0f : std::max(mass, kMinMass);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (b.getCollisionShape() == empty_.get()) {
      inertia.setValue(m * 0.1f, m * 0.1f, m * 0.1f);  // a shapeless body still turns
    } else {
      b.getCollisionShape()->calculateLocalInertia(m, inertia);
    }
  }
  b.setMassProps(m, inertia);
  // setMassProps changes only the local inertia; the world tensor that addTorque reads has to be
  // refreshed separately.
  b.updateInertiaTensor();
  // This must follow setMassProps, which marks a zero-mass body static. Left in place, that flag
  // would make addRigidBody treat a kinematic body as static and put it to sleep.
  int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.setCollisionFlags(flags);
  // Forced because a plain setActivationState cannot leave DISABLE_DEACTIVATION, which would keep
  // a body turned from kinematic to dynamic from ever sleeping.
  b.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.setDeactivationTime(0.0f);
  b.setFlags(useGravity ? b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  world_->bulletWorld().addRigidBody(&b, bt::kBody, kinematic ? bt::kKinematicMask : bt::kBodyMask);
  // addRigidBody gives every body the world's gravity, whatever was set before.
  b.setGravity(useGravity ? bt::toBt(world_->gravity()) : btVector3(0, 0, 0));
  inWorld_ = true;
  // Recorded before applyFields runs below, which would otherwise see a changed kind or mass and
  // take the body out again.
  appliedMass_ = mass;
  appliedKinematic_ = kinematic;
  appliedGravity_ = useGravity;
  appliedStep_ = -1.0f;  // damping is set at the next step
  applyFields(world_->fixedDeltaTime());
}

void Rigidbody::removeFromWorld() {
  if (!inWorld_) return;
  // Joints go first, since their Bullet constraints refer to this body.
  world_->dropJointsOf(*this);
  world_->bulletWorld().removeRigidBody(body_.get());
  inWorld_ = false;
}

void Rigidbody::applyFields(float dt) {
  if (!inWorld_) return;
  // A kind or mass change needs a full re-add, as addToWorld chooses the collision mask, flags and
  // inertia. A kinematic body ignores mass edits; turning dynamic picks up the current value.
  // addToWorld calls back here for the damping, hence the return.
  if (isKinematic != appliedKinematic_ || (!isKinematic && mass != appliedMass_)) {
    removeFromWorld();
    addToWorld();
    return;
  }
  btRigidBody& b = *body_;
  if (useGravity != appliedGravity_) {
    b.setFlags(useGravity ? b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(useGravity ? bt::toBt(world_->gravity()) : btVector3(0, 0, 0));
    // A sleeping body would otherwise hang in place after gravity is switched on.
    b.activate();
    appliedGravity_ = useGravity;
  }
  // The step length counts as a change too, because the converted damping depends on it.
  if (drag != appliedDrag_ || angularDrag != appliedAngularDrag_ || dt != appliedStep_) {
    b.setDamping(bulletDamping(drag, dt), bulletDamping(angularDrag, dt));
    appliedDrag_ = drag;
    appliedAngularDrag_ = angularDrag;
    appliedStep_ = dt;
  }
}

// ---- Stepping ----

void Rigidbody::clampAngularVelocity() {
  const btVector3 w = body_->getAngularVelocity();
  const float limit = std::max(maxAngularVelocity, 0.0f);
  // Scaling keeps the spin axis: with a limit of 7, (0, 14, 0) is halved to (0, 7, 0). A spin of
  // zero never passes the test, so there is no division by zero.
  if (w.length2() > limit * limit) body_->setAngularVelocity(w * (limit / w.length()));
}

void Rigidbody::beforeStep(float dt) {
  if (needsRebuild_) rebuild();
  if (!inWorld_) return;
  applyFields(dt);
  btRigidBody& b = *body_;
  const Transform& t = transform();
  // The rebuild keeps the same Bullet body, so the reference above stays valid, and it syncs the
  // pose, so the comparison below finds no teleport.
  if (t.lossyScale() != shapeScale_ && bt::finite(t.lossyScale())) rebuild();

  Vec3 position = t.position();
  Quat rotation = t.rotation();
  bool teleported = position != syncedPosition_ || rotation != syncedRotation_;
  // NaN differs even from itself, so a NaN pose arrives here every step. The last synced pose
  // stands in for it, and the warning is not repeated until a finite move has been seen.
  if (teleported && !bt::finite(position, rotation, Vec3(0.0f))) {
    if (!badPose_) PhysicsWorld::warnBadPose(*this);
    badPose_ = true;
    position = syncedPosition_;
    rotation = syncedRotation_;
    teleported = false;
  } else if (teleported) {
    badPose_ = false;
  }
  commandedMove_ = pendingPosition_ || pendingRotation_;
  // A pending move overrides only its own part: movePosition alone still leaves the rotation to
  // come from the transform.
  if (pendingPosition_) position = *pendingPosition_;
  if (pendingRotation_) rotation = *pendingRotation_;
  pendingPosition_.reset();
  pendingRotation_.reset();
  if (teleported || commandedMove_) {
    const btTransform pose = bt::toBt(position, rotation);
    b.setWorldTransform(pose);
    // A commanded kinematic move keeps the old interpolation pose, so Bullet gives the body the
    // velocity of the move and it pushes what is in its way; a moved transform is a teleport.
    if (!(isKinematic && commandedMove_)) b.setInterpolationWorldTransform(pose);
    if (!isKinematic) b.activate();
    syncedPosition_ = position;
    syncedRotation_ = rotation;
  }
  if (!isKinematic) clampAngularVelocity();
  // Remembered so that afterStep still writes the final pose of a body that falls asleep during
  // the step.
  activeBefore_ = b.isActive();
  velocityBefore_ = bt::toVec3(b.getLinearVelocity());
}

void Rigidbody::prefetch() const {
  const Transform& t = transform();
  // Prefetches are only hints to the cache and change no result.
  __builtin_prefetch(&t);
  __builtin_prefetch(reinterpret_cast<const char*>(&t) + 64);
  if (const btRigidBody* b = body_.get()) {
    __builtin_prefetch(&b->getWorldTransform());
    __builtin_prefetch(&b->getLinearVelocity());
  }
}

void Rigidbody::afterStep() {
  if (!inWorld_) return;
  btRigidBody& b = *body_;
  // A kinematic body's transform is already the source of its pose unless a move was commanded. A
  // dynamic body is skipped only if asleep both before and after the step.
  if (isKinematic ? !commandedMove_ : !(activeBefore_ || b.isActive())) return;
  commandedMove_ = false;
  if (!isKinematic) clampAngularVelocity();
  Transform& t = transform();
  const btTransform& pose = b.getWorldTransform();
  t.setPositionAndRotation(bt::toVec3(pose.getOrigin()), bt::toQuat(pose.getRotation()));
  // Read back from the transform instead of copied from Bullet, so rounding in the transform's own
  // storage is not mistaken for an outside move next step.
  syncedPosition_ = t.position();
  syncedRotation_ = t.rotation();
}

}  // namespace fernway
