/*
 * Ties the Rigidbody on this object to another body, or to a fixed place in the world, with a
 * Bullet six-degree-of-freedom constraint. Enabling only registers the joint; the constraint is
 * made by form(), which beforeStep() retries until the bodies it needs are in the world.
 * beforeStep() also dissolves it when connectedBody has changed, and copies the motion settings
 * into Bullet each time, so edits to them take effect at the next step.
 */
#include "platform/physics/configurable_joint.hpp"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/bullet_convert.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway {

ConfigurableJoint::ConfigurableJoint() = default;

ConfigurableJoint::~ConfigurableJoint() {
  if (world_) world_->forget(*this);
}

void ConfigurableJoint::describe(Describer<ConfigurableJoint>& d) {
  d.summary("Holds its body to another along one axis, within a linear limit");
  d.field("connectedBody", &ConfigurableJoint::connectedBody)
      .doc("the body it is held to; not set: held to its place in the world")
      .field("anchor", &ConfigurableJoint::anchor)
      .doc("metres: the joint's point, from the object's origin in its own axes")
      .field("xMotion", &ConfigurableJoint::xMotion)
      .doc(
          "along its object's own x axis: Locked holds it, Limited lets it move up to linearLimit either way, Free "
          "lets it go")
      .field("yMotion", &ConfigurableJoint::yMotion)
      .doc("along the y axis, as xMotion")
      .field("zMotion", &ConfigurableJoint::zMotion)
      .doc("along the z axis, as xMotion")
      .field("angularXMotion", &ConfigurableJoint::angularXMotion)
      .doc("turning about the x axis: Locked holds it, Free lets it turn")
      .field("angularYMotion", &ConfigurableJoint::angularYMotion)
      .doc("turning about the y axis, as angularXMotion")
      .field("angularZMotion", &ConfigurableJoint::angularZMotion)
      .doc("turning about the z axis, as angularXMotion")
      .field("linearLimit", &ConfigurableJoint::linearLimit)
      .doc("metres either way from the start that a Limited axis may move");
}

void ConfigurableJoint::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  // Each enabling measures the limits from the pose the bodies have when the joint next forms.
  framesFixed_ = false;
  world_->addJoint(*this);
}

void ConfigurableJoint::onDisable() {
  if (world_) world_->removeJoint(*this);
  // Cleared last, since dissolve() reaches the Bullet world through it; while it is null, form()
  // cannot make a constraint.
  world_ = nullptr;
}

// Returns whether a constraint exists afterwards. False is no error: a body may be absent or not
// yet in the world, and a body cannot be joined to itself.
bool ConfigurableJoint::form() {
  if (constraint_ || !world_) return constraint_ != nullptr;
  Rigidbody* a = getComponent<Rigidbody>();
  Rigidbody* b = connectedBody.get();
  if (!a || !a->inWorld_ || a == b || (b && !b->inWorld_)) return false;
  btRigidBody& bodyA = *a->body_;
  btRigidBody& bodyB = b ? *b->body_ : btTypedConstraint::getFixedBody();
  // The frames are kept when the joint forms again with the same partner, so its zero point does
  // not drift to wherever the bodies are by then. A different partner gets new ones.
  if (!framesFixed_ || framesConnected_ != b) {
    const Transform& t = transform();
    // Bullet's body frames carry no scale, so it is applied here: anchor (0, 1, 0) at scale 2 lies
    // 2 metres up.
    frameOriginA_ = anchor * t.lossyScale();
    frameRotationA_ = Quat(1.0f, 0.0f, 0.0f, 0.0f);
    const btTransform world = bodyA.getWorldTransform() * bt::toBt(frameOriginA_, frameRotationA_);
    // The same world pose seen from the other body, so both frames coincide at the start and every
    // offset begins at zero.
    const btTransform inB = bodyB.getWorldTransform().inverse() * world;
    frameOriginB_ = bt::toVec3(inB.getOrigin());
    frameRotationB_ = bt::toQuat(inB.getRotation());
    framesConnected_ = b;
    framesFixed_ = true;
  }
  constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, bt::toBt(frameOriginA_, frameRotationA_),
                                                                 bt::toBt(frameOriginB_, frameRotationB_));
  applyLimits();
  // The true turns off collisions between the two joined bodies.
  world_->bulletWorld().addConstraint(constraint_.get(), true);
  body_ = a;
  connected_ = b;
  // A sleeping body would not respond to the new constraint.
  bodyA.activate(true);
  return true;
}

void ConfigurableJoint::beforeStep() {
  if (constraint_ && connectedBody.get() != connected_) dissolve();
  if (!constraint_ && !form()) return;
  applyLimits();
}

// A negative linearLimit works as its absolute value: -0.5 lets a Limited axis run from -0.5 to
// 0.5. With 0 both ends are equal, so Limited holds like Locked.
void ConfigurableJoint::applyLimits() {
  // Bullet reads a lower limit above the upper one as free, equal limits as locked.
  const float limit = std::abs(linearLimit);
  const auto linear = [limit](JointMotion m, float& lo, float& hi) {
    switch (m) {
      case JointMotion::Locked: lo = hi = 0.0f; break;
      case JointMotion::Limited: lo = -limit, hi = limit; break;
      case JointMotion::Free: lo = 1.0f, hi = -1.0f; break;
    }
  };
  const auto angular = [](AngularMotion m, float& lo, float& hi) {
    if (m == AngularMotion::Locked) {
      lo = hi = 0.0f;
    } else {
      lo = 1.0f, hi = -1.0f;
    }
  };
  Vec3 lo(0.0f), hi(0.0f);
  linear(xMotion, lo.x, hi.x);
  linear(yMotion, lo.y, hi.y);
  linear(zMotion, lo.z, hi.z);
  constraint_->setLinearLowerLimit(bt::toBt(lo));
  constraint_->setLinearUpperLimit(bt::toBt(hi));
  angular(angularXMotion, lo.x, hi.x);
  angular(angularYMotion, lo.y, hi.y);
  angular(angularZMotion, lo.z, hi.z);
  constraint_->setAngularLowerLimit(bt::toBt(lo));
  constraint_->setAngularUpperLimit(bt::toBt(hi));
}

// Takes the constraint out of the Bullet world before destroying it, as the world keeps only a raw
// pointer. The frames stay for a later form().
void ConfigurableJoint::dissolve() {
  if (!constraint_) return;
  world_->bulletWorld().removeConstraint(constraint_.get());
  constraint_.reset();
  body_ = nullptr;
  connected_ = nullptr;
}

}  // namespace fernway
