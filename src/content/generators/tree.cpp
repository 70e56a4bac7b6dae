/*
 * Builds a whole tree as one vertex-coloured mesh, picking a growth routine by species. Each
 * routine raises a trunk, hangs limbs on it and dresses them in lumps, cards or ribbons of leaves,
 * all written straight into the caller's mesh. The wood is swept as tubes along bent paths, and
 * the same walk is repeated without drawing to find where leaves and child limbs attach. One
 * random stream runs through everything, vertex colours included, so adding, dropping or
 * reordering a single draw changes everything grown after it for the same seed.
 */
#include "content/generators/tree.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/generators/mesh_builder.hpp"

namespace fernway::generators {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Alpha is left alone and nothing is clamped, so a factor above 1 can push a bright channel past
// 1.
Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color defaultBark(TreeSpecies s) {
  switch (s) {
    case TreeSpecies::Oak: return {0.36f, 0.27f, 0.19f, 1.0f};
    case TreeSpecies::Pine: return {0.34f, 0.22f, 0.15f, 1.0f};
    case TreeSpecies::Birch: return {0.90f, 0.88f, 0.83f, 1.0f};
    case TreeSpecies::Larch: return {0.38f, 0.25f, 0.17f, 1.0f};
    case TreeSpecies::Willow: return {0.40f, 0.34f, 0.26f, 1.0f};
  }
  // Reached only by a value outside the enumerators, since the switch names each of them and has
  // no default.
  return Color::white();
}

Color defaultLeaves(TreeSpecies s) {
  switch (s) {
    case TreeSpecies::Oak: return {0.24f, 0.44f, 0.18f, 1.0f};
    case TreeSpecies::Pine: return {0.10f, 0.28f, 0.17f, 1.0f};
    case TreeSpecies::Birch: return {0.46f, 0.64f, 0.24f, 1.0f};
    case TreeSpecies::Larch: return {0.45f, 0.58f, 0.22f, 1.0f};
    case TreeSpecies::Willow: return {0.46f, 0.60f, 0.30f, 1.0f};
  }
  return Color::white();
}

// Grows one tree into a builder; every number it draws comes from the seed.
class Grower {
 public:
  Grower(Mesh& mesh, const TreeShape& shape)
      : build_(mesh),
        random_(shape.seed),
        shape_(shape),
        bark_(shape.bark.value_or(defaultBark(shape.species))),
        leaves_(shape.leaves.value_or(defaultLeaves(shape.species))) {}

  void grow() {
    switch (shape_.species) {
      case TreeSpecies::Oak: oak(); break;
      case TreeSpecies::Pine: conifer(false); break;
      case TreeSpecies::Birch: birch(); break;
      case TreeSpecies::Larch: conifer(true); break;
      case TreeSpecies::Willow: willow(); break;
    }
  }

 private:
  // `direction` must be unit length: the bend is added to it as a fraction of that length, so a
  // longer vector would bend less.
  struct Limb {
    Vec3 base, direction;
    float length, radius, tipRadius;
  };

  float h() const { return shape_.height; }

  // A tube through `points`, `radii` wide, with smooth radial normals; birch bark is marked with
  // dark scars.
  void tube(const std::vector<Vec3>& points, const std::vector<float>& radii, int sides) {
    // Needs at least two points, with no two neighbours equal: `v` divides by the count less one,
    // and a zero step cannot be normalised. Both ends stay open.
    std::vector<std::uint32_t> previous;
    Vec3 side, other;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The last ring has no point ahead of it, so it takes the direction of the segment behind.
      const Vec3 along = glm::normalize(i + 1 < points.size() ? points[i + 1] - points[i] : points[i] - points[i - 1]);
      if (i == 0) basisAround(along, side, other);
      // Carry the ring's frame along the bend so the tube does not twist.
      side = glm::normalize(side - along * glm::dot(side, along));
      // `side` has just been made perpendicular to the new direction, so this cross product
      // completes a unit frame without another normalise.
      other = glm::cross(along, side);
      std::vector<std::uint32_t> ring;
      const float v = static_cast<float>(i) / static_cast<float>(points.size() - 1);
      // Runs one past the last side so the seam has two vertices in the same place, one with u = 0
      // and one with u = 1; the texture then does not run backwards across the last quad.
      for (int s = 0; s <= sides; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
        const Vec3 out = side * std::cos(a) + other * std::sin(a);
        Color c = scaled(bark_, 0.85f + 0.25f * random_.next());
        // Only birch makes this second draw, because the species test comes first and cuts the
        // condition short. Other species use one number per vertex here, birch two.
        if (shape_.species == TreeSpecies::Birch && random_.next() < 0.22f) c = scaled(bark_, 0.25f);
        ring.push_back(
            build_.vertex(points[i] + out * radii[i], out, {static_cast<float>(s) / static_cast<float>(sides), v}, c));
      }
      if (!previous.empty()) {
        for (int s = 0; s < sides; ++s) build_.quad(previous[s], previous[s + 1], ring[s + 1], ring[s]);
      }
      previous = std::move(ring);
    }
  }

  // A limb that bends towards `bendTo` along its length.
  void limb(const Limb& l, const Vec3& bendTo, int rings, int sides) {
    // The bend is shared out equally over the rings and applied before each step, so even the
    // first segment is already turned a little. The last pass still moves `p`, but that point is
    // never stored.
    std::vector<Vec3> points;
    std::vector<float> radii;
    Vec3 p = l.base, d = l.direction;
    const float step = l.length / static_cast<float>(rings);
    for (int i = 0; i <= rings; ++i) {
      points.push_back(p);
      const float t = static_cast<float>(i) / static_cast<float>(rings);
      radii.push_back(glm::mix(l.radius, l.tipRadius, t));
      d = glm::normalize(d + bendTo * (1.0f / static_cast<float>(rings)));
      p += d * step;
    }
    tube(points, radii, sides);
  }

  // Repeats the walk in `limb` without building anything. Bend and ring count must match those
  // given to `limb`, and any change to the stepping there belongs here too, or leaves and child
  // limbs will come away from the tip.
  static Vec3 endOf(const Limb& l, const Vec3& bendTo, int rings) {
    Vec3 p = l.base, d = l.direction;
    for (int i = 0; i < rings; ++i) {
      d = glm::normalize(d + bendTo * (1.0f / static_cast<float>(rings)));
      p += d * (l.length / static_cast<float>(rings));
    }
    return p;
  }

  // A faceted lump of leaves: an icosahedron pushed about by noise, lighter on top and darker
  // underneath and towards the trunk, where less sky reaches.
  void cluster(const Vec3& centre, Vec3 radius) {
    static const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    static const Vec3 corners[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    static const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    // Costs one draw per lump, so the lumps of one tree get different bumps although they share
    // the tree's seed.
    const std::uint32_t noiseSeed = shape_.seed * 31u + static_cast<std::uint32_t>(random_.next() * 1000.0f);
    Vec3 p[12];
    Color c[12];
    const float tone = 0.85f + 0.3f * random_.next();
    // The floor keeps the division below from hitting zero on a tiny tree.
    const float reach = std::max(shape_.height * 0.5f, 0.1f);
    for (int i = 0; i < 12; ++i) {
      const Vec3 dir = glm::normalize(corners[i]);
      // Noise of 0.5 gives 0.75 + 0.25 = 1 and leaves the corner at its nominal radius; lower
      // values pull it in and higher ones push it out. Faces share these moved corners, so the
      // lump stays closed.
      const float bump = 0.75f + 0.5f * noise3(dir * 1.7f, noiseSeed, 2);
      p[i] = centre + dir * radius * bump;
      const float light = 0.62f + 0.38f * (dir.y * 0.5f + 0.5f);
      // Distance is measured from the vertical axis through the origin, not from the lump's
      // centre. On a 6 m tree `reach` is 3, so a corner 1.5 m out gets 0.8 + 0.2 * 0.5 = 0.9.
      const float inner = 0.8f + 0.2f * std::min(glm::length(Vec2(p[i].x, p[i].z)) / reach, 1.0f);
      c[i] = scaled(leaves_, tone * light * inner);
    }
    for (const auto& f : faces) build_.facet(p[f[0]], p[f[1]], p[f[2]], centre, c[f[0]], c[f[1]], c[f[2]]);
  }

  // A card of needles along a branch: a strip that droops at its edges, its normals leaning up
  // so it lights like a mass of needles rather than a sheet.
  void needleCard(const Vec3& base, const Vec3& tip, float width, float droop, float tone) {
    const Vec3 along = tip - base;
    Vec3 side = glm::cross(kUp, along);
    // A vertical card has no sideways direction from the cross product. The conifer's leader is
    // such a card and relies on this fallback.
    if (glm::length(side) < 1e-5f) side = kRight;
    side = glm::normalize(side);
    const int rows = 3;
    std::vector<std::uint32_t> previous;
    for (int r = 0; r <= rows; ++r) {
      const float t = static_cast<float>(r) / static_cast<float>(rows);
      const Vec3 mid = base + along * t;
      // A half width, since it is laid off to both sides. Over the four rows the factor is about
      // 0.55, 0.97, 0.88 and 0.35: broad just past the base and narrow, but not pointed, at the
      // tip.
      const float w = width * (0.35f + 0.65f * std::sin(kPi * std::min(t * 0.9f + 0.1f, 1.0f)));
      const Color centreColour = scaled(leaves_, tone * (0.9f + 0.15f * t));
      const Color edgeColour = scaled(leaves_, tone * 0.7f);
      const Vec3 up = kUp + glm::normalize(along) * 0.2f;
      std::vector<std::uint32_t> row = {
          build_.vertex(mid - side * w - kUp * droop * w, up - side * 0.4f, {0.0f, t}, edgeColour),
          build_.vertex(mid + kUp * 0.05f * width, up, {0.5f, t}, centreColour),
          build_.vertex(mid + side * w - kUp * droop * w, up + side * 0.4f, {1.0f, t}, edgeColour)};
      if (!previous.empty()) {
        build_.quad(previous[0], previous[1], row[1], row[0]);
        build_.quad(previous[1], previous[2], row[2], row[1]);
      }
      previous = std::move(row);
    }
  }

  // A ribbon of leaves hanging from `top`, curving out and away as it falls.
  void strand(const Vec3& top, const Vec3& out, float length, float width) {
    // `out` must not be vertical, or the cross product is zero and cannot be normalised.
    const Vec3 side = glm::normalize(glm::cross(kUp, out));
    const int rows = 4;
    std::vector<std::uint32_t> previous;
    const float tone = 0.8f + 0.3f * random_.next();
    for (int r = 0; r <= rows; ++r) {
      const float t = static_cast<float>(r) / static_cast<float>(rows);
      // The outward swing peaks at t = 0.6 with about 0.126 of the length and comes back to 0.07
      // at the bottom. The drop is linear, so with a level `out` the ribbon ends exactly `length`
      // below `top`.
      const Vec3 p = top + out * (0.35f * length * t * (1.2f - t)) - kUp * (length * t);
      const float w = width * (1.0f - 0.6f * t);
      const Color c = scaled(leaves_, tone * (1.05f - 0.3f * t));
      const Vec3 n = out + kUp * 0.5f;
      std::vector<std::uint32_t> row = {build_.vertex(p - side * w, n, {0.0f, t}, c),
                                        build_.vertex(p + side * w, n, {1.0f, t}, c)};
      if (!previous.empty()) build_.quad(previous[0], previous[1], row[1], row[0]);
      previous = std::move(row);
    }
  }

  // Turns a unit `axis` by `degrees` away from itself, towards the side picked by `azimuth`.
  // Azimuth zero is wherever `basisAround` puts its first vector.
  Vec3 tilted(const Vec3& axis, float degrees, float azimuth) const {
    Vec3 side, other;
    basisAround(axis, side, other);
    const float a = glm::radians(degrees);
    return glm::normalize(axis * std::cos(a) + (side * std::cos(azimuth) + other * std::sin(azimuth)) * std::sin(a));
  }

  // The trunk, a little crooked, with a flare at the root; returns the top of each of its rings.
  std::vector<Vec3> trunk(float top, float radius, float tipRadius, float crook, int rings, int sides) {
    std::vector<Vec3> points;
    std::vector<float> radii;
    for (int i = 0; i <= rings; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(rings);
      // Sway grows with height: with a crook of 0.04 on a 6 m tree, the full range at the top is
      // 0.24 m, centred on the axis.
      const float wobble = crook * h() * t;
      points.emplace_back((random_.next() - 0.5f) * wobble, top * t, (random_.next() - 0.5f) * wobble);
      radii.push_back(glm::mix(radius, tipRadius, t) * (i == 0 ? 1.35f : 1.0f));
    }
    points[0] = Vec3(0.0f, -0.05f * h(), 0.0f);  // into the ground, so it never stands on air
    tube(points, radii, sides);
    return points;
  }

  // Forks a limb into two or three until `depth` runs out, then crowns each tip with leaves.
  void fork(const Limb& l, int depth, float leafSize) {
    // Shared by `limb` and `endOf` below, as is the ring count of 2, so that `end` is the true tip
    // of the drawn wood.
    const Vec3 bend(0.0f, 0.25f, 0.0f);
    limb(l, bend, 2, depth >= 2 ? 6 : 4);
    const Vec3 end = endOf(l, bend, 2);
    if (depth == 0) {
      const float s = leafSize * shape_.spread * (0.8f + 0.4f * random_.next());
      cluster(end, Vec3(s, s * 0.75f, s));
      return;
    }
    // From depth 2 a limb ends in four to nine tips. With the lumps at its inner forks that makes
    // 7 to 13 clusters, so each extra level of depth at least doubles the tips.
    const int children = random_.next() < 0.4f ? 3 : 2;
    const float turn = random_.next() * 2.0f * kPi;
    for (int c = 0; c < children; ++c) {
      const float azimuth = turn + 2.0f * kPi * static_cast<float>(c) / static_cast<float>(children);
      // The child starts as thick as its parent ends, so the joint has no step. Its heading comes
      // from the parent's starting direction, nudged upwards, not from the bent direction at the
      // tip.
      Limb child{end, tilted(glm::normalize(l.direction + kUp * 0.3f), random_.range(28.0f, 42.0f), azimuth),
                 l.length * random_.range(0.62f, 0.78f), l.tipRadius, l.tipRadius * 0.62f};
      fork(child, depth - 1, leafSize);
    }
    // Leaves along the way too, so the crown is full rather than a ring of tips.
    if (depth >= 1) {
      const float s = leafSize * shape_.spread * 0.85f;
      cluster(end + kUp * s * 0.3f, Vec3(s, s * 0.7f, s));
    }
  }

  void oak() {
    const float radius = 0.045f * h();
    const float forkAt = h() * random_.range(0.26f, 0.32f);
    trunk(forkAt, radius, radius * 0.78f, 0.04f, 3, 8);
    const float turn = random_.next() * 2.0f * kPi;
    const int limbs = 3;
    for (int i = 0; i < limbs; ++i) {
      const float azimuth = turn + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(limbs);
      // Starts slightly below the trunk's top so that the joint is buried in the wood.
      Limb l{Vec3(0.0f, forkAt * 0.97f, 0.0f), tilted(kUp, random_.range(25.0f, 40.0f), azimuth),
             h() * 0.26f * shape_.spread, radius * 0.7f, radius * 0.45f};
      fork(l, 2, h() * 0.19f);
    }
  }

  void birch() {
    const float radius = 0.022f * h();
    const std::vector<Vec3> stem = trunk(h() * 0.92f, radius, radius * 0.35f, 0.05f, 5, 7);
    const int branches = 9;
    for (int i = 0; i < branches; ++i) {
      const float t = 0.38f + 0.55f * static_cast<float>(i) / static_cast<float>(branches - 1);
      // The trunk has six points, so t = 0.38 gives 1.9 and ring 1, and t = 0.93 gives 4.65 and
      // ring 4. The cap at size - 2 keeps `ring + 1` inside the array. Branches falling in the
      // same segment share its midpoint as their base.
      const std::size_t ring =
          std::min(static_cast<std::size_t>(t * static_cast<float>(stem.size() - 1)), stem.size() - 2);
      const Vec3 base = glm::mix(stem[ring], stem[ring + 1], 0.5f);
      // 2.4 radians is about 137.5 degrees, so successive branches spiral round the stem instead
      // of stacking above each other.
      const float azimuth = static_cast<float>(i) * 2.4f + random_.next();
      const float length = h() * (0.26f - 0.14f * t) * shape_.spread;
      Limb l{base, tilted(kUp, random_.range(38.0f, 55.0f), azimuth), length, radius * 0.3f, radius * 0.12f};
      const Vec3 droop(0.0f, -0.35f, 0.0f);
      limb(l, droop, 2, 4);
      const Vec3 end = endOf(l, droop, 2);
      const float s = h() * 0.085f * shape_.spread * (0.8f + 0.4f * random_.next());
      cluster(glm::mix(base, end, 0.65f) + kUp * s * 0.2f, Vec3(s * 1.2f, s * 0.8f, s * 1.2f));
      cluster(end, Vec3(s, s * 0.7f, s));
    }
    const float s = h() * 0.09f * shape_.spread;
    cluster(stem.back(), Vec3(s, s * 1.1f, s));
  }

  // Pines hold their tiers out flat in dark dense whorls; larches let theirs hang and curl up at
  // the tips, paler and thinner.
  void conifer(bool larch) {
    const float radius = (larch ? 0.022f : 0.03f) * h();
    trunk(h(), radius, radius * 0.12f, 0.015f, 4, larch ? 6 : 7);
    const int whorls = larch ? 9 : 9;
    const float first = larch ? 0.25f : 0.32f;
    const float reach = (larch ? 0.22f : 0.3f) * h() * shape_.spread;
    for (int w = 0; w < whorls; ++w) {
      const float t = first + (0.97f - first) * static_cast<float>(w) / static_cast<float>(whorls - 1);
      const float y = h() * (t + random_.range(-0.015f, 0.015f));
      // Shrinks linearly up the tree, with a fixed 0.04 of the height added so the top whorl does
      // not vanish. A 6 m pine of spread 1 goes from 2.04 m at the lowest whorl to about 0.32 m at
      // the highest.
      const float length = reach * (1.0f - t) / (1.0f - first) + h() * 0.04f;
      const int branches = larch ? 5 : 6;
      const float turn = random_.next() * 2.0f * kPi;
      const float tone = (0.85f + 0.25f * random_.next()) * (0.85f + 0.3f * t);
      for (int b = 0; b < branches; ++b) {
        const float azimuth =
            turn + 2.0f * kPi * (static_cast<float>(b) + random_.range(-0.2f, 0.2f)) / static_cast<float>(branches);
        const Vec3 out(std::cos(azimuth), 0.0f, std::sin(azimuth));
        const float len = length * random_.range(0.8f, 1.1f);
        const Vec3 base(0.0f, y, 0.0f);
        const Vec3 dir = glm::normalize(out + kUp * (larch ? -0.35f : -0.25f));
        const Vec3 tip = base + dir * len + (larch ? kUp * (0.12f * len) : Vec3(0.0f));
        // Short branches near the top are needles only. Skipping the wood also skips its colour
        // draws, so this threshold affects everything grown afterwards.
        if (len > h() * 0.08f) {
          limb(Limb{base, dir, len * 0.7f, radius * 0.22f * (1.0f - t) + 0.01f, 0.006f}, Vec3(0.0f), 1, 3);
        }
        const float width = len * (larch ? 0.3f : 0.5f);
        needleCard(base + out * radius, tip, width, larch ? 0.7f : 0.6f, tone);
      }
    }
    // The leader at the very top.
    needleCard(Vec3(0.0f, h() * 0.9f, 0.0f), Vec3(0.0f, h() * 1.02f, 0.0f), h() * 0.03f, 0.0f, 1.0f);
  }

  void willow() {
    const float radius = 0.06f * h();
    const float forkAt = h() * 0.3f;
    trunk(forkAt, radius, radius * 0.8f, 0.06f, 3, 8);
    const int limbs = 4;
    const float turn = random_.next() * 2.0f * kPi;
    for (int i = 0; i < limbs; ++i) {
      const float azimuth = turn + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(limbs);
      const Vec3 out(std::cos(azimuth), 0.0f, std::sin(azimuth));
      Limb l{Vec3(0.0f, forkAt * 0.95f, 0.0f), tilted(kUp, random_.range(35.0f, 50.0f), azimuth),
             h() * 0.42f * shape_.spread, radius * 0.6f, radius * 0.2f};
      const Vec3 arch = out * 0.4f - kUp * 0.25f;
      limb(l, arch, 3, 5);
      // A dome of leaves over the limb, and curtains hanging from all along it to near the ground.
      for (int k = 1; k <= 3; ++k) {
        Limb part = l;
        part.length = l.length * static_cast<float>(k) / 3.0f;
        // Shortening the limb gives a point for each third; at k = 3 it is the limb's own tip, as
        // bend and ring count match the call above.
        const Vec3 at = endOf(part, arch, 3);
        const float s = h() * 0.13f * shape_.spread;
        cluster(at + kUp * s * 0.3f, Vec3(s * 1.2f, s * 0.55f, s * 1.2f));
        for (int n = 0; n < 4; ++n) {
          const float a = azimuth + random_.range(-0.9f, 0.9f);
          const Vec3 dir(std::cos(a), 0.0f, std::sin(a));
          const Vec3 top = at + dir * s * random_.range(0.3f, 1.1f);
          // The random part is the gap left above the ground: from 3 m up on a 6 m tree, a draw of
          // 0.1 gives 3 - 0.6 = 2.4 m. The floor of a tenth of the height wins for low starts,
          // which may then hang closer to the ground than the gap.
          const float length = std::max(top.y - h() * random_.range(0.08f, 0.25f), h() * 0.1f);
          strand(top, dir, length, h() * 0.035f);
        }
      }
    }
  }

  MeshBuilder build_;
  Random random_;
  // Held by reference, so the shape must outlive the grower.
  const TreeShape& shape_;
  Color bark_, leaves_;
};

}  // namespace

const std::vector<std::string>& treeSpeciesNames() {
  // The order must follow `TreeSpecies`, because the lookup below turns a position in this list
  // into the enumerator.
  static const std::vector<std::string> names = {"oak", "pine", "birch", "larch", "willow"};
  return names;
}

std::optional<TreeSpecies> treeSpeciesNamed(std::string_view name) {
  const auto& names = treeSpeciesNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The match is exact and case-sensitive: "birch" is index 2 and gives Birch, while "Birch"
    // finds nothing.
    if (names[i] == name) return static_cast<TreeSpecies>(i);
  }
  return std::nullopt;
}

std::shared_ptr<Mesh> tree(std::string name, const TreeShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  // The grower lives only for this statement, so its references to the mesh and shape cannot
  // dangle. The mesh is marked changed only once all its geometry is in.
  Grower(*mesh, shape).grow();
  mesh->markChanged();
  return mesh;
}

}  // namespace fernway::generators
