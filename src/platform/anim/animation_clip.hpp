#pragma once

#include <string>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// What a curve of a clip drives on the transform of the object that plays it.
enum class ClipProperty { LocalScale, LocalPosition, LocalRotation };

// One key of a curve: a value at a time. Rotations are local Euler angles in degrees.
struct ClipKey {
  float time = 0.0f;
  Vec3 value{0.0f};
};

// Keys in time order, interpolated linearly; before the first key the first value holds, after
// the last the last one.
struct ClipCurve {
  ClipProperty property = ClipProperty::LocalScale;
  std::vector<ClipKey> keys;

  Vec3 sample(float time) const;
};

// A designer-made animation: curves over a transform's local scale, position or rotation. Its
// length is its last key's time. A clip is shared by every player that plays it.
class AnimationClip : public Asset {
 public:
  using Asset::Asset;

  bool loop = false;

  // Keys are sorted by time as they are added; a curve per property.
  void addCurve(ClipProperty property, std::vector<ClipKey> keys);
  const std::vector<ClipCurve>& curves() const { return curves_; }
  float length() const { return length_; }

 private:
  std::vector<ClipCurve> curves_;
  float length_ = 0.0f;
};

}  // namespace fernway
