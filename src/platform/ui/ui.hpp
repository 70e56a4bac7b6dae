#pragma once
// The user-interface module: world-space canvases, text, and buttons clicked with a hand's ray.

#include "platform/ui/canvas.hpp"
#include "platform/ui/world_button.hpp"

namespace fernway {

class ComponentRegistry;

// Makes the ui components known to scene files by their class names.
void registerUiComponents(ComponentRegistry& registry);

}  // namespace fernway
