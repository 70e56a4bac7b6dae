#pragma once
// The locomotion module: the movement core, rotation, and the player rig built in code.

#include "locomotion/arc_teleport.hpp"
#include "locomotion/blink_strafe_drag.hpp"
#include "locomotion/comfort_vignette.hpp"
#include "locomotion/line_arc.hpp"
#include "locomotion/movement_core.hpp"
#include "locomotion/player_rig.hpp"
#include "locomotion/rig_helpers.hpp"
#include "locomotion/rotation.hpp"
#include "locomotion/rubber_band_thrusters.hpp"
#include "locomotion/throw_teleporter.hpp"
#include "platform/core/component_module.hpp"

namespace fernway {

// Makes the locomotion components known to scene files by their class names.
void registerLocomotionComponents(ComponentRegistry& registry);

// Finds teleports that will turn themselves off for a reference the designer did not set.
void checkLocomotionScene(const Scene& scene, const SceneList& list, SceneFindings& found);

}  // namespace fernway
