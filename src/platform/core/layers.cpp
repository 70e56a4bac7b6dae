/*
 * Keeps a fixed table of layer names, searched linearly to turn a name into its number.
 */
#include "platform/core/layers.hpp"

namespace fernway {

Layers::Layers() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
}

void Layers::setName(int layer, std::string name) {
  if (layer >= 0 && layer < kLayerCount) names_[static_cast<std::size_t>(layer)] = std::move(name);
}

int Layers::nameToLayer(std::string_view name) const {
  // Unnamed slots hold empty strings, so without this an empty name would match layer 3 in the
  // default table.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

std::string_view Layers::layerToName(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return {};
  // The view points into names_, so renaming this layer can invalidate it.
  return names_[static_cast<std::size_t>(layer)];
}

}  // namespace fernway
