#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fernway {

inline constexpr int kLayerCount = 32;

// A set of layers, one bit each.
struct LayerMask {
  std::uint32_t bits = 0;

  static constexpr LayerMask none() { return {0}; }
  static constexpr LayerMask all() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask of(int layer) { return {layer >= 0 && layer < kLayerCount ? 1u << layer : 0u}; }
  constexpr bool contains(int layer) const { return layer >= 0 && layer < kLayerCount && (bits >> layer) & 1u; }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
  constexpr LayerMask operator|(LayerMask other) const { return {bits | other.bits}; }
};

// The 32 named layers. Layers 0, 1, 2, 4 and 5 carry the usual built-in names.
class Layers {
 public:
  Layers();
  void setName(int layer, std::string name);
  // -1 for a name no layer carries.
  int nameToLayer(std::string_view name) const;
  std::string_view layerToName(int layer) const;

 private:
  std::array<std::string, kLayerCount> names_;
};

}  // namespace fernway
