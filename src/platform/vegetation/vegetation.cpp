/*
 * Scatters plants over a rectangle or circle around the object and stores them as a list of
 * world-space instances. Each plant takes its place, heading, size and tint from one seeded random
 * sequence, may be dropped onto the ground by a physics ray, and is left out if slope, obstacles
 * or height rule it out. The list is built at start and rebuilt in full by each further Scatter;
 * until then the stored positions do not follow the object.
 */
#include "platform/vegetation/vegetation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.hpp"
#include "platform/core/random.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vegetation/wind.hpp"

namespace fernway {

// Scatter clamps count and maxSlope again and sorts the minimum and maximum pairs itself, so it
// does not depend on the ranges given here.
void Vegetation::describe(Describer<Vegetation>& d) {
  d.summary("Grass, flowers or ferns in the thousands, scattered around the object and drawn instanced")
      .field("mesh", &Vegetation::mesh)
      .doc("the plant: GrassTuft, WildBloom or any mesh standing on its origin")
      .field("material", &Vegetation::material)
      .doc("drawn with it (opaque; untextured draws cost least)")
      .field("count", &Vegetation::count)
      .range(0, kMaxCount)
      .doc("how many plants are scattered")
      .field("area", &Vegetation::area)
      .doc("Rectangle (size) or Circle (radius), across the object's x and z axes")
      .field("size", &Vegetation::size)
      .range(0, 10000)
      .doc("width (x) and depth (z) of the rectangle, in metres")
      .field("radius", &Vegetation::radius)
      .range(0, 10000)
      .doc("radius of the circle, in metres")
      .field("seed", &Vegetation::seed)
      .doc("the same seed places, turns, sizes and tints every plant the same way")
      .field("minScale", &Vegetation::minScale)
      .range(0, 100)
      .doc("smallest size of a plant, times the mesh")
      .field("maxScale", &Vegetation::maxScale)
      .range(0, 100)
      .doc("largest size of a plant, times the mesh")
      .field("color", &Vegetation::color)
      .doc("one end of the tints, times the material's colour")
      .field("colorVariant", &Vegetation::colorVariant)
      .doc("the other end: each plant's tint lies between color and colorVariant")
      .field("swayAmplitude", &Vegetation::swayAmplitude)
      .range(0, 2)
      .doc("how far the top of a 1 m stem leans in the wind, in metres (taller leans more)")
      .field("swaySpeed", &Vegetation::swaySpeed)
      .range(0, 20)
      .doc("how fast plants sway, in radians per second")
      .field("windDirection", &Vegetation::windDirection)
      .range(-1, 1)
      .doc("where the wind blows when the scene has no Wind")
      .field("followGround", &Vegetation::followGround)
      .doc("stand each plant on the collider below it (found once, when the scene starts)")
      .field("groundLayers", &Vegetation::groundLayers)
      .doc("the layers whose colliders count as ground (triggers too)")
      .field("avoidLayers", &Vegetation::avoidLayers)
      .doc("no plant where a solid collider on these layers stands over 0.3 m above the ground (rocks, not floors)")
      .field("maxSlope", &Vegetation::maxSlope)
      .range(0, 90)
      .doc("no plant on ground steeper than this, in degrees")
      .field("heightRange", &Vegetation::heightRange)
      .range(-kWorldLimit, kWorldLimit)
      .doc("lowest and highest world height a plant may stand at (above water, below snow)")
      .field("drawDistance", &Vegetation::drawDistance)
      .range(0, kWorldLimit)
      .doc("farthest a plant is drawn, in metres")
      .field("fadeDistance", &Vegetation::fadeDistance)
      .range(0, kWorldLimit)
      .doc("over this many metres before drawDistance plants thin out, each shrinking into the ground")
      .method("Scatter", &Vegetation::Scatter);
}

void Vegetation::onStart() { Scatter(); }

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void Vegetation::Scatter() {
  // Raised even when no plant results, so a changed number marks every rebuild.
  ++version_;
  instances_.clear();
  // A negative count becomes 0 here, before the conversion to an unsigned size below could turn it
  // into a huge one.
  const int wanted = std::clamp(count, 0, kMaxCount);
  // Null both when ground is not followed and when there is no physics world, so the loop needs to
  // test only this.
  const PhysicsWorld* physics = followGround ? engine().findSystem<PhysicsWorld>() : nullptr;
  if (followGround && !physics) {
    engine().log().warning("Vegetation on '" + object().path() +
                           "' follows no ground: there is no physics world; the plants stand on its plane");
  }
  instances_.reserve(static_cast<std::size_t>(wanted));
  // Going through 32 unsigned bits keeps a negative seed from being sign-extended: -1 becomes
  // 4294967295.
  Random random(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
  const float smallest = std::min(minScale, maxScale), largest = std::max(minScale, maxScale);
  // A ground normal's y is the cosine of its slope, so a limit of 60° asks for about 0.5 and
  // ground at 45°, with 0.707, passes. The small allowance keeps flat ground from failing a limit
  // of 0° through rounding.
  const float minUp = std::cos(glm::radians(std::clamp(maxSlope, 0.0f, 90.0f))) - 1e-4f;
  const float low = std::min(heightRange.x, heightRange.y), high = std::max(heightRange.x, heightRange.y);
  const Transform& t = transform();
  for (int i = 0; i < wanted; ++i) {
    // Every plant draws the same numbers whether or not it is kept, so leaving one out (a rock,
    // a slope) moves no other.
    Vec2 local;
    if (area == VegetationArea::Circle) {
      // The square root spreads plants evenly by area: a draw of 0.25 gives half the radius, and
      // that inner disc holds a quarter of the circle. Without it they would crowd the centre.
      const float r = radius * std::sqrt(random.value());
      const float angle = random.range(0.0f, 2.0f * std::numbers::pi_v<float>);
      local = {r * std::cos(angle), r * std::sin(angle)};
    } else {
      // Braces evaluate left to right, so x is drawn before z. As function arguments the order
      // would be unspecified, and one seed could give different layouts.
      local = {random.range(-0.5f, 0.5f) * size.x, random.range(-0.5f, 0.5f) * size.y};
    }
    VegetationInstance plant;
    plant.heading = random.range(0.0f, 2.0f * std::numbers::pi_v<float>);
    plant.scale = random.range(smallest, largest);
    // One draw blends all three channels, keeping the tint on the line between the two colours:
    // red from 0.2 to 0.6 at 0.25 gives 0.3.
    const float mix = random.value();
    plant.tint = Color(color.r + (colorVariant.r - color.r) * mix, color.g + (colorVariant.g - color.g) * mix,
                       color.b + (colorVariant.b - color.b) * mix, 1.0f);
    plant.position = t.transformPoint(Vec3(local.x, 0.0f, local.y));
    // NaN compares false with everything, so a broken position would slip through the height test
    // below.
    if (!finite(plant.position) || !std::isfinite(plant.scale) || plant.scale <= 0.0f) continue;
    if (physics) {
      // The ray starts as far above the plant as it reaches below, hence twice the length. Without
      // ground in that span the plant is left out.
      const Vec3 from = plant.position + Vec3(0.0f, kGroundSearch, 0.0f);
      const Vec3 down(0.0f, -1.0f, 0.0f);
      const auto ground = physics->raycast(from, down, 2.0f * kGroundSearch, groundLayers, QueryTriggers::Collide);
      if (!ground || ground->normal.y < minUp) continue;
      // The second ray stops short of the ground by the clearance, so only things rising above
      // that block the plant. With a clearance of 0.3 m and ground 20 m down, it runs 19.7 m and
      // passes over a stone 0.2 m high. The distance test keeps its length positive, and an empty
      // mask saves the ray.
      if (avoidLayers.bits != 0 && ground->distance > kAvoidClearance) {
        const auto blocked =
            physics->raycast(from, down, ground->distance - kAvoidClearance, avoidLayers, QueryTriggers::Ignore);
        if (blocked) continue;
      }
      plant.position = ground->point;
    }
    // Tested last, on the height the plant really stands at; both limits are themselves allowed.
    if (plant.position.y < low || plant.position.y > high) continue;
    instances_.push_back(plant);
  }
}

// Wind is registered along with the plants, so both types come with this one call.
void registerVegetationComponents(ComponentRegistry& registry) {
  registry.add<Vegetation>();
  registry.add<Wind>();
}

}  // namespace fernway
