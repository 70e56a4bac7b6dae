#pragma once
// A content folder: scenes.yaml (the scene list), scenes/, templates/ and assets.yaml.

#include <string>
#include <vector>

#include "content/asset_library.hpp"
#include "content/yaml_reader.hpp"
#include "platform/core/result.hpp"

namespace fernway {

struct SceneListEntry {
  std::string name;
  int buildIndex = 0;
  std::string file;  // relative to the content folder
  int line = 0;      // in the scene list file
};

// Reads the scene list: `scenes:` with name and file each, build indices in order unless given.
bool readSceneList(const YAML::Node& document, const std::string& file, std::vector<SceneListEntry>& out,
                   ContentProblems& problems);

// Whether `dir` can be a content folder: it exists and is a folder (not a file or a device).
Result<void> checkContentFolder(const std::string& dir);

// Loads a content folder into an engine set up by setUpEngine: gives the asset library the
// folder's assets and templates, and fills the scene list. Each scene file is read when
// its scene loads. On a problem, a message naming the file and line of each.
Result<void> loadContent(Engine& engine, const std::string& dir);

}  // namespace fernway
