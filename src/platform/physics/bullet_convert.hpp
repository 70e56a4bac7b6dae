#pragma once
// Conversions between the engine's GLM types and Bullet's. Internal to the physics module.

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/math/math.hpp"

namespace fernway::bt {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline Vec3 toVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A pose Bullet can take: NaN or infinity would poison its broadphase.
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Vec3& p, const Quat& q, const Vec3& s) {
  return finite(p) && finite(s) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Kinds of collision object, as broadphase groups. Layers are filtered by our own query
// callbacks, never through these bits.
enum Kind : int {
  kStatic = 1 << 0,
  kBody = 1 << 1,
  kCharacter = 1 << 2,
  kTrigger = 1 << 3,
};
inline constexpr int kStaticMask = kBody;
inline constexpr int kBodyMask = kStatic | kBody | kCharacter;
inline constexpr int kKinematicMask = kBody;
inline constexpr int kCharacterMask = kBody;
// Triggers are never paired in the broadphase: they are tested by contact queries after each step.
inline constexpr int kTriggerMask = 0;

}  // namespace fernway::bt
