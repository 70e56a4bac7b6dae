#pragma once
// What a folder of components offers the content loader: its classes for scene files, and
// optionally a check of each scene read (what the designer set up that cannot work).

#include <string>
#include <string_view>
#include <vector>

namespace fernway {

class ComponentRegistry;
class Scene;
class SceneList;

// What the checks of a scene found: errors (the scene cannot work as made) and warnings.
struct SceneFindings {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

using SceneCheck = void (*)(const Scene& scene, const SceneList& list, SceneFindings& found);

struct ComponentModule {
  std::string_view name;
  void (*registerComponents)(ComponentRegistry& registry);
  SceneCheck checkScene = nullptr;
};

}  // namespace fernway
