#pragma once
// The hands module: per-hand grabbing, grabbable objects, controller vibration, the hand models
// and their animation, the pointer ray and menu, dispensers, pockets, chests and branch perches.

#include "hands/branch_grab_info.hpp"
#include "hands/grab_fixtures.hpp"
#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "hands/hand_animator.hpp"
#include "hands/hand_model.hpp"
#include "hands/haptic_helper.hpp"
#include "hands/input_ray.hpp"

namespace fernway {

// Makes the hands' components known to scene files by their class names.
void registerHandsComponents(ComponentRegistry& registry);

}  // namespace fernway
