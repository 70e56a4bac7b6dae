#pragma once
// What a folder of components offers the content loader: its classes for scene files, and
// optionally a check of each scene read (warnings about what the designer set up).

#include <string>
#include <string_view>
#include <vector>

namespace fernway {

class ComponentRegistry;
class Scene;
class SceneList;

using SceneCheck = void (*)(const Scene& scene, const SceneList& list, std::vector<std::string>& warnings);

struct ComponentModule {
  std::string_view name;
  void (*registerComponents)(ComponentRegistry& registry);
  SceneCheck checkScene = nullptr;
};

}  // namespace fernway
