/*
 * Adds the hands' component types to the registry one by one in a single function; a new component
 * class in this module needs its own add line here before the registry knows it.
 */
#include "hands/hands.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerHandsComponents(ComponentRegistry& registry) {
  registry.add<VRSimpleGrabSystem>();
  registry.add<VRGrabObject>();
  registry.add<VRGrabHandPose>();
  registry.add<HapticHelper>();
  registry.add<PlayHapticEvent>();
  registry.add<HandModel>();
  registry.add<VRHandAnimator>();
  registry.add<VRInputRay>();
  registry.add<VRInputComponent>();
  registry.add<VRMenuSystem>();
  registry.add<VRGrabThrowDispenser>();
  registry.add<VRGrabThrowPocket>();
  registry.add<VRGrabChestScript>();
  registry.add<BranchGrabInfo>();
}

}  // namespace fernway
