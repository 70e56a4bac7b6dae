/*
 * Keeps a clip's curves and reads them by linear interpolation; addCurve's sorting is what
 * sample's binary search depends on.
 */
#include "platform/anim/animation_clip.hpp"

#include <algorithm>

namespace fernway {

Vec3 ClipCurve::sample(float time) const {
  if (keys.empty()) return Vec3(0.0f);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // For a finite time, the returns above leave one strictly inside the keys, so both neighbours
  // exist. Keys at 1 and 3 sampled at 1.5 give t = 0.25.
  const auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const ClipKey& k) { return t < k.time; });
  const ClipKey& b = *next;
  const ClipKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float t = span > 0.0f ? (time - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * t;
}

void AnimationClip::addCurve(ClipProperty property, std::vector<ClipKey> keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
  if (!keys.empty()) length_ = std::max(length_, keys.back().time);
  std::erase_if(curves_, [property](const ClipCurve& c) { return c.property == property; });
  curves_.push_back({property, std::move(keys)});
}

}  // namespace fernway
