/*
 * Adds each physics component type to the given registry; a new component type needs its own line
 * here.
 */
#include "platform/physics/physics.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerPhysicsComponents(ComponentRegistry& registry) {
  registry.add<BoxCollider>();
  registry.add<SphereCollider>();
  registry.add<CapsuleCollider>();
  registry.add<MeshCollider>();
  registry.add<Rigidbody>();
  registry.add<CharacterController>();
  registry.add<ConfigurableJoint>();
}

}  // namespace fernway
