#pragma once
// Small plant meshes for Vegetation: each stands on its origin and grows up +y. Their normals
// lean up, so that thin blades light like the ground they grow from; vertex colours darken them
// towards the root, and a vertex's alpha says how much of a plant's tint it takes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/mesh.hpp"

namespace fernway::procedural {

// `blades` tapering blades (3 triangles each) leaning out from a tuft `spread` metres wide.
std::shared_ptr<Mesh> grassTuft(std::string name, float height, float spread, int blades, std::uint32_t seed);
// A thin stem (not tinted) carrying a flat star of `petals` petals `headRadius` wide around a
// yellow heart; the petals take the plant's tint.
std::shared_ptr<Mesh> flower(std::string name, float height, float headRadius, int petals);

}  // namespace fernway::procedural
