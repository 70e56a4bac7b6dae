#pragma once
// Meshes and textures made in code, so that scenes need no model or image files.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::procedural {

// All meshes are centred on the origin (the terrain and plane lie in y = 0, the others stand on
// their middle), with outward normals and texture coordinates.
std::shared_ptr<Mesh> plane(std::string name, Vec2 size, int segments);
std::shared_ptr<Mesh> box(std::string name, Vec3 size);
std::shared_ptr<Mesh> sphere(std::string name, float radius, int segments);
std::shared_ptr<Mesh> capsule(std::string name, float radius, float height, int segments);
std::shared_ptr<Mesh> cylinder(std::string name, float radius, float height, int segments);
std::shared_ptr<Mesh> cone(std::string name, float radius, float height, int segments);
// A height field of resolution × resolution cells over `size`, heights in [0, height], the same
// for the same seed.
std::shared_ptr<Mesh> terrain(std::string name, Vec2 size, int resolution, float height, std::uint32_t seed);

// Smooth value noise in [0, 1], a few octaves; the same for the same seed.
float fractalNoise(float x, float z, std::uint32_t seed);

std::shared_ptr<Texture> solid(std::string name, Color color);
std::shared_ptr<Texture> checker(std::string name, int size, int cells, Color a, Color b);
// Top row `top`, bottom row `bottom`.
std::shared_ptr<Texture> gradient(std::string name, int size, Color top, Color bottom);
std::shared_ptr<Texture> noise(std::string name, int size, Color a, Color b, std::uint32_t seed);
// A colour-grading lookup strip of `slices` slices (2 to 64) that maps each colour c to
// c × gain + lift: white and black leave the image as it is.
std::shared_ptr<Texture> lookup(std::string name, int slices, Color gain, Color lift);

// One frame (0 to 15, then round again) of light caught by rippling water: a bright web over
// `cells` × `cells` cells that tiles.
std::shared_ptr<Texture> caustics(std::string name, int size, int cells, int frame, Color dark, Color light);

}  // namespace fernway::procedural
