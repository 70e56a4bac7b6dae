#pragma once
// Moving water's shapes: a waterfall's falling sheets with the foam at their foot, a meandering
// stream and the banks and bed it runs between, and the foam where the sea breaks on a shore.
// Vertex colours carry the water's streaks and foam in their alpha: give them a transparent
// material, lit so that they darken at night.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

// Falls from its origin (the lip) down -y, thrown out along +z; foam spreads at its foot.
struct WaterfallShape {
  float width = 1.2f;
  float height = 2.4f;
  float reach = 0.5f;  // metres the water is thrown out by the time it lands
  float foam = 0.6f;   // 0 to 1: how white its foot and how wide the foam around it
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> waterfall(std::string name, const WaterfallShape& shape);

// Runs along z through its origin, swinging from side to side. The water lies in y = 0; the
// banks part shares its course and holds the bed under the water, the banks rising beside it and
// a skirt that reaches down into the ground around.
struct StreamShape {
  float length = 40.0f;
  float width = 2.0f;    // metres of open water
  float meander = 1.0f;  // metres the course swings to either side
  float bank = 1.2f;     // metres of bank on each side
  Color bed{0.34f, 0.31f, 0.26f, 1.0f};
  Color banks{0.36f, 0.40f, 0.22f, 1.0f};
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> streamWater(std::string name, const StreamShape& shape);
std::shared_ptr<Mesh> streamBanks(std::string name, const StreamShape& shape);

// A band of broken foam lying in y = 0, `length` along x and `depth` along z, thickest along its
// middle line and fading out to both edges.
struct FoamShape {
  float length = 40.0f;
  float depth = 3.0f;
  std::uint32_t seed = 1;
};

std::shared_ptr<Mesh> shoreFoam(std::string name, const FoamShape& shape);

}  // namespace fernway::generators
