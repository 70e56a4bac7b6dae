#pragma once
// The application shell: the menu's world loader, the screen fader, the player manager, the
// pause and help panels, settings and performance settings.

#include <string>
#include <vector>

#include "platform/core/component_module.hpp"
#include "shell/body_settings.hpp"
#include "shell/comfort_settings.hpp"
#include "shell/controls_help.hpp"
#include "shell/fader/screen_fader.hpp"
#include "shell/panels.hpp"
#include "shell/performance.hpp"
#include "shell/player_manager.hpp"
#include "shell/settings.hpp"
#include "shell/settings_pages.hpp"
#include "shell/sound_settings.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

class ComponentRegistry;
class SceneList;

// Makes the shell components known to scene files by their class names.
void registerShellComponents(ComponentRegistry& registry);

// Finds world-loader entries that an event is bound to but whose scene is not in the scene
// list: such a button can only fail.
void checkShellScene(const Scene& scene, const SceneList& list, SceneFindings& found);

}  // namespace fernway
