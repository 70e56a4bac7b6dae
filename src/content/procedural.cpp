/*
 * Computes vertices, indices and pixels for simple shapes and patterns. Round shapes turn a
 * profile about the y axis and add flat caps where needed; plane is a terrain of height zero.
 * Shapes other than the terrain append triangles in either winding and let one pass turn them to
 * agree with their normals, so that pass must come after the last triangle is added. Textures hand
 * a colour function to one painting loop. Noise is hashed from lattice coordinates and a seed, so
 * no state is kept between calls.
 */
#include "content/procedural.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernway::procedural {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t index(std::size_t i) { return static_cast<std::uint32_t>(i); }

// Makes every triangle face the way its vertices' normals point (normal = (b - a) × (c - a)).
void orientByNormals(Mesh& m) {
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    const Vec3 wanted = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    // A negative dot product means the triangle faces against the sum of its corner normals;
    // swapping two corners turns it round. Triangles that already agree are left alone, so running
    // this twice on one mesh does no harm.
    if (glm::dot(glm::cross(b - a, c - a), wanted) < 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
  m.markChanged();
}

// The corners must go round the quad in order. Both triangles share the diagonal from a to c and
// have the same winding.
void addQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution about the y axis through the given (radius, y, normal) profile rows.
struct ProfilePoint {
  float radius;
  float y;
  Vec2 normal;  // (outward, up)
  float v;
};

// Each profile row becomes a ring of vertices, and neighbouring rings are joined by quads. A
// profile with fewer than two rows gives no triangles.
std::shared_ptr<Mesh> revolve(std::string name, const std::vector<ProfilePoint>& profile, int segments) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const int columns = std::max(segments, 3);
  for (const ProfilePoint& p : profile) {
    // The last column repeats the first one's position but has u = 1 instead of 0. Without it the
    // final strip would run the texture backwards to 0. With 8 segments a ring has 9 vertices.
    for (int s = 0; s <= columns; ++s) {
      const float angle = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(columns);
      const float cx = std::cos(angle), cz = std::sin(angle);
      m->vertices.emplace_back(p.radius * cx, p.y, p.radius * cz);
      m->normals.push_back(glm::normalize(Vec3(p.normal.x * cx, p.normal.y, p.normal.x * cz)));
      m->uv.emplace_back(static_cast<float>(s) / static_cast<float>(columns), p.v);
    }
  }
  const auto stride = static_cast<std::uint32_t>(columns + 1);
  for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < columns; ++s) {
      // Rings are stored one after another, so the vertex above or below is one stride away: with
      // stride 9, row 2 and column 3 is vertex 21, and its partner in the next row is 30.
      const auto a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      addQuad(*m, a, a + 1, a + stride + 1, a + stride);
    }
  }
  orientByNormals(*m);
  // Degenerate triangles at the poles are harmless but useless.
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
    const Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
    // The length is twice the triangle's area. Where a ring has radius 0 its vertices coincide, so
    // one triangle of each quad there has no area. Very small real triangles go too: legs of
    // 0.00003 give 9e-10. Only indices are dropped; the vertices stay.
    if (glm::length(glm::cross(b - a, c - a)) > 1e-9f)
      kept.insert(kept.end(), m->indices.begin() + static_cast<std::ptrdiff_t>(i),
                  m->indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  m->indices = std::move(kept);
  return m;
}

// A flat disc at height y facing up (+1) or down (-1).
void addCap(Mesh& m, float radius, float y, float facing, int segments) {
  // The same lower bound as in revolve, so that the rim lines up with the side it closes.
  const int columns = std::max(segments, 3);
  // The cap has vertices of its own, since the side's normals point outward and sharing them would
  // round off the edge.
  const auto centre = index(m.vertices.size());
  m.vertices.emplace_back(0.0f, y, 0.0f);
  m.normals.emplace_back(0.0f, facing, 0.0f);
  m.uv.emplace_back(0.5f, 0.5f);
  for (int s = 0; s <= columns; ++s) {
    const float angle = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(columns);
    m.vertices.emplace_back(radius * std::cos(angle), y, radius * std::sin(angle));
    m.normals.emplace_back(0.0f, facing, 0.0f);
    m.uv.emplace_back(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
  }
  for (int s = 0; s < columns; ++s) {
    // A fan about the centre. The winding ignores `facing`, so the caller has to run
    // orientByNormals afterwards.
    m.indices.insert(m.indices.end(),
                     {centre, centre + 1 + static_cast<std::uint32_t>(s), centre + 2 + static_cast<std::uint32_t>(s)});
  }
}

// Negative coordinates wrap to large unsigned values, which is well defined, so the hash works on
// both sides of zero.
std::uint32_t hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
  std::uint32_t h =
      seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<std::uint32_t>(z) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float lattice(std::int32_t x, std::int32_t z, std::uint32_t seed) {
  // Divides by the largest 24-bit value, so both 0 and 1 can occur.
  return static_cast<float>(hash(x, z, seed) & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

// Its slope is zero at 0 and at 1, so neighbouring noise cells meet without a crease. For example
// 0.25 gives 0.15625, and 0.5 stays 0.5.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// `period` > 0: the lattice repeats every `period` cells, so that the noise tiles.
float valueNoise(float x, float z, std::uint32_t seed, std::int32_t period = 0) {
  // Rounds down rather than towards zero: -0.25 belongs to cell -1 with fraction 0.75. The floor
  // must fit in 32 bits for the casts below.
  const float fx = std::floor(x), fz = std::floor(z);
  const auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
  // The % operator keeps the sign of its left side, hence the second step: with a period of 8,
  // cell -1 becomes 7, and cell 8 becomes 0.
  const auto wrap = [period](std::int32_t i) { return period > 0 ? ((i % period) + period) % period : i; };
  const float tx = smooth(x - fx), tz = smooth(z - fz);
  const float a = lattice(wrap(ix), wrap(iz), seed), b = lattice(wrap(ix + 1), wrap(iz), seed);
  const float c = lattice(wrap(ix), wrap(iz + 1), seed), d = lattice(wrap(ix + 1), wrap(iz + 1), seed);
  return glm::mix(glm::mix(a, b, tx), glm::mix(c, d, tx), tz);
}

// Four octaves of value noise; with `period` > 0 cells at the first octave, it tiles.
float octaves(float x, float z, std::uint32_t seed, std::int32_t period) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f, frequency = 1.0f;
  for (std::uint32_t octave = 0; octave < 4; ++octave) {
    // The period doubles along with the frequency (8, 16, 32, 64), so each octave repeats over the
    // same distance and the sum still tiles. A period of 0 stays 0 and means no repeat.
    const auto octavePeriod = static_cast<std::int32_t>(static_cast<float>(period) * frequency);
    sum += amplitude * valueNoise(x * frequency, z * frequency, seed + octave * 101u, octavePeriod);
    total += amplitude;
    amplitude *= 0.5f;
    frequency *= 2.0f;
  }
  // The weights add up to 0.9375; dividing by that brings the result back to the full range from 0
  // to 1.
  return sum / total;
}

// Clamps before scaling, so a colour outside 0 to 1 saturates instead of wrapping round: 1.2 gives
// 255, and 0.5 gives 128.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// `at` is a byte offset, and four bytes must exist from there on.
void putPixel(std::vector<std::uint8_t>& rgba, std::size_t at, const Color& c) {
  rgba[at] = channel(c.r), rgba[at + 1] = channel(c.g), rgba[at + 2] = channel(c.b), rgba[at + 3] = channel(c.a);
}

template <class F>
std::shared_ptr<Texture> paint(std::string name, int width, int height, F colourAt) {
  // A size of zero or less still makes a texture of one pixel. colourAt then runs once a pixel,
  // row by row from y = 0.
  const int w = std::max(width, 1), h = std::max(height, 1);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      putPixel(rgba, (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4,
               colourAt(x, y));
  }
  return std::make_shared<Texture>(std::move(name), w, h, std::move(rgba));
}

}  // namespace

float fractalNoise(float x, float z, std::uint32_t seed) { return octaves(x, z, seed, 0); }

std::shared_ptr<Mesh> plane(std::string name, Vec2 size, int segments) {
  // With height 0 the noise is skipped, so the seed has no effect. terrain also limits the
  // segments to between 1 and 1024.
  return terrain(std::move(name), size, segments, 0.0f, 0);
}

std::shared_ptr<Mesh> box(std::string name, Vec3 size) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {kRight, kUp, kForward};
  // Each face gets four vertices of its own, 24 in all, because a corner needs a different normal
  // on each of the three faces that meet there.
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 n = axes[axis] * sign;
      const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const auto base = index(m->vertices.size());
      const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const Vec2& c : corners) {
        // A corner of the cube from -1 to 1, scaled axis by axis: for size (2, 4, 6) the right
        // face has x = 1, y = ±2 and z = ±3. Opposite faces use the same corner order, so one of
        // them winds backwards until orientByNormals.
        m->vertices.push_back((n + u * c.x + v * c.y) * h);
        m->normals.push_back(n);
        m->uv.emplace_back((c.x + 1.0f) * 0.5f, (c.y + 1.0f) * 0.5f);
      }
      addQuad(*m, base, base + 1, base + 2, base + 3);
    }
  }
  orientByNormals(*m);
  return m;
}

std::shared_ptr<Mesh> sphere(std::string name, float radius, int segments) {
  // Half as many rings as segments keeps the angular steps equal: 16 segments give 8 rings of 22.5
  // degrees.
  const int rings = std::max(segments / 2, 2);
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
    const float s = std::sin(phi), c = std::cos(phi);
    profile.push_back({radius * s, radius * c, {s, c}, 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
  }
  return revolve(std::move(name), profile, segments);
}

std::shared_ptr<Mesh> capsule(std::string name, float radius, float height, int segments) {
  // `height` includes both round ends: height 2 and radius 0.5 leave a straight part from -0.5 to
  // 0.5. If the height is less than twice the radius the straight part is 0 and the shape is a
  // sphere of that radius.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  const int rings = std::max(segments / 4, 2);
  std::vector<ProfilePoint> profile;
  const float total = 2.0f * half + 2.0f * radius;
  auto add = [&](float angle, float centre) {
    const float s = std::sin(angle), c = std::cos(angle);
    const float y = centre + radius * c;
    // The texture runs by height, from 0 at the bottom to 1 at the top, so the ends are not
    // squeezed. The test avoids dividing by zero when radius and height are both 0.
    profile.push_back({radius * s, y, {s, c}, total > 0.0f ? (y + half + radius) / total : 0.0f});
  };
  for (int r = 0; r <= rings; ++r) add(0.5f * kPi * static_cast<float>(r) / static_cast<float>(rings), half);
  // Starts at the equator again, at the lower centre; the quads between the two equator rows are
  // the straight side. When both rows coincide, revolve drops those quads.
  for (int r = 0; r <= rings; ++r) add(0.5f * kPi * (1.0f + static_cast<float>(r) / static_cast<float>(rings)), -half);
  return revolve(std::move(name), profile, segments);
}

std::shared_ptr<Mesh> cylinder(std::string name, float radius, float height, int segments) {
  const float h = height * 0.5f;
  auto m = revolve(std::move(name), {{radius, h, {1, 0}, 1}, {radius, -h, {1, 0}, 0}}, segments);
  addCap(*m, radius, h, 1.0f, segments);
  addCap(*m, radius, -h, -1.0f, segments);
  // revolve oriented the side before the caps existed, so the caps need this second pass.
  orientByNormals(*m);
  return m;
}

std::shared_ptr<Mesh> cone(std::string name, float radius, float height, int segments) {
  const float h = height * 0.5f;
  // The profile runs along (radius, -height), and this is the direction at right angles to it:
  // radius 3 and height 4 give (0.8, 0.6). The two must not both be 0, as a zero vector has no
  // direction.
  const Vec2 slant = glm::normalize(Vec2(height, radius));
  auto m = revolve(std::move(name), {{0.0f, h, slant, 1}, {radius, -h, slant, 0}}, segments);
  addCap(*m, radius, -h, -1.0f, segments);
  orientByNormals(*m);
  return m;
}

std::shared_ptr<Mesh> terrain(std::string name, Vec2 size, int resolution, float height, std::uint32_t seed) {
  auto m = std::make_shared<Mesh>(std::move(name));
  // The upper bound keeps the grid to 1025 × 1025 vertices, well within 32-bit indices.
  const int n = std::clamp(resolution, 1, 1024);
  const auto stride = static_cast<std::uint32_t>(n + 1);
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(z) / static_cast<float>(n);
      // About four hills across the field, whatever its resolution.
      const float y = height == 0.0f ? 0.0f : height * fractalNoise(u * 4.0f, v * 4.0f, seed);
      m->vertices.emplace_back((u - 0.5f) * size.x, y, (v - 0.5f) * size.y);
      m->uv.emplace_back(u, v);
    }
  }
  for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(n); ++z) {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(n); ++x) {
      const std::uint32_t a = z * stride + x;
      // (a, a + stride, a + 1) faces up: forward then right.
      m->indices.insert(m->indices.end(), {a, a + stride, a + 1, a + 1, a + stride, a + stride + 1});
    }
  }
  // Normals follow from the finished triangles, so this must come after both loops.
  m->recalculateNormals();
  return m;
}

std::shared_ptr<Texture> solid(std::string name, Color color) {
  return paint(std::move(name), 1, 1, [&](int, int) { return color; });
}

std::shared_ptr<Texture> checker(std::string name, int size, int cells, Color a, Color b) {
  // Whole pixels to a cell: size 10 with 3 cells gives 3 pixels, so a narrow fourth cell shows at
  // the edge. More cells than pixels gives cells of one pixel.
  const int cell = std::max(size / std::max(cells, 1), 1);
  return paint(std::move(name), size, size, [&](int x, int y) { return ((x / cell + y / cell) % 2 == 0) ? a : b; });
}

std::shared_ptr<Texture> gradient(std::string name, int size, Color top, Color bottom) {
  return paint(std::move(name), 1, size, [&](int, int y) {
    // Dividing by size - 1 makes the last row exactly `bottom`. A single row would divide by zero,
    // so it takes `top`.
    return lerp(top, bottom, size > 1 ? static_cast<float>(y) / static_cast<float>(size - 1) : 0.0f);
  });
}

std::shared_ptr<Texture> noise(std::string name, int size, Color a, Color b, std::uint32_t seed) {
  // Eight lattice cells across, repeating with the texture, so that a tiled texture has no seam.
  constexpr std::int32_t kCells = 8;
  // Maps the texture's width to the 8 cells: at size 64 a pixel is 0.125 of a cell, and pixel 64
  // would land on cell 8, which wraps to cell 0.
  const float scale = static_cast<float>(kCells) / static_cast<float>(std::max(size, 1));
  return paint(std::move(name), size, size, [&](int x, int y) {
    return lerp(a, b, octaves(static_cast<float>(x) * scale, static_cast<float>(y) * scale, seed, kCells));
  });
}

std::shared_ptr<Texture> lookup(std::string name, int slices, Color gain, Color lift) {
  const int n = std::clamp(slices, 2, 64);
  const float top = static_cast<float>(n - 1);
  return paint(std::move(name), n * n, n, [&](int x, int y) {
    // Red runs across a slice, green down it, and blue from slice to slice. With 16 slices, pixel
    // (35, 4) is column 3 of slice 2: red 3/15, green 4/15, blue 2/15. Sums above 1 are clamped
    // when painted.
    const float r = static_cast<float>(x % n) / top, g = static_cast<float>(y) / top,
                b = static_cast<float>(x / n) / top;
    return Color(r * gain.r + lift.r, g * gain.g + lift.g, b * gain.b + lift.b, 1.0f);
  });
}

std::shared_ptr<Texture> caustics(std::string name, int size, int cells, int frame, Color dark, Color light) {
  // Cell points circle about fixed centres; the bright web lies where the nearest two points are
  // about equally far. Frames 0..15 make one loop of the circling.
  const int n = std::max(cells, 1);
  // Frame 16 gives the same phase as frame 0, so the loop closes.
  const float phase = static_cast<float>(frame % 16) / 16.0f * 6.2831853f;
  std::vector<Vec2> points;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // The hash depends on the cell and not on the frame, so each point keeps its circle and its
      // starting angle throughout the loop.
      const auto h = static_cast<std::uint32_t>(j * 7919 + i * 104729 + 17);
      const float jx = static_cast<float>((h * 2654435761u) >> 24) / 255.0f;
      const float jy = static_cast<float>((h * 2246822519u) >> 24) / 255.0f;
      const float turn = phase + jx * 6.2831853f;
      // The fixed offset is at most 0.15 of a cell and the circle's radius is 0.2, so a point
      // stays between 0.15 and 0.85 of its own cell.
      points.emplace_back((static_cast<float>(i) + 0.5f + 0.3f * (jx - 0.5f) + 0.2f * std::cos(turn)) / n,
                          (static_cast<float>(j) + 0.5f + 0.3f * (jy - 0.5f) + 0.2f * std::sin(turn)) / n);
    }
  }
  return paint(std::move(name), size, size, [&](int x, int y) {
    const Vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                 (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    // Larger than any wrapped distance, which is at most about 0.71. With a single cell d2 keeps
    // this value and the whole texture comes out dark.
    float d1 = 10.0f, d2 = 10.0f;
    for (const Vec2& q : points) {
      // Wrapped distance, so the texture tiles.
      Vec2 d = glm::abs(p - q);
      // Two points 0.95 apart along an axis are only 0.05 apart across the texture's edge.
      d = glm::min(d, Vec2(1.0f) - d);
      const float dist = glm::length(d);
      if (dist < d1) {
        // The former nearest point becomes the second nearest, so it has to be saved before d1 is
        // overwritten.
        d2 = d1, d1 = dist;
      } else if (dist < d2) {
        d2 = dist;
      }
    }
    // Full brightness where both distances are equal, fading to none at a gap of a quarter cell.
    // With 4 cells a gap of 0.03125 gives 0.5, which squaring lowers to 0.25 for a thinner line.
    const float edge = std::clamp(1.0f - (d2 - d1) * static_cast<float>(n) * 4.0f, 0.0f, 1.0f);
    return lerp(dark, light, edge * edge);
  });
}

}  // namespace fernway::procedural
