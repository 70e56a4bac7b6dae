#pragma once
// The application shell: the menu's world loader and the screen fader.

#include <string>
#include <vector>

#include "shell/fader/screen_fader.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

class ComponentRegistry;
class SceneList;

// Makes the shell components known to scene files by their class names.
void registerShellComponents(ComponentRegistry& registry);

// Warns about world-loader entries that an event is bound to but whose scene is not in the
// scene list (pressing such a button would log an error and load nothing).
void checkShellScene(const Scene& scene, const SceneList& list, std::vector<std::string>& warnings);

}  // namespace fernway
