#include "hands/hands.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerHandsComponents(ComponentRegistry& registry) {
  registry.add<VRSimpleGrabSystem>();
  registry.add<VRGrabObject>();
  registry.add<VRGrabHandPose>();
  registry.add<HapticHelper>();
  registry.add<PlayHapticEvent>();
}

}  // namespace fernway
