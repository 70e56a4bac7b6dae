/*
 * Builds the mesh of one body part of an animal out of blobs, ellipsoids and limbs. creature turns
 * away pairs that hasPart rules out, limits the detail, and passes one PieceBuilder to the
 * function for the kind, which adds its shapes before finish makes the mesh. Shape functions map a
 * direction u, with components from -1 to 1, to a point, and shades colour by the same u; +y is up
 * and +z is forward. Noise depends on the seed, so a part can be varied without changing its
 * design.
 */
#include "content/generators/creatures.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/generators/piece_builder.hpp"

namespace fernway::generators {

namespace {

// The position of a name is its enum value, as the lookups below cast the index directly. The
// order must match CreatureKind, and that of kPartNames must match CreaturePart; a name put in the
// middle would shift all those after it.
constexpr std::array<std::string_view, 5> kKindNames = {"sheep", "deer", "goat", "crab", "bird"};
constexpr std::array<std::string_view, 6> kPartNames = {"body", "head", "neck", "leg", "claw", "wing"};

// Alpha is kept, and nothing is clamped: a factor above 1 brightens the colour.
Color scaled(const Color& c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

Quat turned(float pitch, float yaw = 0.0f, float roll = 0.0f) { return fromEuler(Vec3(pitch, yaw, roll)); }

// A shade that is one colour, darkened a little underneath as by the sky's light.
PieceBuilder::Shade flat(const Color& c) {
  // The factor runs from 0.82 at the bottom (u.y = -1) through 0.91 at the sides to 1 at the top.
  // The colour is captured by value because callers pass temporaries.
  return [c](const Vec3& u, const Vec3&) { return scaled(c, 0.82f + 0.18f * (0.5f + 0.5f * u.y)); };
}

std::function<Color(float)> along(const Color& c) {
  return [c](float) { return c; };
}

// A head: a skull stretched forward whose front (the muzzle) narrows, pitched nose-down.
void skull(PieceBuilder& b, const Vec3& centre, const Vec3& radii, float pitch, float taper, int segments,
           const PieceBuilder::Shade& shade) {
  const Quat turn = turned(pitch);
  b.blob(
      segments,
      [=](const Vec3& u) {
        Vec3 p = radii * u;
        // Only the front half narrows, and it does so gradually from u.z = 0, so no step shows
        // where the halves meet. With a taper of 0.3 the width factor falls to 0.7 at the tip and
        // the height factor to 0.82.
        const float front = std::max(u.z, 0.0f);
        p.x *= 1.0f - taper * front;
        p.y *= 1.0f - 0.6f * taper * front;
        // The turn comes after the taper, so the muzzle narrows along the skull's own axis, and it
        // pivots about the skull's centre because that is added last.
        return centre + turn * p;
      },
      shade);
}

void eyes(PieceBuilder& b, const Vec3& at, float radius, const Color& dark) {
  // Only x is mirrored, so `at` describes the eye on the +x side. The segment count stays at 6
  // whatever the detail, since eyes are tiny.
  for (float side : {-1.0f, 1.0f})
    b.ellipsoid(Vec3(at.x * side, at.y, at.z), Vec3(radius), Quat(1, 0, 0, 0), 6, flat(dark));
}

// A leg hanging from its hip at the origin, `length` down to the ground; it reaches a little up
// into the body so that no gap shows as it swings. `thigh` is how far down the coat reaches.
void leg(PieceBuilder& b, float length, float top, float bottom, float thigh, const CreatureLook& look, int segments) {
  const float into = top * 1.5f;
  // Each entry is a centre in xyz with the radius in w. The last centre lies its own radius above
  // the ground: with length 0.42 and bottom 0.028 it is at -0.3892, and a radius of 0.0308 reaches
  // down to -0.42.
  const std::array<Vec4, 5> spine = {Vec4(0.0f, into, 0.0f, top), Vec4(0.0f, -0.3f * length, 0.0f, top * 0.8f),
                                     Vec4(0.0f, -0.55f * length, 0.01f * length, bottom * 1.2f),
                                     Vec4(0.0f, -0.88f * length, 0.0f, bottom),
                                     Vec4(0.0f, -length + bottom * 1.1f, 0.02f * length, bottom * 1.1f)};
  // `thigh` is a share of the length below the hip, but the limb starts `into` above it, so the
  // share is worked out again over the whole height. For the sheep, (0.08 * 0.42 + 0.0825) / (0.42
  // + 0.0825) is about 0.23.
  const float share = (thigh * length + into) / (length + into);
  b.limb(spine, segments, [=](float t) {
    // Tested first, so the hoof stays dark however far down the coat reaches.
    if (t > 0.93f) return look.dark;  // the hoof
    return t < share ? look.coat : look.accent;
  });
}

void sheep(PieceBuilder& b, CreaturePart part, const CreatureLook& look, int detail, std::uint32_t seed) {
  // The first factor mottles the coat with noise, the second darkens it underneath. The returned
  // shade copies what it uses, so it does not depend on this lambda staying alive.
  const auto wool = [&, seed](float frequency) {
    return [=](const Vec3& u, const Vec3&) {
      const float lump = sphereNoise(u, frequency, seed);
      return scaled(look.coat, (0.72f + 0.3f * lump) * (0.85f + 0.15f * (0.5f + 0.5f * u.y)));
    };
  };
  // Scales the radius about 1, so lumps go both ways: at depth 0.22, noise of 0.5 changes nothing
  // and noise of 1 gives 1.11. With the same frequency as the wool shade, raised lumps are also
  // the lighter ones.
  const auto lumps = [seed](float frequency, float depth) {
    return [=](const Vec3& u) { return 1.0f + depth * (sphereNoise(u, frequency, seed) - 0.5f); };
  };
  switch (part) {
    case CreaturePart::Body:
      b.ellipsoid(Vec3(0.0f, 0.02f, 0.0f), Vec3(0.3f, 0.27f, 0.46f), Quat(1, 0, 0, 0), detail * 2, wool(6.0f),
                  lumps(6.0f, 0.22f));
      b.ellipsoid(Vec3(0.0f, 0.06f, -0.46f), Vec3(0.07f, 0.09f, 0.06f), turned(20.0f), detail, wool(8.0f));
      break;
    case CreaturePart::Head:
      skull(b, Vec3(0.0f, -0.02f, 0.03f), Vec3(0.085f, 0.1f, 0.16f), 25.0f, 0.3f, detail, flat(look.accent));
      b.ellipsoid(Vec3(0.0f, 0.07f, -0.06f), Vec3(0.1f, 0.075f, 0.1f), Quat(1, 0, 0, 0), detail, wool(9.0f),
                  lumps(9.0f, 0.3f));
      for (float side : {-1.0f, 1.0f})
        b.ellipsoid(Vec3(0.11f * side, 0.02f, -0.04f), Vec3(0.065f, 0.018f, 0.03f),
                    turned(0.0f, 15.0f * side, -25.0f * side), detail, flat(look.accent));
      eyes(b, Vec3(0.068f, 0.03f, 0.06f), 0.014f, look.dark);
      break;
    // Any part not handled above is drawn as a leg. That is right only because creature has
    // already refused the parts that hasPart does not allow; a new part needs its own case here as
    // well as an entry there.
    default: leg(b, 0.42f, 0.055f, 0.028f, 0.08f, look, detail); break;
  }
}

void deer(PieceBuilder& b, CreaturePart part, const CreatureLook& look, int detail, std::uint32_t seed) {
  switch (part) {
    case CreaturePart::Body:
      b.blob(
          detail * 2,
          [](const Vec3& u) {
            // The adjustments below scale only y, which is zero where the upper and lower halves
            // meet, so the two halves join without a gap. At u.z = 0.5 the chest is 1.09 times as
            // deep, and at u.z = -0.5 the belly is 0.91 times.
            Vec3 p = Vec3(0.17f, 0.19f, 0.42f) * u;
            if (u.y < 0.0f) p.y *= 1.0f + 0.18f * u.z;  // a deeper chest, a tucked-up belly
            if (u.y > 0.0f) p.y *= 1.0f + 0.08f * u.z;  // the withers stand higher than the rump
            return p;
          },
          [&, seed](const Vec3& u, const Vec3&) {
            // The patches are chosen by direction, not by the finished point, so changing the
            // body's proportions does not move them over the surface.
            const bool belly = u.y < -0.55f, rump = u.z < -0.78f && u.y > -0.4f;
            const Color c = belly || rump ? look.accent : look.coat;
            return scaled(c, (0.9f + 0.12f * sphereNoise(u, 5.0f, seed)) * (0.85f + 0.15f * (0.5f + 0.5f * u.y)));
          });
      b.ellipsoid(Vec3(0.0f, 0.09f, -0.43f), Vec3(0.035f, 0.06f, 0.03f), turned(-25.0f), detail, flat(look.accent));
      break;
    case CreaturePart::Neck: {
      // The neck is centred on its origin and runs 0.17 each way, thinning upwards from a radius
      // of 0.085 to 0.05.
      const std::array<Vec4, 3> spine = {Vec4(0.0f, -0.17f, -0.02f, 0.085f), Vec4(0.0f, 0.0f, 0.0f, 0.068f),
                                         Vec4(0.0f, 0.17f, 0.02f, 0.05f)};
      b.limb(spine, detail, along(look.coat));
      break;
    }
    case CreaturePart::Head:
      skull(b, Vec3(0.0f), Vec3(0.075f, 0.08f, 0.15f), 20.0f, 0.45f, detail, flat(look.coat));
      b.ellipsoid(Vec3(0.0f, -0.05f, 0.14f), Vec3(0.026f, 0.022f, 0.02f), turned(20.0f), 6, flat(look.dark));
      for (float side : {-1.0f, 1.0f})
        b.ellipsoid(Vec3(0.07f * side, 0.085f, -0.06f), Vec3(0.028f, 0.075f, 0.012f),
                    turned(-10.0f, 20.0f * side, -35.0f * side), detail, flat(look.coat));
      eyes(b, Vec3(0.06f, 0.025f, 0.03f), 0.015f, look.dark);
      break;
    default: leg(b, 0.7f, 0.05f, 0.018f, 0.35f, look, detail); break;
  }
}

void goat(PieceBuilder& b, CreaturePart part, const CreatureLook& look, int detail, std::uint32_t seed) {
  switch (part) {
    case CreaturePart::Body:
      b.blob(
          detail * 2,
          [seed](const Vec3& u) {
            // Noise swells or shrinks the whole radius by up to a few percent, so the coat looks
            // rough in outline as well as in colour.
            Vec3 p = Vec3(0.2f, 0.2f, 0.38f) * u * (1.0f + 0.12f * (sphereNoise(u, 7.0f, seed) - 0.5f));
            // Long hair hangs in a ragged fringe under the belly.
            if (u.y < 0.0f) p.y -= 0.07f * u.y * u.y * (0.6f + 0.8f * sphereNoise(u, 11.0f, seed + 5u));
            return p;
          },
          [&, seed](const Vec3& u, const Vec3&) {
            return scaled(look.coat,
                          (0.8f + 0.22f * sphereNoise(u, 9.0f, seed)) * (0.85f + 0.15f * (0.5f + 0.5f * u.y)));
          });
      b.ellipsoid(Vec3(0.0f, 0.14f, -0.38f), Vec3(0.03f, 0.07f, 0.03f), turned(-40.0f), detail, flat(look.coat));
      break;
    case CreaturePart::Head:
      skull(b, Vec3(0.0f, 0.0f, 0.02f), Vec3(0.07f, 0.08f, 0.14f), 30.0f, 0.35f, detail, flat(look.coat));
      b.ellipsoid(Vec3(0.0f, -0.1f, 0.09f), Vec3(0.028f, 0.065f, 0.03f), turned(10.0f), detail, flat(look.accent));
      for (float side : {-1.0f, 1.0f})
        b.ellipsoid(Vec3(0.08f * side, 0.03f, -0.04f), Vec3(0.06f, 0.015f, 0.025f),
                    turned(0.0f, 10.0f * side, -10.0f * side), detail, flat(look.coat));
      eyes(b, Vec3(0.06f, 0.03f, 0.04f), 0.014f, look.dark);
      break;
    default: leg(b, 0.42f, 0.05f, 0.026f, 0.4f, look, detail); break;
  }
}

void crab(PieceBuilder& b, CreaturePart part, const CreatureLook& look, int detail, std::uint32_t seed) {
  // Shared by the body and the claws. It refers to `look` instead of copying it, so it must not be
  // used after the caller's look is gone.
  const auto shell = [&, seed](const Vec3& u, const Vec3&) {
    if (u.y < -0.2f) return look.accent;
    return scaled(look.coat, 0.75f + 0.35f * sphereNoise(u, 6.0f, seed));
  };
  switch (part) {
    case CreaturePart::Body:
      b.blob(
          detail * 2,
          [](const Vec3& u) {
            Vec3 p = Vec3(0.12f, 0.045f, 0.085f) * u;
            p.x *= 1.0f + 0.15f * u.z;  // broadest at the front
            // Flattens the underside: the shell rises 0.045 above the centre but reaches only
            // 0.0225 below it.
            if (u.y < 0.0f) p.y *= 0.5f;
            return p;
          },
          shell);
      for (float side : {-1.0f, 1.0f}) {
        const std::array<Vec4, 2> stalk = {Vec4(0.025f * side, 0.02f, 0.07f, 0.006f),
                                           Vec4(0.03f * side, 0.055f, 0.085f, 0.005f)};
        // Thin limbs use half the detail, but never fewer than 4 segments: a detail of 12 gives 6,
        // while 4 would give 2 and is raised to 4.
        b.limb(stalk, std::max(detail / 2, 4), along(look.coat));
        b.ellipsoid(Vec3(0.03f * side, 0.062f, 0.087f), Vec3(0.011f), Quat(1, 0, 0, 0), 6, flat(look.dark));
      }
      break;
    case CreaturePart::Claw: {
      // The arm ends near the origin, and the pieces overlap from there on: the palm reaches
      // forward to z = 0.072 and both fingers start at 0.062, inside it, so no gap shows.
      const std::array<Vec4, 2> arm = {Vec4(0.0f, 0.0f, -0.045f, 0.012f), Vec4(0.0f, 0.006f, 0.0f, 0.015f)};
      b.limb(arm, detail, along(look.coat));
      b.ellipsoid(Vec3(0.0f, 0.01f, 0.032f), Vec3(0.027f, 0.021f, 0.04f), Quat(1, 0, 0, 0), detail, shell);
      const std::array<Vec4, 2> upper = {Vec4(0.0f, 0.02f, 0.062f, 0.01f), Vec4(0.0f, 0.012f, 0.1f, 0.004f)};
      const std::array<Vec4, 2> lower = {Vec4(0.0f, -0.002f, 0.062f, 0.01f), Vec4(0.0f, 0.005f, 0.094f, 0.004f)};
      const auto tipped = [&](float t) { return t > 0.7f ? look.dark : look.coat; };
      b.limb(upper, std::max(detail / 2, 4), tipped);
      b.limb(lower, std::max(detail / 2, 4), tipped);
      break;
    }
    default:
      // One leg mesh holds a pair of legs. They spread as they go out, since z is multiplied at
      // each joint: 0.036 apart at the body and 0.072 at the tips. Both reach towards +x and bend
      // down to y = -0.062.
      for (float z : {-0.018f, 0.018f}) {
        const std::array<Vec4, 4> spine = {Vec4(0.0f, 0.0f, z, 0.01f), Vec4(0.04f, 0.028f, z * 1.4f, 0.009f),
                                           Vec4(0.075f, -0.015f, z * 1.8f, 0.006f),
                                           Vec4(0.085f, -0.062f, z * 2.0f, 0.004f)};
        b.limb(spine, std::max(detail / 2, 4), [&](float t) { return t > 0.85f ? look.dark : look.coat; });
      }
      break;
  }
}

void bird(PieceBuilder& b, CreaturePart part, const CreatureLook& look, int detail) {
  // The belly is derived from the coat, so a bird of another colour gets a matching paler
  // underside.
  const Color belly = lerp(look.coat, Color::white(), 0.35f);
  if (part == CreaturePart::Wing) {
    // Broad at the shoulder, swept back and narrowing to the tip, darker at the ends of the feathers.
    b.blob(
        detail * 2,
        [](const Vec3& u) {
          // Moves u.x from -1..1 to 0..1, so the wing begins at its origin, the shoulder, and is
          // one unit long. The tip, u = (1, 0, 0), lands at (1, 0, -0.12), swept back by the last
          // term, which grows with the square of x.
          const float x = 0.5f * (u.x + 1.0f);
          return Vec3(x, u.y * 0.03f * (1.0f - 0.6f * x), u.z * 0.26f * (1.0f - 0.6f * x) - 0.12f * x * x);
        },
        [&](const Vec3& u, const Vec3&) { return u.x > 0.5f || u.z < -0.6f ? look.dark : look.coat; });
    return;
  }
  b.blob(
      detail * 2,
      [](const Vec3& u) {
        Vec3 p = Vec3(0.17f, 0.16f, 0.4f) * u;
        // Width and height shrink towards the back while the length is kept; at u.z = -0.5 they
        // are at 0.775 of their size.
        if (u.z < 0.0f) p *= Vec3(1.0f + 0.45f * u.z, 1.0f + 0.45f * u.z, 1.0f);  // tapering to the tail
        // Raised so that the lowest point of the body, 0.16 below its centre, is 0.01 above the
        // origin.
        return Vec3(0.0f, 0.17f, 0.0f) + p;
      },
      [&](const Vec3& u, const Vec3&) { return u.y < -0.2f ? belly : look.coat; });
  b.ellipsoid(Vec3(0.0f, 0.3f, 0.42f), Vec3(0.13f, 0.13f, 0.14f), Quat(1, 0, 0, 0), detail, flat(look.coat));
  const std::array<Vec4, 2> beak = {Vec4(0.0f, 0.29f, 0.53f, 0.04f), Vec4(0.0f, 0.27f, 0.68f, 0.008f)};
  b.limb(beak, std::max(detail / 2, 4), along(look.accent));
  b.ellipsoid(Vec3(0.0f, 0.2f, -0.52f), Vec3(0.15f, 0.025f, 0.22f), turned(-10.0f), detail, flat(look.dark));
  eyes(b, Vec3(0.095f, 0.33f, 0.48f), 0.025f, look.dark);
}

}  // namespace

CreatureLook defaultLook(CreatureKind kind) {
  switch (kind) {
    case CreatureKind::Sheep: return {{0.93f, 0.91f, 0.85f, 1}, {0.22f, 0.19f, 0.17f, 1}, {0.08f, 0.07f, 0.06f, 1}};
    case CreatureKind::Deer: return {{0.56f, 0.36f, 0.22f, 1}, {0.92f, 0.88f, 0.80f, 1}, {0.10f, 0.08f, 0.06f, 1}};
    case CreatureKind::Goat: return {{0.86f, 0.83f, 0.76f, 1}, {0.55f, 0.52f, 0.47f, 1}, {0.16f, 0.14f, 0.12f, 1}};
    case CreatureKind::Crab: return {{0.80f, 0.34f, 0.20f, 1}, {0.95f, 0.85f, 0.70f, 1}, {0.12f, 0.06f, 0.05f, 1}};
    case CreatureKind::Bird: return {{0.36f, 0.26f, 0.20f, 1}, {0.95f, 0.70f, 0.25f, 1}, {0.12f, 0.10f, 0.09f, 1}};
  }
  // Reached only for a value outside the enumerators above.
  return {};
}

std::optional<CreatureKind> creatureKindNamed(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    // The match is exact, case included; any other text gives no kind, and the caller has to deal
    // with that.
    if (kKindNames[i] == name) return static_cast<CreatureKind>(i);
  }
  return std::nullopt;
}

std::optional<CreaturePart> creaturePartNamed(std::string_view name) {
  for (std::size_t i = 0; i < kPartNames.size(); ++i) {
    if (kPartNames[i] == name) return static_cast<CreaturePart>(i);
  }
  return std::nullopt;
}

std::vector<std::string> creatureKindNames() { return {kKindNames.begin(), kKindNames.end()}; }

// The one place that says which parts a kind has. Both creature and creaturePartNames rely on it,
// so the names offered and the meshes that can be built stay in step.
bool hasPart(CreatureKind kind, CreaturePart part) {
  switch (kind) {
    case CreatureKind::Sheep:
    case CreatureKind::Goat:
      return part == CreaturePart::Body || part == CreaturePart::Head || part == CreaturePart::Leg;
    case CreatureKind::Deer: return part != CreaturePart::Claw && part != CreaturePart::Wing;
    case CreatureKind::Crab:
      return part == CreaturePart::Body || part == CreaturePart::Claw || part == CreaturePart::Leg;
    case CreatureKind::Bird: return part == CreaturePart::Body || part == CreaturePart::Wing;
  }
  return false;
}

std::vector<std::string> creaturePartNames(CreatureKind kind) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kPartNames.size(); ++i) {
    // The result follows the order of kPartNames: a crab gives "body", "leg", "claw".
    if (hasPart(kind, static_cast<CreaturePart>(i))) out.emplace_back(kPartNames[i]);
  }
  return out;
}

std::shared_ptr<Mesh> creature(std::string name, CreatureKind kind, CreaturePart part, const CreatureLook& look,
                               int detail, std::uint32_t seed) {
  // Callers must expect null for a pair such as a sheep's wing. Without this test the sheep
  // function would return a leg for it.
  if (!hasPart(kind, part)) return nullptr;
  PieceBuilder b(std::move(name));
  // Bodies are built with twice this value, so they get from 8 to 64 segments. The lower limit
  // keeps shapes from collapsing at zero or negative detail, the upper one bounds the size of the
  // mesh.
  const int d = std::clamp(detail, 4, 32);
  switch (kind) {
    case CreatureKind::Sheep: sheep(b, part, look, d, seed); break;
    case CreatureKind::Deer: deer(b, part, look, d, seed); break;
    case CreatureKind::Goat: goat(b, part, look, d, seed); break;
    case CreatureKind::Crab: crab(b, part, look, d, seed); break;
    // The bird takes no seed, since none of its shapes or shades use noise: every seed gives the
    // same mesh.
    case CreatureKind::Bird: bird(b, part, look, d); break;
  }
  return b.finish();
}

}  // namespace fernway::generators
