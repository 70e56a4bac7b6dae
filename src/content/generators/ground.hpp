#pragma once
// Paints a height field's vertex colours in layers by height and slope (grass in the hollows,
// scree on the steeps, snow on the tops), with paths worn across it.

#include <cstdint>
#include <vector>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

struct GroundLayer {
  Color color = Color::white();
  Vec2 height{0.0f, 1.0f};  // where it lies, as shares of the field's range of heights
  Vec2 slope{0.0f, 90.0f};  // degrees from level
  float blend = 0.1f;       // how soft its edges are, as a share of the height range (and of 90°)
};

struct GroundPath {
  std::vector<Vec2> points;  // x, z on the field, in metres from its middle
  float width = 1.2f;
  Color color{0.50f, 0.42f, 0.30f, 1.0f};
};

// A bed levelled along a course for water to run in: within half its width the ground lies at
// `level`, over the other half it rises or falls back to where it was.
struct GroundChannel {
  std::vector<Vec2> points;  // x, z on the field
  float width = 6.0f;
  float level = 0.0f;  // height in the field's own frame
};

// Levels the field along each channel and works out its normals again.
void cutChannels(Mesh& field, const std::vector<GroundChannel>& channels);

// The first layer covers everything; each after it paints over where it holds. Needs the mesh's
// normals.
void paintGround(Mesh& field, const std::vector<GroundLayer>& layers, const std::vector<GroundPath>& paths,
                 std::uint32_t seed);

}  // namespace fernway::generators
