#pragma once
// World axes: +X right, +Y up, +Z forward (left-handed). Euler angles are degrees applied
// about Z, then X, then Y; read back they lie in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace fernway {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  Vec4 toVec4() const { return {r, g, b, a}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

Color lerp(const Color& from, const Color& to, float t);

// Rotation of the Euler angles (degrees) in Z, X, Y order.
Quat fromEuler(const Vec3& degrees);
// Euler angles (degrees, each in [0, 360)) of a rotation.
Vec3 toEuler(const Quat& rotation);
// Rotation whose forward axis points along `forward` with its up axis as near `up` as it can be.
// A zero `forward` gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat angleAxis(float degrees, const Vec3& axis);

// Angle in [0, 360).
float wrapDegrees(float degrees);
// Signed shortest difference from `from` to `to`, in (-180, 180].
float deltaAngle(float from, float to);

}  // namespace fernway
