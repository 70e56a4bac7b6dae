#pragma once
// The physics module: colliders, bodies, the character controller, joints and world queries.

#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/configurable_joint.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway {

// Makes the physics components known to scene files by their class names.
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace fernway
