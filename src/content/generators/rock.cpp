/*
 * Builds two kinds of stone mesh from a seed and a parameter struct. A rock starts as an icosphere
 * whose shared points are pushed by noise, stretched to the wanted height and then coloured face
 * by face; a basalt cluster is a set of separate six-sided prisms on a hexagonal lattice. Both
 * hand coloured triangles to a MeshBuilder, along with a point inside the stone, and mark the mesh
 * changed once the last one is in. Random draws happen in a fixed sequence, so adding, dropping or
 * moving one changes the stone that an existing seed gives.
 */
#include "content/generators/rock.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "content/generators/mesh_builder.hpp"

namespace fernway::generators {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Alpha is kept and nothing is clamped, so a factor above 1 can push a channel past 1.
Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mixed(const Color& a, const Color& b, float t) {
  return {glm::mix(a.r, b.r, t), glm::mix(a.g, b.g, t), glm::mix(a.b, b.b, t), 1.0f};
}

// Faces hold indices into `points`, so moving a point moves all the faces around it and the
// surface stays closed.
struct Sphere {
  std::vector<Vec3> points;
  std::vector<std::array<std::uint32_t, 3>> faces;
};

// A unit icosahedron split `detail` times, every point pushed back out onto the sphere.
Sphere icosphere(int detail) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  Sphere s;
  for (const Vec3& p :
       {Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0), Vec3(0, -1, t), Vec3(0, 1, t), Vec3(0, -1, -t),
        Vec3(0, 1, -t), Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)}) {
    s.points.push_back(glm::normalize(p));
  }
  s.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  // Each pass turns a face into four: 20 faces become 80, 320 and then 1280 at detail 3.
  for (int d = 0; d < detail; ++d) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
    const auto middle = [&](std::uint32_t a, std::uint32_t b) {
      // The smaller index goes first, so the two faces that share an edge find the same middle
      // point. Without that the edge would get two points, and noise could no longer move them as
      // one.
      const auto key = std::minmax(a, b);
      const auto [it, added] = middles.try_emplace(key, static_cast<std::uint32_t>(s.points.size()));
      if (added) s.points.push_back(glm::normalize(s.points[a] + s.points[b]));
      return it->second;
    };
    std::vector<std::array<std::uint32_t, 3>> finer;
    for (const auto& f : s.faces) {
      const std::uint32_t ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
      // Three corner triangles and the central one, all wound the same way round as the face they
      // replace.
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    s.faces = std::move(finer);
  }
  return s;
}

}  // namespace

std::shared_ptr<Mesh> rock(std::string name, const RockShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  Sphere s = icosphere(std::clamp(shape.detail, 0, 3));
  Random random(shape.seed);
  // A stretch along a random direction first, so stones of one seed family are not all round.
  const Vec3 offset(random.range(0.0f, 50.0f), random.range(0.0f, 50.0f), random.range(0.0f, 50.0f));
  // The buried part is a share of the visible height and comes on top of it: height 0.8 with sink
  // 0.25 puts 0.2 below ground, 1.0 in all.
  const float below = shape.size.y * std::clamp(shape.sink, 0.0f, 0.9f);
  float low = 1e9f, high = -1e9f;
  for (Vec3& p : s.points) {
    // Subtracting 0.5 lets the noise push inwards as well as outwards. A bump of 0.2 at roughness
    // 0.35 scales the point by 1 + 0.2 * 2 * 0.35 = 1.14.
    const float bump = noise3(p * 1.6f + offset, shape.seed, 3) - 0.5f;
    Vec3 q = p * (1.0f + bump * 2.0f * std::clamp(shape.roughness, 0.0f, 1.0f));
    // Flatter underneath: stones settle on their broad side.
    if (q.y < 0.0f) q.y *= 0.7f;
    // Runs from 0 at y = -1 to 1 at y = 1, so narrowing grows with height: with `point` at 1, a
    // point at y = 0 keeps half its width and one at y = 1 or above ends on the axis.
    const float up = std::clamp(q.y * 0.5f + 0.5f, 0.0f, 1.0f);
    q.x *= 1.0f - std::clamp(shape.point, 0.0f, 1.0f) * up;
    q.z *= 1.0f - std::clamp(shape.point, 0.0f, 1.0f) * up;
    // Height stays unscaled here, because the next loop needs the final `low` and `high` of all
    // points to map them to -below and size.y.
    p = Vec3(q.x * shape.size.x * 0.5f, q.y, q.z * shape.size.z * 0.5f);
    low = std::min(low, p.y), high = std::max(high, p.y);
  }
  // From the buried foot to the top, whatever the noise did to either.
  for (Vec3& p : s.points) p.y = (p.y - low) / std::max(high - low, 1e-6f) * (shape.size.y + below) - below;
  const Vec3 inside(0.0f, shape.size.y * 0.4f - below * 0.5f, 0.0f);
  const std::uint32_t mossSeed = shape.seed ^ 0x5bd1e995u;
  for (const auto& f : s.faces) {
    const Vec3 &a = s.points[f[0]], &b = s.points[f[1]], &c = s.points[f[2]];
    Vec3 n = glm::cross(b - a, c - a);
    // The normal is turned away from the inside point, since the moss test below reads n.y as how
    // far the face looks up.
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) n = -n;
    n = glm::normalize(n);
    const float tone = 0.82f + 0.3f * random.next();
    std::array<Color, 3> colours;
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = s.points[f[k]];
      // Moss where the face looks up, broken up by noise; damp and dark just above the ground.
      const float patchy = noise3(p * 2.5f, mossSeed, 2);
      const float upper = p.y / std::max(shape.size.y, 0.01f) - 0.5f;
      // With moss 0.4 a face starts to gain from its slope at n.y above 0.6: n.y 0.8 halfway up,
      // with patchy at 0.5, gives 0.2 * 3 = 0.6. The test for zero is needed because the height
      // term alone could still colour the top of a stone that should be bare.
      const float mossy =
          shape.moss > 0.0f
              ? std::clamp((n.y - (1.0f - shape.moss)) * 3.0f + (patchy - 0.5f) * 1.5f + upper * 1.2f, 0.0f, 1.0f)
              : 0.0f;
      // Full at the ground line and below, gone at a quarter of the height; the colour there is
      // darkened by up to a quarter, moss included.
      const float damp = std::clamp(1.0f - p.y / std::max(shape.size.y * 0.25f, 0.01f), 0.0f, 1.0f);
      colours[static_cast<std::size_t>(k)] =
          scaled(mixed(scaled(shape.stone, tone), shape.mossColor, mossy), 1.0f - 0.25f * damp);
    }
    build.facet(a, b, c, inside, colours[0], colours[1], colours[2]);
  }
  mesh->markChanged();
  return mesh;
}

std::shared_ptr<Mesh> basalt(std::string name, const BasaltShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  Random random(shape.seed);
  // The limit of 19 matches the 1 + 6 + 12 centres listed below, which are indexed by column
  // number.
  const int count = std::clamp(shape.columns, 1, 19);
  // Rings of 1, 6 and 12 columns; a column is as wide as the spacing lets it be.
  const float rings = count <= 1 ? 0.0f : count <= 7 ? 1.0f : 2.0f;
  const float spacing = rings > 0.0f ? shape.radius / rings : shape.radius;
  // Lattice neighbours would touch at a corner radius of spacing / sqrt(3), about 0.577 of the
  // spacing, so 0.56 leaves a narrow gap before the random changes.
  const float columnRadius = spacing * 0.56f;
  std::vector<Vec2> centres = {Vec2(0.0f)};
  for (int i = 0; i < 6; ++i) {
    const float a = kPi / 3.0f * static_cast<float>(i) + kPi / 6.0f;
    centres.emplace_back(std::cos(a) * spacing, std::sin(a) * spacing);
  }
  for (int i = 0; i < 12; ++i) {
    const float a = kPi / 6.0f * static_cast<float>(i) + kPi / 6.0f;
    // The outer ring is a hexagon too: its corners lie two spacings out, in line with the inner
    // ring, and the columns between them sqrt(3) spacings out. A count of 10 fills three places of
    // this ring.
    const float r = spacing * (i % 2 == 0 ? 2.0f : std::sqrt(3.0f));
    centres.emplace_back(std::cos(a) * r, std::sin(a) * r);
  }
  const float below = shape.height * std::clamp(shape.sink, 0.0f, 0.9f);
  const std::uint32_t lichenSeed = shape.seed ^ 0x27d4eb2du;
  for (int c = 0; c < count; ++c) {
    const Vec2 centre =
        centres[static_cast<std::size_t>(c)] + Vec2(random.range(-0.06f, 0.06f), random.range(-0.06f, 0.06f)) * spacing;
    const float fromMiddle = glm::length(centre) / std::max(shape.radius, 1e-3f);
    // Tallest in the middle, stepping down outwards, each a little apart from its neighbours.
    const float top = shape.height * std::clamp((1.0f - 0.55f * fromMiddle) * random.range(0.6f, 1.0f), 0.12f, 1.0f);
    const Vec3 tilt(random.range(-0.25f, 0.25f), 1.0f, random.range(-0.25f, 0.25f));
    const float r = columnRadius * random.range(0.85f, 1.0f);
    const float tone = random.range(0.8f, 1.15f);
    std::array<Vec3, 6> low, high;
    const float turn = random.range(-0.15f, 0.15f);
    for (int k = 0; k < 6; ++k) {
      const float a = kPi / 3.0f * static_cast<float>(k) + turn;
      const Vec2 corner = centre + Vec2(std::cos(a), std::sin(a)) * r * random.range(0.9f, 1.05f);
      low[static_cast<std::size_t>(k)] = Vec3(corner.x, -below, corner.y);
      // The top sloped along `tilt`, as columns break.
      const float rise = (corner.x - centre.x) * tilt.x + (corner.y - centre.y) * tilt.z;
      high[static_cast<std::size_t>(k)] = Vec3(corner.x, top + rise, corner.y);
    }
    const Vec3 inside(centre.x, top * 0.5f, centre.y);
    const Vec3 topCentre(centre.x, top, centre.y);
    const float patch = noise3(Vec3(centre.x, 0.0f, centre.y) * 1.3f, lichenSeed, 2);
    // At 0.5 the noise alone decides, at 1 a full unit is added to it, and the last factor keeps 0
    // bare whatever the noise gives. One value serves the whole column.
    const float lichen =
        std::clamp((shape.lichen - 0.5f) * 2.0f + patch, 0.0f, 1.0f) * (shape.lichen > 0.0f ? 1.0f : 0.0f);
    const Color dark = scaled(shape.stone, tone);
    const Color rim = mixed(dark, shape.lichenColor, lichen * 0.8f);
    const Color cap = mixed(scaled(dark, 1.25f), shape.lichenColor, lichen);
    for (int k = 0; k < 6; ++k) {
      const auto i = static_cast<std::size_t>(k), j = static_cast<std::size_t>((k + 1) % 6);
      // Sides: darker and wetter at the foot, lichen creeping over the upper edge.
      const Color foot = scaled(dark, 0.7f);
      build.facet(low[i], low[j], high[j], inside, foot, foot, rim);
      build.facet(low[i], high[j], high[i], inside, foot, rim, rim);
      // The cap slopes and its low edge may dip under the column's middle, so its inside point is
      // moved down from top / 2 to -top / 2.
      build.facet(topCentre, high[i], high[j], inside - Vec3(0.0f, top, 0.0f), cap, cap, cap);
    }
  }
  mesh->markChanged();
  return mesh;
}

}  // namespace fernway::generators
