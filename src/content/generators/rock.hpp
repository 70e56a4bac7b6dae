#pragma once
// Stones made from a seed: faceted boulders pushed about by noise and basalt in clustered
// hexagonal columns, with moss or lichen where their tops face the sky. Both stand on the ground
// line y = 0 and reach a share of their height below it, so they sit in the ground rather than
// on it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

struct RockShape {
  Vec3 size{1.2f, 0.8f, 1.0f};  // metres across, above the ground, and deep
  float roughness = 0.35f;      // 0 to 1: how far noise pushes the surface in and out
  int detail = 2;               // 0 to 3: how finely it is faceted
  float moss = 0.4f;            // 0 to 1: how much of its top the moss covers
  float sink = 0.25f;           // the share of its height buried below the ground line
  float point = 0.0f;           // 0 to 1: how much it narrows to its top (1: a peak)
  Color stone{0.52f, 0.51f, 0.48f, 1.0f};
  Color mossColor{0.30f, 0.42f, 0.18f, 1.0f};
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> rock(std::string name, const RockShape& shape);

struct BasaltShape {
  float radius = 1.2f;  // metres from the middle to the outer columns
  float height = 2.0f;  // metres the tallest column stands above the ground
  int columns = 7;      // 1 to 19, packed in rings around the middle
  float lichen = 0.5f;  // 0 to 1: how much of the column tops the lichen covers
  float sink = 0.2f;
  Color stone{0.16f, 0.16f, 0.18f, 1.0f};
  Color lichenColor{0.55f, 0.56f, 0.46f, 1.0f};
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> basalt(std::string name, const BasaltShape& shape);

}  // namespace fernway::generators
