#pragma once
// Trees swaying in the world's wind.

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/math/math.hpp"
#include "platform/vegetation/wind.hpp"

namespace fernway {

// Leans its object about its origin (a tree's root) along the scene's Wind, in slow swings with
// passing gusts, the way the grass sways: the same wind, so whatever calms the one calms the
// other. Without a Wind it stands still.
class TreeSway : public Component {
  FERNWAY_COMPONENT(TreeSway)

 public:
  float amplitude = 1.2f;  // degrees of lean at wind strength 1
  float speed = 0.9f;      // radians per second of the slow swing

  static void describe(Describer<TreeSway>& d);
  void onStart() override;
  void onFrame() override;

  // The lean at `seconds` for a tree rooted at `root` in a wind `wind` (its direction across the
  // ground, as long as its strength): a rotation about the horizontal axis across the wind.
  static Quat leanAt(const Vec3& wind, const Vec3& root, double seconds, float amplitude, float speed);

 private:
  Quat upright_{1.0f, 0.0f, 0.0f, 0.0f};
  Ref<const Wind> wind_;
  int framesToLook_ = 0;
};

}  // namespace fernway
