#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/math/math.hpp"
#include "platform/physics/body_pool.hpp"

class btRigidBody;
class btCompoundShape;
class btEmptyShape;

namespace fernway {

class Collider;
class PhysicsWorld;

// How addForce and addTorque read their vector.
enum class ForceMode {
  Force,           // newtons, acting over one fixed step (mass matters)
  Acceleration,    // metres per second squared over one fixed step (mass ignored)
  Impulse,         // newton seconds, at once (mass matters)
  VelocityChange,  // metres per second, at once (mass ignored)
};
FERNWAY_ENUM(ForceMode, Force, Acceleration, Impulse, VelocityChange)

// A body moved by the physics world. Its shape is made of the colliders on its object and on
// descendants that have no body of their own; its centre of mass is the object's origin.
// A dynamic body's transform is written after each step; a kinematic body follows its transform.
// The public fields may be changed at any time; they take effect at the next step.
class Rigidbody : public Component {
  FERNWAY_COMPONENT(Rigidbody)
 public:
  float mass = 1.0f;
  float drag = 0.0f;          // linear damping, 1/s
  float angularDrag = 0.05f;  // angular damping, 1/s
  bool useGravity = true;
  bool isKinematic = false;
  float maxAngularVelocity = 7.0f;  // radians per second

  Rigidbody();
  ~Rigidbody() override;
  static void describe(Describer<Rigidbody>& d);

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void setAngularVelocity(const Vec3& w);

  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // Moves the body to the pose in the next step (a kinematic body sweeps there, pushing others).
  void movePosition(const Vec3& position);
  void moveRotation(const Quat& rotation);

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onEnable() override;
  void onDisable() override;

  bool registeredIn(const PhysicsWorld& world) const { return world_ == &world; }

 private:
  friend class PhysicsWorld;
  friend class ConfigurableJoint;

  // Builds the body (or its new shape) from colliders_; the body is out of the world meanwhile.
  void rebuild();
  void addToWorld();
  void removeFromWorld();
  // Takes the transform's pose (teleports) or a pending move; applies changed fields.
  void beforeStep(float dt);
  // Writes the body's pose to the transform.
  void afterStep();
  // Asks the cache for what beforeStep and afterStep read.
  void prefetch() const;
  // Puts changed fields into Bullet; a change of kind or mass re-adds the body.
  void applyFields(float dt);
  void clampAngularVelocity();
  void applyPendingKind();

  PhysicsWorld* world_ = nullptr;
  PooledBody body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btEmptyShape> empty_;
  std::vector<Collider*> colliders_;
  std::size_t listSlot_ = 0;  // its place in the world's list while a scene unloads
  bool inWorld_ = false;
  bool needsRebuild_ = false;
  bool activeBefore_ = false;   // awake when the step began
  Vec3 velocityBefore_{0.0f};   // linear velocity when the step began
  bool commandedMove_ = false;  // a movePosition/moveRotation was applied this step
  bool badPose_ = false;        // the transform is not finite (warned once)
  Vec3 shapeScale_{1.0f};

  // Field values last given to Bullet.
  float appliedMass_ = -1.0f;
  float appliedDrag_ = -1.0f;
  float appliedAngularDrag_ = -1.0f;
  float appliedStep_ = -1.0f;
  bool appliedKinematic_ = false;
  bool appliedGravity_ = true;

  // The pose last written to (or read from) the transform.
  Vec3 syncedPosition_{0.0f};
  Quat syncedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::optional<Vec3> pendingPosition_;
  std::optional<Quat> pendingRotation_;
};

}  // namespace fernway
