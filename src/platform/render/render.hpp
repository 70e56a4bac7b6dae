#pragma once
// The render module: meshes, materials, renderers, cameras, lights and render settings.

#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

class ComponentRegistry;

// Makes the render components known to scene files by their class names.
void registerRenderComponents(ComponentRegistry& registry);

}  // namespace fernway
