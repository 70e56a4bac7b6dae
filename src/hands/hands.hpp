#pragma once
// The hands module: per-hand grabbing, grabbable objects and controller vibration.

#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "hands/haptic_helper.hpp"

namespace fernway {

// Makes the hands' components known to scene files by their class names.
void registerHandsComponents(ComponentRegistry& registry);

}  // namespace fernway
