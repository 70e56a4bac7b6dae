#pragma once

#include "platform/core/component.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// Caps the headset's render scale and sets its foveation and anti-aliasing when the scene starts.
class PreformanceSettings : public Component {
  FERNWAY_COMPONENT(PreformanceSettings)

 public:
  float renderScaleMax = 1.0f;
  FoveationLevel myRenderscale = FoveationLevel::Low;
  AntiAliasing antiAliasing = AntiAliasing::MSAA4x;

  static void describe(Describer<PreformanceSettings>& d);
  void onCreate() override;
};

// Caps the target frame rate at 60: the platform's default (0 or less) and anything faster
// become 60, a slower rate already chosen stays.
class FrameRateLimiter : public Component {
  FERNWAY_COMPONENT(FrameRateLimiter)

 public:
  static constexpr int kCap = 60;
  static void describe(Describer<FrameRateLimiter>& d) {
    d.summary("Caps the target frame rate at 60 frames per second when the scene starts; a slower rate chosen stays");
  }
  void onStart() override;
};

}  // namespace fernway
