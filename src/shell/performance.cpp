/*
 * Pushes rendering settings to the shared Headset service when a scene starts. PreformanceSettings
 * hands over its three values as it is created and never reads them back; FrameRateLimiter waits
 * for its start, reads the target rate and writes only when that rate needs lowering. Neither does
 * any work per frame.
 */
#include "shell/performance.hpp"

#include "platform/core/engine.hpp"

namespace fernway {

void PreformanceSettings::describe(Describer<PreformanceSettings>& d) {
  d.summary(
      "Sets the headset's render scale, foveation and edge smoothing when its scene starts; they outlast the scene");
  d.field("renderScaleMax", &PreformanceSettings::renderScaleMax)
      .doc(
          "the largest scale of the eye images' sides (1: full size; above 1 draws no larger, below 0.5 counts as "
          "0.5); with dynamic resolution on, late frames shrink them below it, to 0.5 at the least")
      .field("myRenderscale", &PreformanceSettings::myRenderscale)
      .doc("fixed-foveation level handed to the headset service; nothing draws with it yet, so it changes no image")
      .field("antiAliasing", &PreformanceSettings::antiAliasing)
      .doc(
          "edge smoothing of the images drawn: multisampling with 2, 4 or 8 samples per pixel, FXAA (cheaper, "
          "softer) or Off");
}

void PreformanceSettings::onCreate() {
  Headset& headset = engine().system<Headset>();
  headset.setMaxRenderScale(renderScaleMax);
  headset.setFoveationLevel(myRenderscale);
  headset.setAntiAliasing(antiAliasing);
}

void FrameRateLimiter::onStart() {
  Headset& headset = engine().system<Headset>();
  const int rate = headset.targetFrameRate();
  // Zero or less is replaced as well, since it names no rate: -1 and 72 both become 60, while 30
  // stays.
  if (rate <= 0 || rate > kCap) headset.setTargetFrameRate(kCap);
}

}  // namespace fernway
