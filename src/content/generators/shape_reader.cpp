/*
 * Turns the keys of one mesh entry into a creature, rounded box, moon, glow or cloud. The entry
 * function picks a branch by shape name; the branch reads its keys into local defaults, has the
 * reader check for unknown keys, and calls the generator once all of that has succeeded. Problems
 * go through the shared ValueContext, whose field path is extended for a message and then put
 * back, so later messages still name the right place.
 */
#include "content/generators/shape_reader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "content/generators/creatures.hpp"
#include "content/generators/piece_builder.hpp"
#include "content/generators/sky_shapes.hpp"
#include "content/yaml_reader.hpp"

namespace fernway::generators {

namespace {

// Returns false for a failed read or a value outside lo to hi, both ends allowed. A rejected value
// stays in `value`, so callers must go by the result. The negated test also turns away NaN, which
// fails both comparisons.
template <class T>
bool inRange(MapReader& keys, ValueContext& where, std::string_view key, T& value, T lo, T hi) {
  if (!keys.read(key, value)) return false;
  if (!(value >= lo && value <= hi)) {
    const std::string saved = where.field;
    where.field = saved + "." + std::string(key);
    where.fail(keys.get(key), fmt::format("{} must lie between {} and {}", key, lo, hi));
    where.field = saved;
    return false;
  }
  return true;
}

// The braced list is evaluated in full, left to right, before the call, so one bad key doesn't
// hide problems in the next as a chain of && would.
bool allOf(std::initializer_list<bool> reads) {
  return std::all_of(reads.begin(), reads.end(), [](bool ok) { return ok; });
}

// The constant false result lets a caller report a problem and clear its `ok` in one statement.
bool failAt(MapReader& keys, ValueContext& where, std::string_view key, std::string message) {
  const std::string saved = where.field;
  where.field = saved + "." + std::string(key);
  where.fail(keys.get(key), std::move(message));
  where.field = saved;
  return false;
}

std::shared_ptr<Mesh> readCreature(const std::string& name, MapReader& keys, ValueContext& where) {
  std::string kindName, partName;
  int detail = 10, seed = 1;
  std::vector<Color> colors;
  bool ok =
      allOf({keys.require("kind", kindName), keys.require("part", partName),
             inRange(keys, where, "detail", detail, 4, 32), keys.read("seed", seed), keys.read("colors", colors)});
  // `finish` stands left of && so that it runs even after a failed read and can still report
  // unknown keys.
  ok = keys.finish({"name", "shape", "kind", "part", "detail", "seed", "colors"}) && ok;
  if (!ok) return nullptr;
  const auto kind = creatureKindNamed(kindName);
  if (!kind) {
    failAt(keys, where, "kind",
           fmt::format("unknown creature '{}'; {}", echo(kindName), suggest(kindName, creatureKindNames())));
    return nullptr;
  }
  const auto part = creaturePartNamed(partName);
  // The part is checked against the kind as well, because a part name can be known and still not
  // belong to this creature.
  if (!part || !hasPart(*kind, *part)) {
    failAt(keys, where, "part",
           fmt::format("a {} has no part '{}'; {}", kindName, echo(partName),
                       suggest(partName, creaturePartNames(*kind))));
    return nullptr;
  }
  // Must come before the copy into `slots`, which has three places.
  if (colors.size() > 3) {
    failAt(keys, where, "colors", "colors are [coat, accent, dark], at most three");
    return nullptr;
  }
  CreatureLook look = defaultLook(*kind);
  Color* slots[3] = {&look.coat, &look.accent, &look.dark};
  // Colours replace the defaults by position: a list of two sets coat and accent and leaves dark
  // as the kind has it.
  for (std::size_t i = 0; i < colors.size(); ++i) *slots[i] = colors[i];
  return creature(name, *kind, *part, look, detail, static_cast<std::uint32_t>(seed));
}

}  // namespace

// Each name except "cloud" needs its own branch in readCreatureOrSkyShape; the list lives as long
// as the program, so the reference stays valid.
const std::vector<std::string>& creatureAndSkyShapeNames() {
  static const std::vector<std::string> kNames = {"creature", "rounded-box", "moon", "glow", "cloud"};
  return kNames;
}

// A shape that matches none of the tests is read as a cloud, so callers should check the name
// against creatureAndSkyShapeNames first.
std::shared_ptr<Mesh> readCreatureOrSkyShape(const std::string& shape, const std::string& name, MapReader& keys,
                                             ValueContext& where) {
  if (shape == "creature") return readCreature(name, keys, where);
  if (shape == "rounded-box") {
    Vec3 size(1.0f);
    float radius = 0.1f;
    int segments = 3;
    bool ok = allOf({keys.read("size", size), inRange(keys, where, "radius", radius, 0.0f, 500.0f),
                     inRange(keys, where, "segments", segments, 1, 16)});
    ok = keys.finish({"name", "shape", "size", "radius", "segments"}) && ok;
    // All three sides are tested together after the other keys, and a side of exactly 0 is refused
    // while 1000 is allowed.
    if (ok && !(glm::all(glm::greaterThan(size, Vec3(0.0f))) && glm::all(glm::lessThanEqual(size, Vec3(1000.0f)))))
      ok = failAt(keys, where, "size", "each side of a rounded box lies between 0 and 1000 m");
    return ok ? roundedBox(name, size, radius, segments) : nullptr;
  }
  if (shape == "moon") {
    float radius = 5.0f, phase = 0.5f;
    int segments = 24, seed = 1;
    bool ok =
        allOf({inRange(keys, where, "radius", radius, 0.01f, 1000.0f), inRange(keys, where, "phase", phase, 0.0f, 1.0f),
               inRange(keys, where, "segments", segments, 8, 64), keys.read("seed", seed)});
    ok = keys.finish({"name", "shape", "radius", "phase", "segments", "seed"}) && ok;
    return ok ? moon(name, radius, phase, segments, static_cast<std::uint32_t>(seed)) : nullptr;
  }
  if (shape == "glow") {
    float radius = 10.0f;
    Color color(0.8f, 0.85f, 1.0f, 0.5f);
    int segments = 24;
    bool ok = allOf({inRange(keys, where, "radius", radius, 0.01f, 1000.0f), keys.read("color", color),
                     inRange(keys, where, "segments", segments, 6, 64)});
    ok = keys.finish({"name", "shape", "radius", "color", "segments"}) && ok;
    return ok ? glow(name, radius, color, segments) : nullptr;
  }
  // A cloud.
  float size = 20.0f;
  int puffs = 7, segments = 10, seed = 1;
  // A cloud makes three shells per puff, so the limit of 24 puffs means at most 72 blobs.
  bool ok = allOf({inRange(keys, where, "size", size, 0.1f, 2000.0f), inRange(keys, where, "puffs", puffs, 1, 24),
                   inRange(keys, where, "segments", segments, 6, 24), keys.read("seed", seed)});
  ok = keys.finish({"name", "shape", "size", "puffs", "segments", "seed"}) && ok;
  return ok ? cloud(name, size, puffs, segments, static_cast<std::uint32_t>(seed)) : nullptr;
}

}  // namespace fernway::generators
