/*
 * Keeps the assets of a scene under unique names and fills itself from YAML asset files.
 * loadDefinitions takes the sections in a fixed order and passes each item to a reader, which
 * returns an asset or reports through the ValueContext and returns null; add then enters the
 * result under its name. Materials, cues, mixers and playlists use the same library while it
 * fills, so whatever an item names must be in it already. A glTF model goes through addModel
 * instead, since one item yields many assets. Clips whose samples are made on demand are queued by
 * add and made on one background thread, which afterRender starts and the destructor stops.
 */
#include "content/asset_library.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "content/generators/shape_reader.hpp"
#include "content/generators/shapes.hpp"
#include "content/gltf_model.hpp"
#include "content/picture_file.hpp"
#include "content/plants.hpp"
#include "content/procedural.hpp"
#include "content/value_reader.hpp"
#include "music/playlist.hpp"
#include "platform/anim/animation_clip.hpp"
#include "platform/audio/audio_mixer.hpp"
#include "platform/audio/clip_synth.hpp"
#include "platform/audio/music_synth.hpp"
#include "platform/audio/sound_cue.hpp"
#include "platform/core/files.hpp"
#include "platform/render/lens_flare.hpp"

namespace fernway {

// Works from a list of allowed characters: a slash or backslash is not on it, so a name that
// passes cannot point into another folder, and the ban on a leading dot rules out "." and "..".
// "Oak tree (2)" passes, "trees/oak" and an empty name do not; 128 characters is the longest
// accepted.
bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // isalnum is undefined for a negative int, which a plain char of 0x80 or above can become,
    // hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-' || c == '.' || c == '(' ||
           c == ')';
  });
}

// The built-in names are taken before any file is read, so an assets file that defines its own
// "Cube" is refused by add. Content can refer to them like its own assets, for example "White" as
// a material's texture.
AssetLibrary::AssetLibrary() {
  const auto builtIn = [this](std::shared_ptr<Asset> asset, std::string kind) {
    // The add stands outside the assertion, so it runs whatever the macro expands to. It can fail
    // here only on an empty or repeated name, which would be a mistake in the list below.
    const bool added = add(std::move(asset), std::move(kind)).ok();
    FERNWAY_ASSERT(added);
  };
  builtIn(procedural::plane("Plane", {10.0f, 10.0f}, 10), "Mesh");
  builtIn(procedural::box("Cube", Vec3(1.0f)), "Mesh");
  builtIn(procedural::sphere("Sphere", 0.5f, 24), "Mesh");
  builtIn(procedural::capsule("Capsule", 0.5f, 2.0f, 24), "Mesh");
  builtIn(procedural::cylinder("Cylinder", 0.5f, 2.0f, 24), "Mesh");
  builtIn(procedural::cone("Cone", 0.5f, 1.0f, 24), "Mesh");
  builtIn(procedural::solid("White", Color::white()), "Texture");
  builtIn(procedural::checker("Checker", 64, 8, Color::white(), Color(0.5f, 0.5f, 0.5f)), "Texture");
  builtIn(std::make_shared<Material>(Shader::find("Standard"), "Default"), "Material");
}

// The delegated constructor has finished by the time engine_ is set, so the built-in assets are
// added without an engine. Only addModel asks for one.
AssetLibrary::AssetLibrary(Engine& engine) : AssetLibrary() { engine_ = &engine; }

// The thread uses this object, down to its last store into making_, so it has to end while the
// members are still there. The stop request is seen between two clips, so the wait lasts at most
// as long as the clip under way.
AssetLibrary::~AssetLibrary() {
  maker_.request_stop();
  if (maker_.joinable()) maker_.join();
}

// Names are shared by all kinds: a texture cannot take the name of a mesh. A null or nameless
// asset and a taken name come back as a Failure, and in the last case the entry already there
// stays as it was.
Result<void> AssetLibrary::add(std::shared_ptr<Asset> asset, std::string kind) {
  if (!asset || asset->name().empty()) return Failure{"an asset needs a name"};
  // The entry gets a copy of the pointer, because `asset` is still needed for the message and the
  // cast below. When the name is taken, `it` points at the older entry, so the message tells the
  // kind that holds the name.
  const auto [it, added] = assets_.try_emplace(asset->name(), Entry{asset, std::move(kind)});
  if (!added)
    return Failure{fmt::format("the name '{}' is already taken by a {} asset", asset->name(), it->second.kind)};
  // Queued only once the library has accepted the clip, so a refused duplicate is never made.
  if (auto clip = std::dynamic_pointer_cast<const AudioClip>(asset); clip && clip->madeOnDemand()) {
    unmade_.push_back(std::move(clip));
  }
  return {};
}

// Runs at most one maker thread at a time. Clips added while it works wait in unmade_ until the
// first call after it has finished, which starts a new thread for them.
void AssetLibrary::afterRender(Engine&) {
  // The acquire load pairs with the release store at the end of the thread: once this reads false,
  // the samples written by the thread are visible here.
  if (unmade_.empty() || making_.load(std::memory_order_acquire)) return;
  // making_ is false, so the previous thread has done its last work and this join returns almost
  // at once.
  if (maker_.joinable()) maker_.join();
  // Relaxed is enough, since starting the thread already orders this store before everything the
  // thread does. It must come before the start, or a quick thread could store its false first and
  // leave the flag true for good.
  making_.store(true, std::memory_order_relaxed);
  // The queue moves into the thread's own closure, so add can go on filling unmade_ without a
  // lock. The priority is set by thread id, which on Linux lowers this thread alone and not the
  // whole process.
  maker_ = std::jthread([this, clips = std::move(unmade_)](const std::stop_token& stop) {
    // Behind the frame's own threads on a busy machine.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    for (const auto& clip : clips) {
      if (stop.stop_requested()) break;
      clip->makeSamples();
    }
    making_.store(false, std::memory_order_release);
  });
  // A moved-from vector is valid but its contents are not specified; clearing it makes sure that
  // no clip is queued a second time.
  unmade_.clear();
}

std::shared_ptr<Asset> AssetLibrary::find(std::string_view name) const {
  const auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second.asset;
}

// The view points into the library's own entry, so it must not be kept longer than that entry. An
// unknown name gives an empty view.
std::string_view AssetLibrary::kindOf(std::string_view name) const {
  const auto it = assets_.find(name);
  return it == assets_.end() ? std::string_view{} : std::string_view(it->second.kind);
}

std::vector<std::string> AssetLibrary::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : assets_) out.push_back(name);
  return out;
}

// Gives the path of the template's file, or an empty string when there is no template folder, the
// name is not a plain file name, or no regular file is there. The name is checked before it
// becomes part of a path. With the folder "templates", "oak" gives "templates/oak.yaml".
std::string AssetLibrary::templateFile(std::string_view name) const {
  if (templateDir_.empty() || !isPlainFileName(name)) return {};
  const std::filesystem::path path = std::filesystem::path(templateDir_) / (std::string(name) + ".yaml");
  std::error_code ec;
  // With the error code, a folder that cannot be read counts as no file instead of throwing.
  return std::filesystem::is_regular_file(path, ec) ? path.string() : std::string();
}

// Joins the templates held as assets with the .yaml files of the template folder. The set drops a
// name found in both and returns the names sorted.
std::vector<std::string> AssetLibrary::templateNames() const {
  std::set<std::string> names;
  for (const auto& [name, entry] : assets_) {
    if (entry.kind == "Template") names.insert(name);
  }
  std::error_code ec;
  if (!templateDir_.empty()) {
    // A folder that cannot be opened sets `ec` and gives an iterator already at its end, so only
    // the templates held as assets are listed.
    for (const auto& e : std::filesystem::directory_iterator(templateDir_, ec)) {
      if (e.path().extension() == ".yaml" && e.is_regular_file(ec)) names.insert(e.path().stem().string());
    }
  }
  return {names.begin(), names.end()};
}

namespace {

// Whether every read succeeded. A braced list evaluates each read, in order, even after a bad
// one, so that the keys after it are read and not reported as unknown.
bool allOf(std::initializer_list<bool> reads) {
  return std::all_of(reads.begin(), reads.end(), [](bool ok) { return ok; });
}

// Reads an optional key and then checks it against lo and hi, both allowed. `value` must hold the
// default on entry, because a missing key leaves it alone and the default is then checked too. A
// value out of range has already been stored in `value` when this returns false, so the caller
// must not use it.
template <class T>
bool inRange(MapReader& keys, ValueContext& where, std::string_view key, T& value, T lo, T hi) {
  if (!keys.read(key, value)) return false;
  if (value < lo || value > hi) {
    // The field is extended only for this message, for example from "fence" to "fence.segments",
    // and put back so that the next key's message does not inherit it.
    const std::string saved = where.field;
    where.field = saved + "." + std::string(key);
    where.fail(keys.get(key), fmt::format("{} must lie between {} and {}", key, lo, hi));
    where.field = saved;
    return false;
  }
  return true;
}

// Each branch reads its keys, builds the mesh only if all went well so far, and then checks for
// keys the shape does not know. A mesh may therefore have been built when finish fails, which is
// why the last line looks at `ok` again.
std::shared_ptr<Asset> readMesh(const YAML::Node& node, const std::string& name, ValueContext& where) {
  MapReader keys(node, where);
  keys.get("name");
  std::string shape;
  if (!keys.require("shape", shape)) return nullptr;
  const auto& living = generators::creatureAndSkyShapeNames();
  // These shapes read and check all their own keys, so they leave before any of the common ones is
  // touched.
  if (std::find(living.begin(), living.end(), shape) != living.end())
    return generators::readCreatureOrSkyShape(shape, name, keys, where);
  int segments = 24, resolution = 32, seed = 1;
  float radius = 0.5f, height = 1.0f;
  bool ok = inRange(keys, where, "segments", segments, 3, 256);
  std::shared_ptr<Mesh> mesh;
  if (shape == "plane" || shape == "terrain") {
    Vec2 size(10.0f);
    // The read stands to the left of && here and below, so it runs even when `ok` is already false
    // and one pass reports as many errors as it can.
    ok = keys.read("size", size) && ok;
    if (shape == "terrain") {
      height = 2.0f;
      ok = allOf({inRange(keys, where, "resolution", resolution, 1, 512), keys.read("height", height),
                  keys.read("seed", seed)}) &&
           ok;
      // A negative seed is accepted and wraps round in the cast: -1 becomes 4294967295.
      if (ok) mesh = procedural::terrain(name, size, resolution, height, static_cast<std::uint32_t>(seed));
      // Called even when no mesh was built, with a null pointer, so that errors in the paint keys
      // are reported along with the others.
      ok = generators::readGroundPaint(keys, where, mesh.get(), static_cast<std::uint32_t>(seed)) && ok;
      std::vector<std::string> known = {"name", "shape", "size", "resolution", "height", "seed"};
      known.insert(known.end(), generators::kGroundPaintKeys.begin(), generators::kGroundPaintKeys.end());
      ok = keys.finish(known) && ok;
    } else {
      segments = 10;
      ok = inRange(keys, where, "segments", segments, 1, 256) && ok;
      if (ok) mesh = procedural::plane(name, size, segments);
      ok = keys.finish({"name", "shape", "size", "segments"}) && ok;
    }
  } else if (shape == "box") {
    Vec3 size(1.0f);
    ok = keys.read("size", size) && ok;
    if (ok) mesh = procedural::box(name, size);
    ok = keys.finish({"name", "shape", "size"}) && ok;
  } else if (shape == "sphere" || shape == "capsule" || shape == "cylinder" || shape == "cone") {
    // The defaults give the same proportions as the built-in assets: a capsule or cylinder is 2
    // high, a cone 1, all with radius 0.5.
    height = shape == "capsule" || shape == "cylinder" ? 2.0f : 1.0f;
    ok = keys.read("radius", radius) && ok;
    if (shape != "sphere") ok = keys.read("height", height) && ok;
    if (ok && shape == "sphere") mesh = procedural::sphere(name, radius, segments);
    if (ok && shape == "capsule") mesh = procedural::capsule(name, radius, height, segments);
    if (ok && shape == "cylinder") mesh = procedural::cylinder(name, radius, height, segments);
    if (ok && shape == "cone") mesh = procedural::cone(name, radius, height, segments);
    std::vector<std::string> known = {"name", "shape", "radius", "segments"};
    if (shape != "sphere") known.push_back("height");
    ok = keys.finish(known) && ok;
  } else if (shape == "grass" || shape == "flower") {
    const bool grass = shape == "grass";
    // These defaults have to be set before the reads below, which replace only what the file
    // gives. A grass item with just `radius: 0.2` keeps height 0.4 and 7 segments.
    height = grass ? 0.4f : 0.35f;
    radius = grass ? 0.12f : 0.05f;
    segments = grass ? 7 : 5;
    ok = allOf({inRange(keys, where, "height", height, 0.01f, 10.0f),
                inRange(keys, where, "radius", radius, 0.001f, 5.0f), inRange(keys, where, "segments", segments, 3, 64),
                keys.read("seed", seed)}) &&
         ok;
    if (ok) {
      mesh = grass ? procedural::grassTuft(name, height, radius, segments, static_cast<std::uint32_t>(seed))
                   : procedural::flower(name, height, radius, segments);
    }
    ok = keys.finish({"name", "shape", "height", "radius", "segments", "seed"}) && ok;
  } else if (generators::isGeneratedShape(shape)) {
    mesh = generators::readGeneratedMesh(shape, keys, name, where);
    // A null mesh from the generator counts as a failed read, like any other.
    ok = mesh && ok;
  } else {
    std::vector<std::string> shapes = {"plane", "box",     "sphere", "capsule", "cylinder",
                                       "cone",  "terrain", "grass",  "flower"};
    shapes.insert(shapes.end(), generators::generatedShapeNames().begin(), generators::generatedShapeNames().end());
    shapes.insert(shapes.end(), living.begin(), living.end());
    where.field += ".shape";
    where.fail(keys.get("shape"), fmt::format("unknown shape '{}'; {}", echo(shape), suggest(shape, shapes)));
    return nullptr;
  }
  return ok ? mesh : nullptr;
}

// Judges the text of the path alone, without touching the disk. Any ".." part is refused, even
// where the path would end up inside again, as in "a/../b.png"; a name that merely contains dots,
// such as "a..b.png", is accepted.
bool staysInside(const std::string& file) {
  const std::filesystem::path p(file);
  // An absolute path has to be caught before the callers join it to the content folder, because
  // the path operator / drops its left side when the right side is absolute.
  if (file.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const std::filesystem::path& part : p) {
    if (part == "..") return false;
  }
  return true;
}

// A texture read from a picture file inside the content folder. A path that leads outside is
// the designer's error; a file that is missing or cannot be read is a fault of its own (in
// `faults`), and the texture is the plain colour given instead, so what shows it still works.
std::shared_ptr<Asset> readPictureTexture(MapReader& keys, const std::string& name, ValueContext& where,
                                          const std::string& contentDir, std::vector<std::string>& faults) {
  std::string file;
  std::vector<Color> colors;
  if (!allOf({keys.read("file", file), keys.read("colors", colors)}) || !keys.finish({"name", "file", "colors"}))
    return nullptr;
  if (!staysInside(file)) {
    where.fail(keys.get("file"), fmt::format("'{}' must be a path inside the content folder", echo(file)));
    return nullptr;
  }
  const std::string path = (std::filesystem::path(contentDir) / file).string();
  // The second check gets the joined path and the folder, where staysInside saw only the text from
  // the file. Failing either one refuses the texture, whereas a failed load below does not.
  if (auto inside = checkInsideFolder(contentDir, path, file); !inside) {
    where.fail(keys.get("file"), inside.error());
    return nullptr;
  }
  auto loaded = loadPicture(path, file, name);
  if (loaded) return loaded.value();
  faults.push_back(fmt::format("texture '{}': {}; it shows a plain colour instead", name, loaded.error()));
  return procedural::solid(name, colors.empty() ? Color(0.5f, 0.5f, 0.5f) : colors.front());
}

// A `file` key chooses the picture reader, which accepts only name, file and colors, so a pattern
// key beside `file` is an error. Otherwise `pattern` is required and the rest have defaults.
std::shared_ptr<Asset> readTexture(const YAML::Node& node, const std::string& name, ValueContext& where,
                                   const std::string& contentDir, std::vector<std::string>& faults) {
  MapReader keys(node, where);
  keys.get("name");
  if (keys.has("file")) return readPictureTexture(keys, name, where, contentDir, faults);
  std::string pattern;
  int size = 64, cells = 8, seed = 1;
  std::vector<Color> colors;
  bool ok =
      allOf({keys.require("pattern", pattern), inRange(keys, where, "size", size, 1, 1024),
             inRange(keys, where, "cells", cells, 1, 1024), keys.read("seed", seed), keys.read("colors", colors)});
  ok = keys.finish({"name", "pattern", "size", "cells", "seed", "colors"}) && ok;
  if (!ok) return nullptr;
  // Missing colours default to white and then black, so a single colour gives a pattern between
  // that colour and black. Colours after the second are not used.
  const Color a = colors.size() > 0 ? colors[0] : Color::white();
  const Color b = colors.size() > 1 ? colors[1] : Color::black();
  if (pattern == "solid") return procedural::solid(name, a);
  if (pattern == "checker") return procedural::checker(name, size, cells, a, b);
  if (pattern == "gradient") return procedural::gradient(name, size, a, b);
  if (pattern == "noise") return procedural::noise(name, size, a, b, static_cast<std::uint32_t>(seed));
  if (pattern == "lookup") {
    // The general limit of 1 to 1024 is too wide for this pattern, so it is narrowed here. The
    // default size of 64 is just within it.
    if (size < 2 || size > 64) {
      where.field += ".size";
      where.fail(keys.get("size"), "a lookup strip has 2 to 64 slices");
      return nullptr;
    }
    return procedural::lookup(name, size, colors.size() > 0 ? a : Color::white(), b);
  }
  // The seed is the frame of the caustics loop.
  if (pattern == "caustics") return procedural::caustics(name, size, cells, seed, a, b);
  where.field += ".pattern";
  where.fail(keys.get("pattern"),
             fmt::format("unknown pattern '{}'; {}", echo(pattern),
                         suggest(pattern, {"solid", "checker", "gradient", "noise", "lookup", "caustics"})));
  return nullptr;
}

// Gives the words that end the message in readProperties, naming both the kind and the section the
// property belongs under.
std::string_view kindName(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Color: return "a colour, under colors";
    case PropertyKind::Float: return "a number, under floats";
    case PropertyKind::Vector: return "a vector, under vectors";
    case PropertyKind::Texture: return "a texture, under textures";
  }
  // Reached only by a value that no case names.
  return "";
}

// Reads a map of property name -> value of type T, properties of `kind`, and hands each to `set`.
// A property that `shader` reads as another kind is refused.
template <class T, class Set>
bool readProperties(MapReader& keys, ValueContext& where, std::string_view key, const Shader* shader, PropertyKind kind,
                    Set set) {
  // A missing or empty section is fine and sets nothing.
  const YAML::Node map = keys.get(key);
  if (!map.IsDefined() || map.IsNull()) return true;
  const std::string saved = where.field;
  where.field = fmt::format("{}.{}", saved, key);
  if (!map.IsMap()) {
    where.fail(map, "expected a map of property names to values");
    where.field = saved;
    return false;
  }
  bool ok = true;
  for (const auto& kv : map) {
    T value{};
    where.field = fmt::format("{}.{}.{}", saved, key, kv.first.Scalar());
    // A property the shader does not declare, or any property when the shader is unknown, has no
    // kind to compare with and is read as the section's type. For example, a declared float placed
    // under `colors` gets a message that points to `floats`.
    const ShaderProperty* declared = shader ? shader->property(kv.first.Scalar()) : nullptr;
    if (declared && declared->kind != kind) {
      ok = where.fail(kv.second, fmt::format("the shader '{}' reads '{}' as {}", shader->name(), declared->name,
                                             kindName(declared->kind)));
    } else if (readValue(kv.second, fieldTypeOf<T>(), &value, where))
      ok = set(kv.first.Scalar(), value, kv.second) && ok;
    else
      ok = false;
  }
  where.field = saved;
  return ok;
}

// Every section is read even after an error, so a designer sees the faults of the whole material
// at once. The material is filled along the way and dropped at the end if anything failed.
std::shared_ptr<Asset> readMaterial(const YAML::Node& node, const std::string& name, ValueContext& where,
                                    const AssetLibrary& library) {
  MapReader keys(node, where);
  keys.get("name");
  std::string shaderName = "Standard";
  Color color = Color::white();
  bool ok = allOf({keys.read("shader", shaderName), keys.read("color", color)});
  // An unknown shader does not end the reading: the null pointer only switches off the kind check
  // in readProperties, and `ok` makes sure the material made with it is never returned.
  const Shader* shader = Shader::find(shaderName);
  if (!shader) {
    const std::string saved = where.field;
    where.field += ".shader";
    where.fail(keys.get("shader"), fmt::format("there is no shader named '{}'", echo(shaderName)));
    where.field = saved;
    ok = false;
  }
  auto material = std::make_shared<Material>(shader, name);
  material->setColor(color);
  ok = readProperties<Color>(keys, where, "colors", shader, PropertyKind::Color,
                             [&](const std::string& p, const Color& c, const YAML::Node&) {
                               material->setColor(p, c);
                               return true;
                             }) &&
       ok;
  ok = readProperties<float>(keys, where, "floats", shader, PropertyKind::Float,
                             [&](const std::string& p, float v, const YAML::Node&) {
                               material->setFloat(p, v);
                               return true;
                             }) &&
       ok;
  ok = readProperties<Vec4>(keys, where, "vectors", shader, PropertyKind::Vector,
                            [&](const std::string& p, const Vec4& v, const YAML::Node&) {
                              material->setVector(p, v);
                              return true;
                            }) &&
       ok;
  // Textures are given by name and must be in the library already, as a built-in, from an earlier
  // file or from this file's own textures section, which is loaded before the materials.
  ok = readProperties<std::string>(keys, where, "textures", shader, PropertyKind::Texture,
                                   [&](const std::string& p, const std::string& t, const YAML::Node& at) {
                                     auto texture = library.get<Texture>(t);
                                     if (!texture)
                                       return where.fail(at, fmt::format("there is no texture named '{}'", echo(t)));
                                     material->setTexture(p, texture);
                                     return true;
                                   }) &&
       ok;
  // Offsets and scales are vectors, but they belong to a texture property. They are therefore
  // checked against the Texture kind, and their keys are the same property names as under
  // `textures`.
  ok = readProperties<Vec2>(keys, where, "offsets", shader, PropertyKind::Texture,
                            [&](const std::string& p, const Vec2& v, const YAML::Node&) {
                              material->setTextureOffset(p, v);
                              return true;
                            }) &&
       ok;
  ok = readProperties<Vec2>(keys, where, "scales", shader, PropertyKind::Texture,
                            [&](const std::string& p, const Vec2& v, const YAML::Node&) {
                              material->setTextureScale(p, v);
                              return true;
                            }) &&
       ok;
  ok = keys.finish({"name", "shader", "color", "colors", "floats", "vectors", "textures", "offsets", "scales"}) && ok;
  return ok ? material : nullptr;
}

// Takes the sound from a file or makes it from the parameters, without setting the caption, which
// readClip does. In contrast to a missing picture, a sound file that cannot be loaded is an error
// and gives no clip.
std::shared_ptr<Asset> readClipSound(const YAML::Node& node, const std::string& name, ValueContext& where,
                                     const std::string& contentDir) {
  MapReader keys(node, where);
  keys.get("name");
  keys.get("caption");
  if (keys.has("file")) {
    std::string file;
    if (!keys.read("file", file) || !keys.finish({"name", "caption", "file"})) return nullptr;
    if (!staysInside(file)) {
      where.fail(keys.get("file"), fmt::format("'{}' must be a path inside the content folder", echo(file)));
      return nullptr;
    }
    const std::string path = (std::filesystem::path(contentDir) / file).string();
    if (auto inside = checkInsideFolder(contentDir, path, file); !inside) {
      where.fail(keys.get("file"), inside.error());
      return nullptr;
    }
    auto loaded = loadAudioClip(path, file);
    if (!loaded) {
      where.fail(keys.get("file"), loaded.error());
      return nullptr;
    }
    // The clip was loaded under its file path; it has to carry the asset's name, because add uses
    // that name as the key.
    loaded.value()->setName(name);
    return loaded.value();
  }
  std::string sound;
  float seconds = 1.0f, amplitude = 0.4f, frequency = 440.0f, from = 2000.0f, to = 4000.0f, bpm = 90.0f;
  int seed = 1;
  std::vector<Vec2> notes;
  int root = 60, mood = 0, count = 3;
  // Read before the others, since the upper limit for `seconds` depends on it: 600 for music, 60
  // for the rest.
  const bool named = keys.require("sound", sound);
  // Music runs for minutes; every other sound is a short call or a loop. Every key is read, so
  // one out of range is not followed by false "unknown key" errors on the others.
  bool ok = allOf({named, inRange(keys, where, "seconds", seconds, 0.01f, sound == "music" ? 600.0f : 60.0f),
                   inRange(keys, where, "amplitude", amplitude, 0.0f, 1.0f), keys.read("seed", seed)});
  // Starts with the keys every sound takes; the branches add their own. A key that belongs to
  // another sound, such as `bpm` on a tone, is thus refused by finish.
  std::vector<std::string> known = {"name", "caption", "sound", "seconds", "amplitude", "seed"};
  if (sound == "music") {
    ok = inRange(keys, where, "bpm", bpm, 20.0f, 200.0f) && inRange(keys, where, "root", root, 24, 96) &&
         inRange(keys, where, "mood", mood, 0, 2) && ok;
    known.insert(known.end(), {"bpm", "root", "mood"});
  } else if (sound == "surf") {
    ok = inRange(keys, where, "count", count, 1, 40) && ok;
    known.push_back("count");
  } else if (sound == "croak" || sound == "cricket" || sound == "birdsong") {
    ok = inRange(keys, where, "frequency", frequency, 20.0f, 12000.0f) && inRange(keys, where, "count", count, 1, 40) &&
         ok;
    known.insert(known.end(), {"frequency", "count"});
  } else if (sound == "tone") {
    ok = inRange(keys, where, "frequency", frequency, 1.0f, 20000.0f) && ok;
    known.push_back("frequency");
  } else if (sound == "chirp") {
    ok = allOf({inRange(keys, where, "from", from, 1.0f, 20000.0f), inRange(keys, where, "to", to, 1.0f, 20000.0f)}) &&
         ok;
    known.insert(known.end(), {"from", "to"});
  } else if (sound == "melody") {
    ok = allOf({keys.require("notes", notes), inRange(keys, where, "bpm", bpm, 1.0f, 1000.0f)}) && ok;
    known.insert(known.end(), {"notes", "bpm"});
  } else if (!sound.empty() && sound != "noise" && sound != "wind" && sound != "stream" && sound != "falls") {
    where.field += ".sound";
    where.fail(keys.get("sound"),
               fmt::format("unknown sound '{}'; {}", echo(sound),
                           suggest(sound, {"tone", "chirp", "noise", "melody", "wind", "stream", "falls", "surf",
                                           "music", "croak", "cricket", "birdsong"})));
    return nullptr;
  }
  if (!keys.finish(known) || !ok) return nullptr;
  // Widening keeps the sign, so a seed of -1 becomes the largest 64-bit number; it is accepted and
  // gives a fixed seed like any other.
  const auto seed64 = static_cast<std::uint64_t>(seed);
  if (sound == "tone") return makeTone(name, frequency, seconds, amplitude);
  if (sound == "chirp") return makeChirp(name, from, to, seconds, amplitude);
  if (sound == "noise") return makeNoiseBurst(name, seconds, amplitude, seed64);
  if (sound == "wind") return makeWind(name, seconds, amplitude, seed64);
  if (sound == "stream") return makeStream(name, seconds, amplitude, seed64);
  if (sound == "falls") return makeFalls(name, seconds, amplitude, seed64);
  if (sound == "surf") return makeSurf(name, seconds, count, amplitude, seed64);
  if (sound == "music") return makeMusic(name, seconds, bpm, root, mood, amplitude, seed64);
  if (sound == "croak") return makeCroak(name, frequency, count, amplitude);
  if (sound == "cricket") return makeCricket(name, frequency, seconds, amplitude);
  if (sound == "birdsong") return makeBirdSong(name, frequency, count, amplitude, seed64);
  // A melody's notes are [midi, beats] pairs; a midi number of -1 is a rest.
  std::vector<Note> melody;
  float beats = 0.0f;
  for (const Vec2& n : notes) {
    // The check comes before the cast to int, which drops the fraction: 60.7 is played as note 60.
    if (n.x < -1.0f || n.x > 127.0f || n.y <= 0.0f) {
      where.field += ".notes";
      where.fail(keys.get("notes"), "a note is [midi 0-127 or -1 for a rest, beats above 0]");
      return nullptr;
    }
    melody.push_back({static_cast<int>(n.x), n.y});
    beats += n.y;
  }
  // The length follows from the notes, not from `seconds`. At 90 beats a minute, 90 beats last 90
  // * 60 / 90 = 60 s and are accepted; 91 beats last about 60.7 s and are refused.
  if (beats * 60.0f / bpm > 60.0f) {
    where.fail(keys.get("notes"), "a melody lasts at most 60 s");
    return nullptr;
  }
  return makeMelody(name, melody, bpm, amplitude);
}

// A clip read from a file or made in code, with the caption that says what it means.
std::shared_ptr<Asset> readClip(const YAML::Node& node, const std::string& name, ValueContext& where,
                                const std::string& contentDir) {
  MapReader keys(node, where);
  std::string caption;
  if (!keys.read("caption", caption)) return nullptr;
  std::shared_ptr<Asset> clip = readClipSound(node, name, where, contentDir);
  // The cast is unchecked and relies on every non-null result of readClipSound being an AudioClip.
  // A new kind of sound there must keep to that.
  if (clip) static_cast<AudioClip&>(*clip).caption = std::move(caption);
  return clip;
}

// The clips and the mixer group are looked up by name and must be in the library already. A single
// unknown name refuses the whole cue.
std::shared_ptr<Asset> readCue(const YAML::Node& node, const std::string& name, ValueContext& where,
                               const AssetLibrary& library) {
  MapReader keys(node, where);
  keys.get("name");
  auto cue = std::make_shared<SoundCue>(name);
  std::vector<std::string> clips;
  std::string group;
  Vec2 volume(1.0f), pitch(1.0f);
  bool ok = allOf({keys.require("clips", clips), keys.read("volume", volume), keys.read("pitch", pitch),
                   keys.read("spatialBlend", cue->spatialBlend), keys.read("minDistance", cue->minDistance),
                   keys.read("maxDistance", cue->maxDistance), keys.read("outputAudioMixerGroup", group)});
  ok = keys.finish({"name", "clips", "volume", "pitch", "spatialBlend", "minDistance", "maxDistance",
                    "outputAudioMixerGroup"}) &&
       ok;
  if (!ok) return nullptr;
  if (!group.empty()) {
    cue->outputAudioMixerGroup = library.get<AudioMixerGroup>(group);
    if (!cue->outputAudioMixerGroup) {
      where.fail(keys.get("outputAudioMixerGroup"), fmt::format("there is no mixer group named '{}'", echo(group)));
      return nullptr;
    }
  }
  for (const std::string& clip : clips) {
    auto found = library.get<AudioClip>(clip);
    if (!found) {
      where.fail(keys.get("clips"), fmt::format("there is no sound clip named '{}'", echo(clip)));
      return nullptr;
    }
    cue->clips.push_back(found);
  }
  // The first number of each pair is the lower bound and the second the upper. Without the keys
  // both are 1.
  cue->minVolume = volume.x, cue->maxVolume = volume.y, cue->minPitch = pitch.x, cue->maxPitch = pitch.y;
  return cue;
}

// A clip's curves: `scale`, `position` and `rotation` are lists of [time, x, y, z] keys.
std::shared_ptr<Asset> readAnimation(const YAML::Node& node, const std::string& name, ValueContext& where) {
  MapReader keys(node, where);
  keys.get("name");
  auto clip = std::make_shared<AnimationClip>(name);
  bool ok = keys.read("loop", clip->loop);
  const std::pair<const char*, ClipProperty> curves[] = {{"scale", ClipProperty::LocalScale},
                                                         {"position", ClipProperty::LocalPosition},
                                                         {"rotation", ClipProperty::LocalRotation}};
  bool any = false;
  for (const auto& [key, property] : curves) {
    std::vector<Vec4> rows;
    // A bad curve marks the clip as failed but the loop goes on, so the other curves are checked
    // too.
    if (!keys.read(key, rows)) {
      ok = false;
      continue;
    }
    // read also succeeds for a missing key, so this is what keeps an absent curve from being added
    // as an empty one.
    if (!keys.has(key)) continue;
    std::vector<ClipKey> clipKeys;
    for (const Vec4& row : rows) {
      // The time is the first number of the row; the other three become the value. The row [0.5,
      // 1, 2, 1] under `scale` is scale (1, 2, 1) at half a second.
      if (row.x < 0.0f || row.x > 3600.0f) {
        where.field += std::string(".") + key;
        where.fail(keys.get(key), "a key is [time 0 to 3600 s, x, y, z]");
        return nullptr;
      }
      clipKeys.push_back({row.x, Vec3(row.y, row.z, row.w)});
    }
    // An empty list does not count, so a clip whose lists are all empty is refused below like one
    // without any.
    if (!clipKeys.empty()) any = true;
    clip->addCurve(property, std::move(clipKeys));
  }
  ok = keys.finish({"name", "loop", "scale", "position", "rotation"}) && ok;
  // Asked only when all else was right; otherwise a misread curve would also be reported as a
  // missing one.
  if (ok && !any) {
    where.fail(node, "an animation needs keys under scale, position or rotation");
    return nullptr;
  }
  return ok ? clip : nullptr;
}

std::shared_ptr<Asset> readFlare(const YAML::Node& node, const std::string& name, ValueContext& where) {
  MapReader keys(node, where);
  keys.get("name");
  auto flare = std::make_shared<LensFlare>(name);
  bool ok = keys.read("color", flare->color) && inRange(keys, where, "brightness", flare->brightness, 0.0f, 10.0f) &&
            inRange(keys, where, "size", flare->size, 0.0f, 2.0f) && inRange(keys, where, "rings", flare->rings, 0, 16);
  ok = keys.finish({"name", "color", "brightness", "size", "rings"}) && ok;
  return ok ? flare : nullptr;
}

// A playlist: its tracks, each a title and a clip of this library, played in order or shuffled.
std::shared_ptr<Asset> readPlaylist(const YAML::Node& node, const std::string& name, ValueContext& where,
                                    const AssetLibrary& library) {
  MapReader keys(node, where);
  keys.get("name");
  auto playlist = std::make_shared<Playlist>(name);
  bool ok = keys.read("shuffle", playlist->shuffle);
  const YAML::Node tracks = keys.get("tracks");
  ok = keys.finish({"name", "shuffle", "tracks"}) && ok;
  if (!ok) return nullptr;
  // A playlist without tracks is valid and comes back empty.
  if (!tracks.IsDefined() || tracks.IsNull()) return playlist;
  if (!tracks.IsSequence()) {
    where.fail(tracks, "'tracks' is a list of tracks, each with a name and a clip");
    return nullptr;
  }
  for (const YAML::Node& item : tracks) {
    MapReader track(item, where);
    if (!track.isMap()) {
      where.fail(item, "a track is a map with a name and a clip");
      return nullptr;
    }
    Track t;
    std::string clip;
    bool good = track.require("name", t.name) && track.read("clip", clip) && track.read("enabled", t.enabled);
    good = track.finish({"name", "clip", "enabled"}) && good;
    if (!good) return nullptr;
    // A track may leave out its clip; it then stays in the list with its title and no clip. A clip
    // that is named but unknown refuses the whole playlist.
    if (!clip.empty()) {
      t.clip = library.get<AudioClip>(clip);
      if (!t.clip) {
        where.fail(track.get("clip"), fmt::format("there is no sound clip named '{}'", echo(clip)));
        return nullptr;
      }
    }
    playlist->tracks.push_back(std::move(t));
  }
  return playlist;
}

// A mixer: its groups (under its master group) and the group volumes it exposes by name. Each
// group also joins the library under its own name, for sources to route through.
std::shared_ptr<Asset> readMixer(const YAML::Node& node, const std::string& name, ValueContext& where,
                                 AssetLibrary& library) {
  MapReader keys(node, where);
  keys.get("name");
  std::vector<std::string> groups;
  std::map<std::string, std::string> exposed;
  bool ok = keys.read("groups", groups);
  const YAML::Node expose = keys.get("expose");
  ok = keys.finish({"name", "groups", "expose"}) && ok;
  if (!ok) return nullptr;
  auto mixer = std::make_shared<AudioMixer>(name);
  for (const std::string& group : groups) {
    auto made = mixer->addGroup(group);
    // Groups share the library's names with all other assets, so a group cannot be called the same
    // as, say, a clip. The mixer itself is added later by loadDefinitions and must not share a
    // name with one of its groups either.
    if (auto added = library.add(made, "AudioMixerGroup"); !added) {
      where.fail(keys.get("groups"), added.error());
      return nullptr;
    }
  }
  if (!expose.IsDefined() || expose.IsNull()) return mixer;
  if (!expose.IsMap()) {
    where.fail(expose, "'expose' maps a parameter name to a group, e.g. {MusicVolume: Music}");
    return nullptr;
  }
  for (const auto& entry : expose) {
    const std::string parameter = entry.first.Scalar(), group = entry.second.Scalar();
    // Looks only among this mixer's groups, not in the whole library, so a group of another mixer
    // cannot be exposed here.
    auto found = mixer->findGroup(group);
    if (!found || !mixer->exposeVolume(parameter, found)) {
      where.fail(entry.second, fmt::format("the mixer has no group named '{}'", echo(group)));
      return nullptr;
    }
  }
  return mixer;
}

// Memory an asset holds, for the budget of one assets file.
std::size_t bytesOf(const Asset& asset) {
  if (const auto* mesh = dynamic_cast<const Mesh*>(&asset)) {
    return mesh->vertices.size() * (sizeof(Vec3) * 2 + sizeof(Vec2)) + mesh->indices.size() * sizeof(std::uint32_t);
  }
  if (const auto* texture = dynamic_cast<const Texture*>(&asset)) return texture->rgba().size();
  if (const auto* clip = dynamic_cast<const AudioClip*>(&asset)) {
    return clip->frames() * static_cast<std::size_t>(clip->channels()) * sizeof(float);
  }
  return 0;
}

}  // namespace

// Returns true when this call added no problem, by comparing the count at the end with the one at
// the start; problems from earlier files do not matter. A bad item is reported and skipped. Only a
// document that is not a map or a spent budget ends the work early, and assets added before that
// stay. A picture that cannot be read goes to pictureFaults_ and does not make the result false.
bool AssetLibrary::loadDefinitions(const YAML::Node& document, const std::string& file, const std::string& contentDir,
                                   ContentProblems& problems, std::size_t maxBytes) {
  const std::size_t before = problems.size();
  ValueContext where{file, problems};
  MapReader top(document, where);
  if (!top.isMap())
    return where.fail(document,
                      "an assets file is a map of meshes, textures, materials, clips, cues, animations, flares, "
                      "playlists, mixers and models");
  // In this order, since materials name textures, cues and playlists name clips, and cues name
  // mixer groups.
  const std::vector<std::string> sections = {"meshes", "textures",   "materials", "clips",     "mixers",
                                             "cues",   "animations", "flares",    "playlists", "models"};
  // Runs parallel to `sections`, and the case numbers of the switch below follow the same order. A
  // section that is added or moved must change in all three places.
  const char* const kinds[] = {"Mesh",     "Texture",       "Material",  "AudioClip", "AudioMixer",
                               "SoundCue", "AnimationClip", "LensFlare", "Playlist",  "Template"};
  std::vector<YAML::Node> lists;
  // All sections are fetched and the top-level keys checked before any asset is made, so a
  // misspelt section is reported even if the budget ends the loop early.
  for (const std::string& section : sections) lists.push_back(top.get(section));
  top.finish(sections);
  std::size_t bytes = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const YAML::Node& list = lists[s];
    if (!list.IsDefined() || list.IsNull()) continue;
    if (!list.IsSequence()) {
      where.fail(list, fmt::format("'{}' is a list of assets, each with a name", sections[s]));
      continue;
    }
    for (const YAML::Node& item : list) {
      // A fresh context for each item: some readers extend `field` when they fail and do not put
      // it back, and that must not show up in the next item's messages.
      ValueContext at{file, problems};
      MapReader keys(item, at);
      std::string name;
      if (!keys.isMap()) {
        at.fail(item, "an asset is a map with at least a name");
        continue;
      }
      if (!keys.require("name", name)) continue;
      at.field = name;
      // Models are added by addModel itself, several assets for one item, so they skip the switch
      // and the add below. Its result is not needed here, because the count of problems decides
      // the outcome.
      if (sections[s] == "models") {
        addModel(item, name, at, contentDir, bytes, maxBytes);
        continue;
      }
      std::shared_ptr<Asset> asset;
      switch (s) {
        case 0: asset = readMesh(item, name, at); break;
        case 1: asset = readTexture(item, name, at, contentDir, pictureFaults_); break;
        case 2: asset = readMaterial(item, name, at, *this); break;
        case 3: asset = readClip(item, name, at, contentDir); break;
        case 4: asset = readMixer(item, name, at, *this); break;
        case 5: asset = readCue(item, name, at, *this); break;
        case 6: asset = readAnimation(item, name, at); break;
        case 7: asset = readFlare(item, name, at); break;
        case 8: asset = readPlaylist(item, name, at, *this); break;
        default: break;
      }
      if (!asset) continue;
      // Each asset is bounded by its own limits; together they must fit too.
      bytes += bytesOf(*asset);
      // The sum covers this file alone and starts at zero for the next. The shift turns bytes into
      // MiB for the message: 268435456 becomes 256.
      if (bytes > maxBytes) {
        at.fail(item, fmt::format("the assets of this file need more than {} MiB", maxBytes >> 20));
        return false;
      }
      // The name is checked against everything in the library, so a duplicate within the file or
      // across files is reported here and the first one stays.
      if (auto added = add(asset, kinds[s]); !added) at.fail(item, added.error());
    }
  }
  return problems.size() == before;
}

// Makes all the checks that need no model data first, then loads the model, charges it to the
// file's budget and adds its parts. `bytes` is the running total of loadDefinitions, so a model is
// measured together with everything before it in the file.
bool AssetLibrary::addModel(const YAML::Node& item, const std::string& name, ValueContext& where,
                            const std::string& contentDir, std::size_t& bytes, std::size_t maxBytes) {
  MapReader keys(item, where);
  keys.get("name");
  std::string file;
  if (!keys.require("file", file) || !keys.finish({"name", "file"})) return false;
  // The comparison below is exact, so "tree.GLB" is refused.
  const std::string extension = std::filesystem::path(file).extension().string();
  if (!staysInside(file))
    return where.fail(keys.get("file"), fmt::format("'{}' must be a path inside the content folder", echo(file)));
  if (extension != ".gltf" && extension != ".glb")
    return where.fail(keys.get("file"), fmt::format("'{}' is not a glTF model (.gltf or .glb)", echo(file)));
  if (!engine_) return where.fail(keys.get("file"), "models are read only by a library that belongs to an engine");
  // Scenes place both by name: a model would quietly stand in for the template file.
  if (!templateFile(name).empty())
    return where.fail(item, fmt::format("the template file templates/{}.yaml has this name already", name));
  const std::string path = (std::filesystem::path(contentDir) / file).string();
  auto loaded = loadGltfModel(*engine_, path, file, name, contentDir);
  if (!loaded) return where.fail(keys.get("file"), loaded.error());
  GltfModel& model = loaded.value();
  // Meshes and textures are counted; the model's materials, animations and skins are not. This
  // happens before the first add, so a model over the budget leaves nothing in the library.
  for (const auto& mesh : model.meshes) bytes += bytesOf(*mesh);
  for (const auto& texture : model.textures) bytes += bytesOf(*texture);
  if (bytes > maxBytes)
    return where.fail(item, fmt::format("the assets of this file need more than {} MiB", maxBytes >> 20));
  // The template first: its name is the one a scene places.
  if (auto added = add(model.model, "Template"); !added) return where.fail(item, added.error());
  // Stops at the first name that is taken and reports it; the && chain below then leaves out the
  // remaining lists.
  const auto addAll = [&](const auto& list, const char* kind) {
    for (const auto& asset : list) {
      if (auto added = add(asset, kind); !added) return where.fail(item, added.error());
    }
    return true;
  };
  return addAll(model.meshes, "Mesh") && addAll(model.materials, "Material") && addAll(model.textures, "Texture") &&
         addAll(model.clips, "AnimationClip") && addAll(model.skins, "SkinBinding");
}

}  // namespace fernway
