/*
 * Reads trees, rocks, basalt, waterfalls, streams and foam from a mesh entry, and the channels,
 * layers and paths of a terrain. For a mesh, readGeneratedMesh picks a reader by shape name; it
 * fills a shape struct that already holds defaults, checks ranges and unknown keys, and calls the
 * generator only if all went well. Ground paint goes through readList, which runs an item reader
 * over each list entry, and touches the terrain after all three lists have passed. The
 * ValueContext is shared throughout, so whoever changes its field path must restore it before
 * returning.
 */
#include "content/generators/shapes.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "content/generators/ground.hpp"
#include "content/generators/rock.hpp"
#include "content/generators/tree.hpp"
#include "content/generators/water.hpp"

namespace fernway::generators {

namespace {

// Whether every read succeeded; a braced list evaluates each read, so every bad key is reported.
bool allOf(std::initializer_list<bool> reads) {
  return std::all_of(reads.begin(), reads.end(), [](bool ok) { return ok; });
}

// Reports under the key's own path, such as "saved.height", then restores the path. It returns
// false in all cases, so callers can return it directly or assign it to `ok`.
bool fail(MapReader& keys, ValueContext& where, std::string_view key, std::string message) {
  const std::string saved = where.field;
  where.field = saved + "." + std::string(key);
  where.fail(keys.get(key), std::move(message));
  where.field = saved;
  return false;
}

// Value and limits share the type T, so a float needs float limits (0.0f, not 0) or the call
// doesn't compile. The negated comparison refuses NaN, and an out-of-range value is left in place
// for the caller to discard.
template <class T>
bool within(MapReader& keys, ValueContext& where, std::string_view key, T& value, T lo, T hi) {
  if (!keys.read(key, value)) return false;
  if (!(value >= lo && value <= hi))
    return fail(keys, where, key, fmt::format("{} must lie between {} and {}", key, lo, hi));
  return true;
}

// Chosen for vectors because the template can't deduce one T from a Vec3 and two floats. It stops
// at the first bad part, so a vector gives one range message even if all three parts are wrong.
bool within(MapReader& keys, ValueContext& where, std::string_view key, Vec3& value, float lo, float hi) {
  if (!keys.read(key, value)) return false;
  for (int i = 0; i < 3; ++i) {
    if (!(value[i] >= lo && value[i] <= hi)) {
      return fail(keys, where, key, fmt::format("each part of {} must lie between {} and {}", key, lo, hi));
    }
  }
  return true;
}

// The seed passes through a signed int, so a negative one wraps instead of failing: -1 becomes
// 4294967295. On a failed read the old seed is kept.
bool readSeed(MapReader& keys, std::uint32_t& seed) {
  int value = static_cast<int>(seed);
  if (!keys.read("seed", value)) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

// A missing key counts as success and leaves `out` empty, which lets the caller tell "not given"
// from a given colour and keep its own default.
bool readColor(MapReader& keys, std::string_view key, std::optional<Color>& out) {
  if (!keys.has(key)) return true;
  Color c;
  if (!keys.read(key, c)) return false;
  out = c;
  return true;
}

std::shared_ptr<Mesh> readTree(MapReader& keys, const std::string& name, ValueContext& where) {
  TreeShape s;
  std::string species;
  bool ok = allOf({keys.require("species", species), within(keys, where, "height", s.height, 0.5f, 40.0f),
                   within(keys, where, "spread", s.spread, 0.2f, 3.0f), readColor(keys, "bark", s.bark),
                   readColor(keys, "leaves", s.leaves), readSeed(keys, s.seed)});
  // The species is looked up after the other reads succeed, so a message about an unknown name
  // doesn't come on top of one about a failed read.
  if (ok) {
    if (const auto named = treeSpeciesNamed(species)) {
      s.species = *named;
    } else {
      ok = fail(keys, where, "species",
                fmt::format("unknown species '{}'; {}", echo(species), suggest(species, treeSpeciesNames())));
    }
  }
  // Placed left of && so unknown keys are reported even when a value was already refused.
  ok = keys.finish({"name", "shape", "species", "height", "spread", "bark", "leaves", "seed"}) && ok;
  return ok ? tree(name, s) : nullptr;
}

std::shared_ptr<Mesh> readRock(MapReader& keys, const std::string& name, ValueContext& where) {
  RockShape s;
  std::optional<Color> stone, moss;
  // `finish` is the last element, and a braced list is evaluated in order, so it runs after all
  // the reads. The limits for roughness, detail, sink and point equal the clamps in rock(), which
  // therefore leave accepted values as they are.
  const bool ok = allOf(
      {within(keys, where, "size", s.size, 0.02f, 100.0f), within(keys, where, "roughness", s.roughness, 0.0f, 1.0f),
       within(keys, where, "detail", s.detail, 0, 3), within(keys, where, "moss", s.moss, 0.0f, 1.0f),
       within(keys, where, "sink", s.sink, 0.0f, 0.9f), within(keys, where, "point", s.point, 0.0f, 1.0f),
       readColor(keys, "color", stone), readColor(keys, "mossColor", moss), readSeed(keys, s.seed),
       keys.finish(
           {"name", "shape", "size", "roughness", "detail", "moss", "sink", "point", "color", "mossColor", "seed"})});
  // The struct's own colour is the fallback, so an entry without `color` keeps the stone grey set
  // in RockShape.
  s.stone = stone.value_or(s.stone);
  s.mossColor = moss.value_or(s.mossColor);
  return ok ? rock(name, s) : nullptr;
}

std::shared_ptr<Mesh> readBasalt(MapReader& keys, const std::string& name, ValueContext& where) {
  BasaltShape s;
  std::optional<Color> stone, lichen;
  const bool ok =
      allOf({within(keys, where, "radius", s.radius, 0.05f, 50.0f),
             within(keys, where, "height", s.height, 0.05f, 100.0f), within(keys, where, "columns", s.columns, 1, 19),
             within(keys, where, "lichen", s.lichen, 0.0f, 1.0f), within(keys, where, "sink", s.sink, 0.0f, 0.9f),
             readColor(keys, "color", stone), readColor(keys, "lichenColor", lichen), readSeed(keys, s.seed),
             keys.finish(
                 {"name", "shape", "radius", "height", "columns", "lichen", "sink", "color", "lichenColor", "seed"})});
  s.stone = stone.value_or(s.stone);
  s.lichenColor = lichen.value_or(s.lichenColor);
  return ok ? basalt(name, s) : nullptr;
}

std::shared_ptr<Mesh> readWaterfall(MapReader& keys, const std::string& name, ValueContext& where) {
  WaterfallShape s;
  bool ok = allOf({within(keys, where, "width", s.width, 0.05f, 50.0f),
                   within(keys, where, "height", s.height, 0.05f, 100.0f),
                   within(keys, where, "reach", s.reach, 0.0f, 20.0f), within(keys, where, "foam", s.foam, 0.0f, 1.0f),
                   readSeed(keys, s.seed), keys.finish({"name", "shape", "width", "height", "reach", "foam", "seed"})});
  return ok ? waterfall(name, s) : nullptr;
}

// A stream is made as two meshes, water and banks, from the same StreamShape. Two entries with
// equal keys and seed but different parts thus hand the same parameters to both generators.
std::shared_ptr<Mesh> readStream(MapReader& keys, const std::string& name, ValueContext& where) {
  StreamShape s;
  std::string part = "water";
  std::optional<Color> bed, banks;
  bool ok =
      allOf({keys.read("part", part), within(keys, where, "length", s.length, 1.0f, 500.0f),
             within(keys, where, "width", s.width, 0.1f, 50.0f), within(keys, where, "meander", s.meander, 0.0f, 50.0f),
             within(keys, where, "bank", s.bank, 0.1f, 20.0f), readColor(keys, "bed", bed),
             readColor(keys, "banks", banks), readSeed(keys, s.seed),
             keys.finish({"name", "shape", "part", "length", "width", "meander", "bank", "bed", "banks", "seed"})});
  // Checked before the choice at the end, which would otherwise take any name other than "water"
  // for the banks.
  if (ok && part != "water" && part != "banks") {
    ok = fail(keys, where, "part", fmt::format("unknown part '{}'; {}", echo(part), suggest(part, {"water", "banks"})));
  }
  s.bed = bed.value_or(s.bed);
  s.banks = banks.value_or(s.banks);
  if (!ok) return nullptr;
  return part == "water" ? streamWater(name, s) : streamBanks(name, s);
}

std::shared_ptr<Mesh> readFoam(MapReader& keys, const std::string& name, ValueContext& where) {
  FoamShape s;
  const bool ok =
      allOf({within(keys, where, "length", s.length, 0.5f, 1000.0f), within(keys, where, "depth", s.depth, 0.1f, 50.0f),
             readSeed(keys, s.seed), keys.finish({"name", "shape", "length", "depth", "seed"})});
  return ok ? shoreFoam(name, s) : nullptr;
}

// Reads one entry of the `layers` list. The caller has already set the field path to that entry,
// so `within` adds its key to it.
bool readLayer(const YAML::Node& node, ValueContext& where, GroundLayer& layer) {
  MapReader keys(node, where);
  if (!keys.isMap()) return where.fail(node, "a layer is a map with a color and its height and slope ranges");
  bool ok = allOf({keys.require("color", layer.color), keys.read("height", layer.height),
                   keys.read("slope", layer.slope), within(keys, where, "blend", layer.blend, 0.0f, 1.0f),
                   keys.finish({"color", "height", "slope", "blend"})});
  // x is the low end and y the high end: [2, 1] is refused, while [1, 1] passes. The test waits
  // for `ok`, since a failed read leaves nothing worth comparing.
  if (ok && (layer.height.x > layer.height.y || layer.slope.x > layer.slope.y)) {
    ok = where.fail(node, "a layer's height and slope ranges run from low to high");
  }
  return ok;
}

bool readPath(const YAML::Node& node, ValueContext& where, GroundPath& path) {
  MapReader keys(node, where);
  if (!keys.isMap()) return where.fail(node, "a path is a map with its points, width and color");
  bool ok = allOf({keys.require("points", path.points), within(keys, where, "width", path.width, 0.05f, 50.0f),
                   keys.read("color", path.color), keys.finish({"points", "width", "color"})});
  // An empty list is refused although the key is present; a single point is enough.
  if (ok && (path.points.empty() || path.points.size() > 256)) {
    ok = where.fail(node, "a path has 1 to 256 points");
  }
  return ok;
}

bool readChannel(const YAML::Node& node, ValueContext& where, GroundChannel& channel) {
  MapReader keys(node, where);
  if (!keys.isMap()) return where.fail(node, "a channel is a map with its points, width and level");
  bool ok =
      allOf({keys.require("points", channel.points), within(keys, where, "width", channel.width, 0.1f, 100.0f),
             within(keys, where, "level", channel.level, -100.0f, 100.0f), keys.finish({"points", "width", "level"})});
  if (ok && (channel.points.empty() || channel.points.size() > 256)) {
    ok = where.fail(node, "a channel has 1 to 256 points");
  }
  return ok;
}

// Appends the entries of an optional list to `out`, calling `read` on each with a fresh T. Entries
// that failed are appended as well, so `out` is fit for use only when the result is true.
template <class T, class Read>
bool readList(MapReader& keys, ValueContext& where, std::string_view key, std::size_t most, std::vector<T>& out,
              Read read) {
  const YAML::Node list = keys.get(key);
  // A missing key or an empty value means no entries, which is not a problem.
  if (!list.IsDefined() || list.IsNull()) return true;
  const std::string saved = where.field;
  where.field = saved + "." + std::string(key);
  bool ok = true;
  // A list that is too long is refused whole, before any entry is read.
  if (!list.IsSequence() || list.size() > most) {
    ok = where.fail(list, fmt::format("{} is a list of at most {}", key, most));
  } else {
    for (std::size_t i = 0; i < list.size(); ++i) {
      where.field = fmt::format("{}.{}[{}]", saved, key, i);
      T item;
      // `read` comes first so that later entries are still checked after a bad one. In the third
      // layer a bad blend is reported under a path ending in "layers[2].blend", as indices start
      // at 0.
      ok = read(list[i], where, item) && ok;
      out.push_back(std::move(item));
    }
  }
  where.field = saved;
  return ok;
}

}  // namespace

// These names must match the tests in readGeneratedMesh: one added here alone would pass
// isGeneratedShape and then give a null mesh.
const std::vector<std::string>& generatedShapeNames() {
  static const std::vector<std::string> names = {"tree", "rock", "basalt", "waterfall", "stream", "foam"};
  return names;
}

bool isGeneratedShape(std::string_view shape) {
  const auto& names = generatedShapeNames();
  return std::find(names.begin(), names.end(), shape) != names.end();
}

// An unknown shape returns null without reporting a problem, so callers should ask
// isGeneratedShape first.
std::shared_ptr<Mesh> readGeneratedMesh(std::string_view shape, MapReader& keys, const std::string& name,
                                        ValueContext& where) {
  if (shape == "tree") return readTree(keys, name, where);
  if (shape == "rock") return readRock(keys, name, where);
  if (shape == "basalt") return readBasalt(keys, name, where);
  if (shape == "waterfall") return readWaterfall(keys, name, where);
  if (shape == "stream") return readStream(keys, name, where);
  if (shape == "foam") return readFoam(keys, name, where);
  return nullptr;
}

// The key names here must agree with kGroundPaintKeys, which the terrain's list of known keys
// relies on. No `finish` is called, as the same map holds the terrain's other keys.
bool readGroundPaint(MapReader& keys, ValueContext& where, Mesh* field, std::uint32_t seed) {
  std::vector<GroundChannel> channels;
  std::vector<GroundLayer> layers;
  std::vector<GroundPath> paths;
  const bool ok = allOf({readList(keys, where, "channels", 16, channels, readChannel),
                         readList(keys, where, "layers", 16, layers, readLayer),
                         readList(keys, where, "paths", 32, paths, readPath)});
  // Nothing is applied if any list had a problem, so a terrain is never half painted by a bad
  // entry. Channels are cut first, so the paint is laid on the ground in its final shape.
  if (ok && field) {
    cutChannels(*field, channels);
    paintGround(*field, layers, paths, seed);
  }
  return ok;
}

}  // namespace fernway::generators
