#pragma once
// OpenXR is right-handed with -Z forward; our axes are left-handed with +Z forward.

#include <openxr/openxr.h>

#include "platform/math/math.hpp"

namespace fernway {

inline Vec3 toOurs(const XrVector3f& v) { return {v.x, v.y, -v.z}; }
inline Quat toOurs(const XrQuaternionf& q) { return {q.w, -q.x, -q.y, q.z}; }

}  // namespace fernway
