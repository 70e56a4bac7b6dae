#pragma once
// The animation module: clips of transform curves, the clip player, the timeline player and
// skinned meshes.

#include "platform/anim/animation_clip.hpp"
#include "platform/anim/animator.hpp"
#include "platform/anim/clip_player.hpp"
#include "platform/anim/skinned_mesh.hpp"
#include "platform/anim/timeline_player.hpp"

namespace fernway {

class ComponentRegistry;

void registerAnimComponents(ComponentRegistry& registry);

}  // namespace fernway
