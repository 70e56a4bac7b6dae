#pragma once
// The named assets scenes refer to: procedural meshes and textures, materials, templates, sound
// clips and cues. Names are unique across every kind.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "content/yaml_reader.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/result.hpp"
#include "platform/core/template.hpp"

namespace fernway {

class AudioClip;
struct ValueContext;

class AssetLibrary : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Assets;

  // Holds the built-in meshes ("Plane", "Cube", "Sphere", "Capsule", "Cylinder", "Cone"),
  // textures ("White", "Checker") and material ("Default").
  AssetLibrary();
  // The same, able to read models (templates need the engine their copies live in).
  explicit AssetLibrary(Engine& engine);
  // Waits for the clip being made on the worker, if one is; the rest are left unmade.
  ~AssetLibrary() override;

  // Fails when the name is empty or taken.
  Result<void> add(std::shared_ptr<Asset> asset, std::string kind);
  std::shared_ptr<Asset> find(std::string_view name) const;
  // "Mesh", "Texture", "Material", "Template", ...; empty when there is no such asset.
  std::string_view kindOf(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> get(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(find(name));
  }
  std::vector<std::string> names() const;

  // Template files are <dir>/<Name>.yaml, loaded when a scene first names them; none may lead
  // outside `contentDir` (by default `dir` itself) through a symbolic link.
  void setTemplateDir(std::string dir, std::string contentDir = {}) {
    templateDir_ = std::move(dir);
    contentDir_ = contentDir.empty() ? templateDir_ : std::move(contentDir);
  }
  const std::string& contentDir() const { return contentDir_; }
  // The file of a template of that name, if the name is a plain file name and the file exists.
  std::string templateFile(std::string_view name) const;
  // The templates that can be placed: those loaded and those with a file, in name order.
  std::vector<std::string> templateNames() const;

  // What the assets of one assets file may hold together (meshes, pixels, samples).
  static constexpr std::size_t kMaxDefinedBytes = std::size_t{256} << 20;

  // Reads the asset definitions of an assets file: meshes, textures, materials, sound clips
  // (synthesised, or sound files inside `contentDir`), sound cues and models (glTF files inside
  // `contentDir`, each a template).
  bool loadDefinitions(const YAML::Node& document, const std::string& file, const std::string& contentDir,
                       ContentProblems& problems, std::size_t maxBytes = kMaxDefinedBytes);

  // The picture files that could not be read since the last call, one message each; their
  // textures are plain colours.
  std::vector<std::string> takePictureFaults() { return std::exchange(pictureFaults_, {}); }

  // Sound clips made on demand (minutes of music) are made on a worker thread from the end of the
  // first frame after they were added, so that neither the start nor a world change waits for them
  // unless it plays one before the worker is done.
  void afterRender(Engine& engine) override;

 private:
  struct Entry {
    std::shared_ptr<Asset> asset;
    std::string kind;
  };
  // Adds the model file `file` as the template `name`, with its meshes, materials, textures and
  // clips; false with the problem said at `item`.
  bool addModel(const YAML::Node& item, const std::string& name, ValueContext& where, const std::string& contentDir,
                std::size_t& bytes, std::size_t maxBytes);

  Engine* engine_ = nullptr;
  std::map<std::string, Entry, std::less<>> assets_;
  std::string templateDir_;
  std::string contentDir_;
  std::vector<std::string> pictureFaults_;
  std::vector<std::shared_ptr<const AudioClip>> unmade_;
  std::atomic<bool> making_ = false;
  std::jthread maker_;
};

// True when `name` can name a file in a content folder: letters, digits, space, '_', '-', '.',
// '(' and ')', not starting with a dot.
bool isPlainFileName(std::string_view name);

}  // namespace fernway
