#pragma once

#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/math/math.hpp"

class btGeneric6DofSpring2Constraint;

namespace fernway {

class Rigidbody;
class PhysicsWorld;

enum class JointMotion { Locked, Limited, Free };
FERNWAY_ENUM(JointMotion, Locked, Limited, Free)
enum class AngularMotion { Locked, Free };
FERNWAY_ENUM(AngularMotion, Locked, Free)

// Holds the Rigidbody on its object to `connectedBody` (or to the world when that is empty).
// Each local linear axis is locked, free, or limited to `linearLimit` metres either way of where
// the bodies were when the joint formed; each rotation axis is locked or free. The joint forms
// at the first step after it is enabled; changed fields take effect at the next step.
class ConfigurableJoint : public Component {
  FERNWAY_COMPONENT(ConfigurableJoint)
 public:
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0.0f};  // in the object's local space
  JointMotion xMotion = JointMotion::Free;
  JointMotion yMotion = JointMotion::Free;
  JointMotion zMotion = JointMotion::Free;
  AngularMotion angularXMotion = AngularMotion::Free;
  AngularMotion angularYMotion = AngularMotion::Free;
  AngularMotion angularZMotion = AngularMotion::Free;
  float linearLimit = 0.0f;

  ConfigurableJoint();
  ~ConfigurableJoint() override;
  static void describe(Describer<ConfigurableJoint>& d);

  // Whether the constraint is in the world (both bodies are enabled).
  bool formed() const { return constraint_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;

  // Before each step: forms the constraint once both bodies are in the world (again after the
  // connected body changed) and applies the current limits.
  void beforeStep();
  bool form();
  void applyLimits();
  void dissolve();
  bool involves(const Rigidbody& body) const { return body_ == &body || connected_ == &body; }

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
  Rigidbody* body_ = nullptr;       // while formed
  Rigidbody* connected_ = nullptr;  // while formed; null for the world
  bool registered_ = false;
  // The joint's frames in each body, fixed when it first forms so that the limits stay measured
  // from the starting pose when it forms again.
  bool framesFixed_ = false;
  Vec3 frameOriginA_{0.0f};
  Quat frameRotationA_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 frameOriginB_{0.0f};
  Quat frameRotationB_{1.0f, 0.0f, 0.0f, 0.0f};
  const Rigidbody* framesConnected_ = nullptr;
};

}  // namespace fernway
