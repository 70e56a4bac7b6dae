#pragma once
// Trees grown from a seed: a trunk and limbs that taper and fork, dressed in the foliage of their
// species. One mesh with the bark and leaves in its vertex colours (its material stays white),
// standing on its origin and growing up +y.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

enum class TreeSpecies { Oak, Pine, Birch, Larch, Willow };

std::optional<TreeSpecies> treeSpeciesNamed(std::string_view name);
const std::vector<std::string>& treeSpeciesNames();

struct TreeShape {
  TreeSpecies species = TreeSpecies::Oak;
  float height = 6.0f;                // metres from the root to the top of the crown
  float spread = 1.0f;                // how wide the crown grows, as a multiple of the species' own
  std::optional<Color> bark, leaves;  // unset: the species' own
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> tree(std::string name, const TreeShape& shape);

}  // namespace fernway::generators
