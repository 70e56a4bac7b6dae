#pragma once
// Scene and template files: a list of objects (name, tag, layer, active flag, transform,
// components with their described fields, children), read through the reflection registry into
// a scene that is not yet live. All problems are collected; a file with any problem is refused
// whole. docs/scene-files.md describes the format for designers.

#include <memory>
#include <string>
#include <string_view>

#include "content/asset_library.hpp"
#include "content/yaml_reader.hpp"

namespace fernway {

struct SceneFileContext {
  Engine& engine;
  AssetLibrary& assets;
  const ComponentRegistry& registry;
  YamlLimits limits{};
};

// Fills `scene` (fresh, not live). On false the scene holds a part of the file and must be
// thrown away; `problems` says why. `shownName` is the file's name in messages.
bool readSceneFile(const SceneFileContext& context, const std::string& path, const std::string& shownName, Scene& scene,
                   ContentProblems& problems);
bool readSceneText(const SceneFileContext& context, std::string_view text, const std::string& shownName, Scene& scene,
                   ContentProblems& problems);

// The template of that name: from the library, else read from its file and added to the library.
std::shared_ptr<Template> loadTemplate(const SceneFileContext& context, std::string_view name,
                                       ContentProblems& problems);

// The scene as a scene file (every described field written out), to be read back by readSceneText.
// References are written as paths, so a reference to one of two siblings of the same name reads
// back as ambiguous.
std::string writeSceneText(const Scene& scene);

// One field's value as a scene file writes it, on one line (`[0, 1.5, 2]`, `~`).
std::string writeValueText(const FieldType& type, const void* at);

}  // namespace fernway
