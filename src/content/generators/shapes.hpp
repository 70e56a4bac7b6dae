#pragma once
// The generators' shapes as a mesh entry of an assets file names them, with their parameters.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/value_reader.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::generators {

const std::vector<std::string>& generatedShapeNames();
bool isGeneratedShape(std::string_view shape);

// The mesh of a generated shape; null, with problems added through `where`, when a parameter is
// missing, unknown or out of range.
std::shared_ptr<Mesh> readGeneratedMesh(std::string_view shape, MapReader& keys, const std::string& name,
                                        ValueContext& where);

// A terrain's `channels`, cut into `field`, and its `layers` and `paths`, painted onto it, when it
// is made (null: only read). The keys they take, for the terrain's list of known keys.
bool readGroundPaint(MapReader& keys, ValueContext& where, Mesh* field, std::uint32_t seed);
inline const std::vector<std::string> kGroundPaintKeys = {"channels", "layers", "paths"};

}  // namespace fernway::generators
