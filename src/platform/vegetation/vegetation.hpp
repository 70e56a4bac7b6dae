#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/layers.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

enum class VegetationArea { Rectangle = 0, Circle = 1 };
FERNWAY_ENUM(VegetationArea, Rectangle, Circle)

// One plant of a Vegetation, in world space.
struct VegetationInstance {
  Vec3 position{0.0f};
  float heading = 0.0f;  // radians about the vertical
  float scale = 1.0f;
  Color tint = Color::white();
};

// Grass, flowers or ferns in the thousands: `count` copies of `mesh` scattered over an area
// around the object (a rectangle `size` wide and deep, or a circle of `radius`, across the
// object's own x and z axes), each turned, sized and tinted at random but the same for the same
// `seed`. With `followGround` each plant stands where a ray straight down from above meets a
// collider on `groundLayers` (triggers included, once, when the scene starts); plants whose ray
// finds no ground, a slope steeper than `maxSlope`, a height outside `heightRange` or something
// solid on `avoidLayers` standing over 0.3 m above the ground are left out. The renderer draws them instanced, swaying
// along the world's Wind (else `windDirection`), and thins them out over `fadeDistance` before `drawDistance`, each
// plant shrinking into the ground at a distance of its own. A mesh vertex's alpha says how much of the plant's tint it
// takes (a flower's stem none, its petals all).
class Vegetation : public Component {
  FERNWAY_COMPONENT(Vegetation)

 public:
  AssetRef<Mesh> mesh;
  AssetRef<Material> material;
  int count = 1000;
  VegetationArea area = VegetationArea::Rectangle;
  Vec2 size{20.0f, 20.0f};
  float radius = 10.0f;
  int seed = 1;
  float minScale = 0.8f;
  float maxScale = 1.2f;
  Color color = Color::white();
  Color colorVariant = Color::white();
  float swayAmplitude = 0.1f;
  float swaySpeed = 1.6f;
  Vec3 windDirection{1.0f, 0.0f, 0.3f};
  bool followGround = true;
  LayerMask groundLayers = LayerMask::all();
  LayerMask avoidLayers = LayerMask::none();
  float maxSlope = 40.0f;
  Vec2 heightRange{-10000.0f, 10000.0f};
  float drawDistance = 40.0f;
  float fadeDistance = 8.0f;

  static constexpr int kMaxCount = 100000;
  // Rays start this far above the object and reach as far below it.
  static constexpr float kGroundSearch = 50.0f;
  // What stands lower than this over the ground does not keep plants away: a flat floor under a
  // relief, which the relief dips below here and there, is no rock.
  static constexpr float kAvoidClearance = 0.3f;

  static void describe(Describer<Vegetation>& d);

  // Places the plants anew from the fields (the renderer uploads them again).
  void Scatter();
  const std::vector<VegetationInstance>& instances() const { return instances_; }
  // Grows with every Scatter.
  std::uint64_t version() const { return version_; }

  void onStart() override;

 private:
  std::vector<VegetationInstance> instances_;
  std::uint64_t version_ = 0;
};

// Makes Vegetation and Wind known to scene files.
void registerVegetationComponents(ComponentRegistry& registry);

}  // namespace fernway
