#pragma once
// The environment module: the day-and-night and weather switches and the timeline wrapper;
// ambient motion, ambient sound, facing, culling and toggles.

#include "platform/core/component_module.hpp"

namespace fernway {

class ComponentRegistry;
class SceneList;

// Makes the environment components known to scene files by their class names.
void registerEnvironmentComponents(ComponentRegistry& registry);

// Warns for a creature's call without a caption: with captions on, it would pass unsaid.
void checkEnvironmentScene(const Scene& scene, const SceneList& list, SceneFindings& found);

}  // namespace fernway
