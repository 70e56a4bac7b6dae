#pragma once
// Pieces that the generators join into one mesh: closed blobs and rounded limbs, each coloured
// per vertex, with smooth normals.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

class PieceBuilder {
 public:
  // Where a point of the unit sphere goes (a blob's shape), and its colour there.
  using Place = std::function<Vec3(const Vec3& unit)>;
  using Shade = std::function<Color(const Vec3& unit, const Vec3& at)>;

  explicit PieceBuilder(std::string name);

  // A closed surface: the unit sphere, `segments` around and half as many from pole to pole,
  // carried point by point by `place` (which may stretch and turn it, never mirror it).
  void blob(int segments, const Place& place, const Shade& shade);
  // An ellipsoid with radii `radii`, turned by `turn` and set at `centre`; `bumps` scales each
  // radius (1: none).
  void ellipsoid(const Vec3& centre, const Vec3& radii, const Quat& turn, int segments, const Shade& shade,
                 const std::function<float(const Vec3& unit)>& bumps = {});
  // A tube through the spine's points (xyz; w the radius there), rounded off at both ends.
  // `shade` takes the share of the way along the spine, 0 to 1.
  void limb(std::span<const Vec4> spine, int segments, const std::function<Color(float along)>& shade);

  // The mesh with normals made from its triangles.
  std::shared_ptr<Mesh> finish();

 private:
  void faceOutward(std::size_t firstIndex, const std::vector<Vec3>& inside);

  std::shared_ptr<Mesh> mesh_;
};

// A box of `size` with its edges and corners rounded off by `radius` (at most half the smallest
// side: then its smallest faces are half spheres), twice `segments` across each face.
std::shared_ptr<Mesh> roundedBox(std::string name, Vec3 size, float radius, int segments);

// Smooth noise in [0, 1] over the unit sphere, `frequency` bumps or so across, the same for the
// same seed.
float sphereNoise(const Vec3& unit, float frequency, std::uint32_t seed);

}  // namespace fernway::generators
