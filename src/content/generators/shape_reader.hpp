#pragma once
// The generated shapes of an assets file's `meshes`: creatures, rounded boxes, the moon and its
// glow, clouds. Their keys are in docs/scene-files.md.

#include <memory>
#include <string>
#include <vector>

#include "content/value_reader.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::generators {

// The shape names read here.
const std::vector<std::string>& creatureAndSkyShapeNames();

// Reads the mesh `name` of a generated `shape` from `keys` (all of its keys, reporting unknown
// ones); null, with a problem through `where`, when a key is bad or out of range.
std::shared_ptr<Mesh> readCreatureOrSkyShape(const std::string& shape, const std::string& name, MapReader& keys,
                                             ValueContext& where);

}  // namespace fernway::generators
