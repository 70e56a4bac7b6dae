/*
 * Reads a content folder into an engine: first the assets, then the scene list, whose entries
 * become loaders that read their scene file when called. Problems from all the files collect in
 * one ContentProblems, so a single run reports as many as it can instead of stopping at the first.
 * loadContent fails at the end if there are any, but by then the scene list has been filled with
 * the entries that could be used.
 */
#include "content/content.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "content/modules.hpp"
#include "content/scene_file.hpp"
#include "content/value_reader.hpp"
#include "platform/core/event.hpp"
#include "platform/core/files.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace fs = std::filesystem;

namespace {

// A path inside the content folder: relative, without "..".
bool staysInside(const std::string& file) {
  // The test is on the text alone and part by part, so "a..b" passes while "scenes/../x" is
  // refused although it leads back inside. The root name test catches a drive-relative path such
  // as "C:x", which does not count as absolute. Symbolic links are left to checkInsideFolder in
  // loadContent.
  const fs::path p(file);
  if (file.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const fs::path& part : p) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

bool readSceneList(const YAML::Node& document, const std::string& file, std::vector<SceneListEntry>& out,
                   ContentProblems& problems) {
  // The caller may pass a list that already holds problems from other files, so success means that
  // none were added here.
  const std::size_t before = problems.size();
  ValueContext where{file, problems};
  MapReader top(document, where);
  if (!top.isMap()) return where.fail(document, "a scene list is a map with the key 'scenes'");
  const YAML::Node scenes = top.get("scenes");
  top.finish({"scenes"});
  if (!scenes.IsDefined()) return top.missing("scenes");
  if (!scenes.IsSequence() || scenes.size() == 0)
    return where.fail(scenes, "'scenes' is a list of scenes, each with a name and a file");
  // Both sets span the whole list: a name or index taken by an earlier entry is refused for a
  // later one.
  std::set<std::string> names;
  std::set<int> indices;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const YAML::Node item = scenes[i];
    ValueContext at{file, problems};
    at.field = fmt::format("scenes[{}]", i);
    MapReader keys(item, at);
    if (!keys.isMap()) {
      at.fail(item, "a scene is a map with a name and a file");
      continue;
    }
    SceneListEntry entry;
    // The place in the list is the default index, and it can clash with one given by hand: if the
    // first scene asks for buildIndex 1, the second, which has 1 by default, is refused.
    entry.buildIndex = static_cast<int>(i);
    entry.line = lineOf(item);
    const bool named = keys.require("name", entry.name);
    // Problems with the other keys name the scene, not only its place in the list.
    if (named && !entry.name.empty()) at.field = fmt::format("scenes[{}] ({})", i, entry.name);
    const bool hasFile = keys.require("file", entry.file);
    // The read stands first because && stops at the first false: a bad buildIndex is then reported
    // even when the name or file is missing. For the same reason finish comes before the test of
    // ok on the next line.
    const bool ok = keys.read("buildIndex", entry.buildIndex) && named && hasFile;
    if (!keys.finish({"name", "file", "buildIndex"}) || !ok) continue;
    // Each branch reports one problem, and the tests insert as they go. An entry refused for its
    // index or path has therefore already taken its name, and a later scene with that name is
    // reported as a repeat.
    if (entry.name.empty()) {
      at.fail(item, "a scene needs a name");
    } else if (!names.insert(entry.name).second) {
      at.fail(item, fmt::format("the scene name '{}' is listed twice", echo(entry.name)));
    } else if (entry.buildIndex < 0 || !indices.insert(entry.buildIndex).second) {
      at.fail(item, fmt::format("the build index {} is negative or already taken", entry.buildIndex));
    } else if (!staysInside(entry.file)) {
      at.fail(item, fmt::format("'{}' must be a path inside the content folder", echo(entry.file)));
    } else {
      out.push_back(std::move(entry));
    }
  }
  return problems.size() == before;
}

Result<void> checkContentFolder(const std::string& dir) {
  std::error_code ec;
  // This status call reports through ec instead of throwing, and it follows symbolic links, so a
  // link to a folder is accepted. The one result serves all the tests below.
  const fs::file_status status = fs::status(dir, ec);
  if (fs::is_directory(status)) return {};
  if (!fs::exists(status)) return Failure{fmt::format("the content folder '{}' does not exist", dir)};
  if (fs::is_regular_file(status)) return Failure{fmt::format("the content folder '{}' is a file, not a folder", dir)};
  return Failure{fmt::format("the content folder '{}' is not a folder", dir)};
}

Result<void> loadContent(Engine& engine, const std::string& dir) {
  AssetLibrary* assets = &engine.system<AssetLibrary>();
  std::error_code ec;
  // This check and the next return before the asset library or the scene list is changed.
  if (auto folder = checkContentFolder(dir); !folder) return folder;
  // Without a scene list there is nothing to load: say where it was looked for.
  if (!fs::exists(fs::path(dir) / "scenes.yaml", ec)) {
    return Failure{fmt::format(
        "the content folder '{}' has no scenes.yaml, the list of its scenes (docs/scene-files.md shows one)", dir)};
  }
  if (fs::is_directory(fs::path(dir) / "templates", ec))
    assets->setTemplateDir((fs::path(dir) / "templates").string(), dir);

  ContentProblems problems;
  // Reads one YAML file of the folder, unless a symbolic link takes it outside.
  const auto readInside = [&](const std::string& relative, YAML::Node& document) {
    const std::string path = (fs::path(dir) / relative).string();
    if (auto inside = checkInsideFolder(dir, path, relative); !inside) {
      problems.add({relative, 0, {}, {}, inside.error()});
      return false;
    }
    return readYamlFile(path, relative, document, problems);
  };
  if (fs::exists(fs::path(dir) / "assets.yaml", ec)) {
    YAML::Node document;
    if (readInside("assets.yaml", document)) assets->loadDefinitions(document, "assets.yaml", dir, problems);
  }
  // Each world may keep its own assets in assets/NAME.yaml, read after assets.yaml in name order,
  // so that worlds can be added without touching one shared file.
  if (fs::is_directory(fs::path(dir) / "assets", ec)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dir) / "assets", ec))
      if (e.is_regular_file(ec) && e.path().extension() == ".yaml") files.push_back(e.path());
    // Directory iteration has no set order. Asset names are unique across files, so sorting keeps
    // it the same on every run which of two clashing files is read first.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      const std::string shown = "assets/" + f.filename().string();
      YAML::Node document;
      if (readInside(shown, document)) assets->loadDefinitions(document, shown, dir, problems);
    }
  }
  // Unreadable pictures are logged but not added to the problems, so they do not make the load
  // fail.
  for (const std::string& fault : assets->takePictureFaults()) engine.log().error(fault);
  YAML::Node listDocument;
  std::vector<SceneListEntry> entries;
  if (readInside("scenes.yaml", listDocument)) {
    // The result can be ignored: whatever went wrong is in problems, and the entries that were
    // sound are in the list.
    readSceneList(listDocument, "scenes.yaml", entries, problems);
  }
  // The scenes that can be read are listed even when something else is broken, so that a check
  // still loads each of them.
  std::erase_if(entries, [&](const SceneListEntry& e) {
    if (auto inside = checkInsideFolder(dir, (fs::path(dir) / e.file).string(), e.file); !inside) {
      problems.add({"scenes.yaml", e.line, {}, {}, inside.error()});
      return true;
    }
    if (fs::is_regular_file(fs::path(dir) / e.file, ec)) return false;
    problems.add(
        {"scenes.yaml", e.line, {}, {}, fmt::format("the file '{}' of scene '{}' does not exist", e.file, e.name)});
    return true;
  });
  // Clearing first means that loading a folder again replaces the scenes instead of adding to
  // them.
  engine.sceneList().clear();
  for (const SceneListEntry& e : entries) {
    // The loader runs long after this loop has ended, so it keeps its own copies of both strings.
    // It holds the engine by reference, so the engine must outlive the list.
    const std::string path = (fs::path(dir) / e.file).string();
    const std::string shown = e.file;
    engine.sceneList().add(
        e.name,
        [&engine, path, shown](Scene& scene) -> Result<void> {
          ContentProblems found;
          const SceneFileContext context{engine, engine.system<AssetLibrary>(), engine.registry()};
          if (!readSceneFile(context, path, shown, scene, found)) return Failure{found.message()};
          // Findings of this check are only logged; the scene still counts as loaded. Only a
          // failed read of the scene file makes the loader fail.
          const SceneFindings checked = checkScene(scene, engine.sceneList());
          for (const std::string& error : checked.errors) engine.log().error(error);
          for (const std::string& warning : checked.warnings) engine.log().warning(warning);
          return {};
        },
        e.buildIndex);
  }
  if (!problems.empty()) return Failure{problems.message()};
  return {};
}

}  // namespace fernway
