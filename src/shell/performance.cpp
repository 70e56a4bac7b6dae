/*
 * Applies display settings to the headset once: render scale, foveation and anti-aliasing on
 * creation, the frame rate cap on start.
 */
#include "shell/performance.hpp"

#include "platform/core/engine.hpp"

namespace fernway {

void PreformanceSettings::describe(Describer<PreformanceSettings>& d) {
  d.field("renderScaleMax", &PreformanceSettings::renderScaleMax)
      .field("myRenderscale", &PreformanceSettings::myRenderscale)
      .field("antiAliasing", &PreformanceSettings::antiAliasing)
      .doc(
          "edge smoothing of the images drawn: multisampling with 2, 4 or 8 samples per pixel, FXAA (cheaper, "
          "softer) or Off");
}

void PreformanceSettings::onCreate() {
  Headset& headset = engine().system<Headset>();
  headset.setMaxRenderScale(renderScaleMax);
  // `myRenderscale` holds a foveation level, not a scale; the scale limit is `renderScaleMax`.
  headset.setFoveationLevel(myRenderscale);
  headset.setAntiAliasing(antiAliasing);
}

void FrameRateLimiter::onStart() {
  Headset& headset = engine().system<Headset>();
  const int rate = headset.targetFrameRate();
  // A target of 0 or 72 becomes 60, while 30 is left alone.
  if (rate <= 0 || rate > kCap) headset.setTargetFrameRate(kCap);
}

}  // namespace fernway
