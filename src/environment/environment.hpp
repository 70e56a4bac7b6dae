#pragma once
// The environment module: the day-and-night and weather switches and the timeline wrapper;
// ambient motion, ambient sound, facing, culling and toggles.

namespace fernway {

class ComponentRegistry;

// Makes the environment components known to scene files by their class names.
void registerEnvironmentComponents(ComponentRegistry& registry);

}  // namespace fernway
