#pragma once
// The list of component modules that scene files can use. A new folder of components joins by
// one line in modules.cpp (and its folder in the build's module list).

#include <span>
#include <string>
#include <vector>

#include "platform/core/component_module.hpp"

namespace fernway {

std::span<const ComponentModule> componentModules();

// Registers the classes of every module.
void registerAllComponents(ComponentRegistry& registry);

// What every module's scene check found in a scene just read.
SceneFindings checkScene(const Scene& scene, const SceneList& list);

}  // namespace fernway
