#pragma once
// The headset module: the camera rig and the screen fade.

#include "platform/xr/camera_rig.hpp"
#include "platform/xr/screen_fade.hpp"

namespace fernway {

class ComponentRegistry;

// Makes the headset components known to scene files by their class names.
void registerXrComponents(ComponentRegistry& registry);

}  // namespace fernway
