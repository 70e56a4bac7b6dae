/*
 * Adds the camera rig and the screen fade to a component registry.
 */
#include "platform/xr/xr.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerXrComponents(ComponentRegistry& registry) {
  registry.add<CameraRig>();
  registry.add<ScreenFade>();
}

}  // namespace fernway
