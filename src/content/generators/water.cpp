#include "content/generators/water.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "content/generators/mesh_builder.hpp"

namespace fernway::generators {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Color mixed(const Color& a, const Color& b, float t) {
  return {glm::mix(a.r, b.r, t), glm::mix(a.g, b.g, t), glm::mix(a.b, b.b, t), glm::mix(a.a, b.a, t)};
}

int countFor(float metres, float step, int lo, int hi) {
  return std::clamp(static_cast<int>(std::ceil(metres / step)), lo, hi);
}

// A grid of rows × columns vertices from `at(row, column)`, quads between them.
template <class At>
void grid(MeshBuilder& build, int rows, int columns, At at) {
  std::vector<std::uint32_t> previous, row;
  for (int r = 0; r <= rows; ++r) {
    row.clear();
    for (int c = 0; c <= columns; ++c) row.push_back(at(r, c));
    if (r > 0) {
      for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        build.quad(previous[i], previous[i + 1], row[i + 1], row[i]);
      }
    }
    std::swap(previous, row);
  }
}

}  // namespace

std::shared_ptr<Mesh> waterfall(std::string name, const WaterfallShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  const Color water(0.62f, 0.76f, 0.86f, 0.55f), white(0.96f, 0.98f, 1.0f, 0.92f);
  const float foam = std::clamp(shape.foam, 0.0f, 1.0f);
  const int columns = countFor(shape.width, 0.12f, 4, 32);
  const int rows = countFor(shape.height, 0.18f, 4, 40);
  // Two sheets: the body, and a thinner veil just in front that breaks up sooner.
  for (int sheet = 0; sheet < 2; ++sheet) {
    const float inFront = 0.04f * static_cast<float>(sheet);
    const float narrow = sheet == 0 ? 1.0f : 0.8f;
    const std::uint32_t seed = shape.seed * 7u + static_cast<std::uint32_t>(sheet);
    grid(build, rows, columns, [&](int r, int c) {
      const float t = static_cast<float>(r) / static_cast<float>(rows);
      const float u = static_cast<float>(c) / static_cast<float>(columns) - 0.5f;
      // Thrown out at a steady speed while falling faster and faster: out ~ sqrt(drop).
      const float out = shape.reach * std::sqrt(t) + inFront;
      const float spread = 1.0f + 0.25f * t * t;
      const float ripple = (noise3(Vec3(u * 6.0f, t * 3.0f, 0.0f), seed, 2) - 0.5f) * 0.08f;
      const Vec3 p(u * shape.width * narrow * spread, -shape.height * t, out + ripple);
      // Streaks down the fall: some columns thick with water, some thin.
      const float streak = noise3(Vec3(u * 9.0f, t * 0.8f, 1.0f), seed, 2);
      Color c0 = water;
      c0.a = (sheet == 0 ? 0.35f : 0.15f) + 0.5f * streak;
      const float churn = std::clamp((t - (1.0f - 0.45f * foam)) / std::max(0.45f * foam, 0.01f), 0.0f, 1.0f);
      Color colour = mixed(c0, white, churn * (0.6f + 0.4f * streak));
      // The veil thins out at its sides, so its edges are not a line.
      if (sheet == 1) colour.a *= 1.0f - std::pow(std::abs(u) * 2.0f, 3.0f);
      const Vec3 normal(0.0f, 0.35f, 1.0f);
      return build.vertex(p, normal, {u + 0.5f, t * shape.height}, colour);
    });
  }
  // Foam on the pool at the foot: white and thick where the water lands, breaking up outwards.
  if (foam > 0.0f) {
    const Vec3 foot(0.0f, -shape.height + 0.02f, shape.reach);
    const float radius = std::max(shape.width * (0.5f + 0.6f * foam), 0.2f);
    const int around = 16, rings = 3;
    grid(build, rings, around, [&](int r, int c) {
      const float t = static_cast<float>(r) / static_cast<float>(rings);
      const float a = 2.0f * kPi * static_cast<float>(c) / static_cast<float>(around);
      const float broken = noise3(Vec3(std::cos(a) * 2.0f, t * 2.0f, std::sin(a) * 2.0f), shape.seed, 2);
      const float reach = radius * t * (0.7f + 0.6f * broken);
      Color colour = white;
      colour.a = 0.9f * (1.0f - t * t) * (0.6f + 0.4f * broken);
      const Vec3 p = foot + Vec3(std::cos(a) * reach * 1.2f, 0.0f, std::sin(a) * reach * 0.8f);
      return build.vertex(p, kUp, {0.5f + 0.5f * std::cos(a) * t, 0.5f + 0.5f * std::sin(a) * t}, colour);
    });
  }
  mesh->markChanged();
  return mesh;
}

namespace {

// Where the stream's middle runs at `z`: two waves of different lengths, phased by the seed.
float courseAt(const StreamShape& s, float z) {
  const float phase = hashed(s.seed, 1) * 2.0f * kPi, phase2 = hashed(s.seed, 2) * 2.0f * kPi;
  return s.meander * (0.7f * std::sin(z * 0.11f + phase) + 0.3f * std::sin(z * 0.27f + phase2));
}

int rowsOf(const StreamShape& s) { return countFor(s.length, 1.0f, 2, 500); }

}  // namespace

std::shared_ptr<Mesh> streamWater(std::string name, const StreamShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  const int rows = rowsOf(shape);
  // Reaches a little under the banks on both sides, so no gap shows at the water line.
  const float half = shape.width * 0.5f + 0.15f;
  grid(build, rows, 2, [&](int r, int c) {
    const float z = shape.length * (static_cast<float>(r) / static_cast<float>(rows) - 0.5f);
    const float x = courseAt(shape, z) + half * static_cast<float>(c - 1);
    return build.vertex({x, 0.0f, z}, kUp, {static_cast<float>(c) * 0.5f, z / shape.width}, Color::white());
  });
  mesh->markChanged();
  return mesh;
}

std::shared_ptr<Mesh> streamBanks(std::string name, const StreamShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  const float w = shape.width * 0.5f, b = shape.bank;
  // Across the stream from one side to the other: (offset from the middle, height, what it is:
  // 0 bed, 1 wet edge, 2 bank, 3 grass going under the ground).
  struct Step {
    float offset, height;
    int kind;
  };
  const std::array<Step, 11> across = {{{-(w + b), -0.4f, 3},
                                        {-(w + 0.45f * b), 0.06f, 2},
                                        {-(w + 0.1f * b), 0.03f, 1},
                                        {-w, -0.03f, 1},
                                        {-w * 0.6f, -0.22f, 0},
                                        {0.0f, -0.3f, 0},
                                        {w * 0.6f, -0.22f, 0},
                                        {w, -0.03f, 1},
                                        {w + 0.1f * b, 0.03f, 1},
                                        {w + 0.45f * b, 0.06f, 2},
                                        {w + b, -0.4f, 3}}};
  const Color wet(0.55f, 0.53f, 0.47f, 1.0f);
  const Color grass(shape.banks.r * 0.9f, shape.banks.g * 1.1f, shape.banks.b * 0.9f, 1.0f);
  const int rows = rowsOf(shape);
  grid(build, rows, static_cast<int>(across.size()) - 1, [&](int r, int c) {
    const float z = shape.length * (static_cast<float>(r) / static_cast<float>(rows) - 0.5f);
    const Step& s = across[static_cast<std::size_t>(c)];
    const float bumps = noise3(Vec3(s.offset * 1.3f, 0.0f, z * 0.6f), shape.seed, 2);
    // Pebbles on the bed, tufts and bare earth on the banks.
    Color colour = s.kind == 0   ? mixed(shape.bed, Color(0.6f, 0.58f, 0.52f, 1.0f), bumps * bumps)
                   : s.kind == 1 ? mixed(wet, shape.bed, bumps * 0.5f)
                   : s.kind == 2 ? mixed(shape.banks, shape.bed, bumps * 0.6f)
                                 : grass;
    colour.a = 1.0f;
    const float height = s.height + (s.kind == 2 ? (bumps - 0.5f) * 0.08f : 0.0f);
    return build.vertex({courseAt(shape, z) + s.offset, height, z}, kUp,
                        {static_cast<float>(c) / static_cast<float>(across.size() - 1), z / shape.width}, colour);
  });
  mesh->recalculateNormals();
  mesh->markChanged();
  return mesh;
}

std::shared_ptr<Mesh> shoreFoam(std::string name, const FoamShape& shape) {
  auto mesh = std::make_shared<Mesh>(std::move(name));
  MeshBuilder build(*mesh);
  const int columns = countFor(shape.length, 0.8f, 2, 400);
  const int rows = countFor(shape.depth, 0.25f, 2, 40);
  grid(build, rows, columns, [&](int r, int c) {
    const float v = static_cast<float>(r) / static_cast<float>(rows);
    const float u = static_cast<float>(c) / static_cast<float>(columns);
    const Vec3 p((u - 0.5f) * shape.length, 0.0f, (v - 0.5f) * shape.depth);
    // Lines of foam along the shore, broken into patches.
    const float lines = 0.5f + 0.5f * std::sin(v * 3.0f * kPi + noise3(p * 0.3f, shape.seed, 2) * 4.0f);
    const float patches = noise3(p * Vec3(0.25f, 1.0f, 1.2f), shape.seed + 1u, 3);
    const float edge = std::sin(v * kPi);
    Color colour(0.94f, 0.97f, 1.0f, std::clamp(edge * (lines * 0.7f + patches * 0.6f - 0.35f), 0.0f, 0.9f));
    return build.vertex(p, kUp, {u * shape.length / 4.0f, v}, colour);
  });
  mesh->markChanged();
  return mesh;
}

}  // namespace fernway::generators
