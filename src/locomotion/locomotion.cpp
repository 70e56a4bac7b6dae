#include "locomotion/locomotion.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerLocomotionComponents(ComponentRegistry& registry) {
  registry.add<VRMovementOculus>();
  registry.add<VROculusRotate>();
  registry.add<LineArcSystem>();
  registry.add<VROculusTeleport>();
}

}  // namespace fernway
