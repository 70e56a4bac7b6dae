#pragma once
// The environment module: ambient motion, ambient sound, facing, culling and toggles.

namespace fernway {

class ComponentRegistry;

// Makes the environment components known to scene files by their class names.
void registerEnvironmentComponents(ComponentRegistry& registry);

}  // namespace fernway
