/*
 * Draws a progress bar and three pulsing lights over the view, as strongly as the scene's fades
 * darken it. begin notes the request and its expected wait, and sceneLoaded switches the progress
 * from the clock to the new scene's fade-in. afterRender works out progress and strength each
 * frame and draws both. A cleared view, a time limit or a failed load ends it, and a new begin
 * starts it again from zero.
 */
#include "shell/loading_indicator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.hpp"
#include "platform/render/material.hpp"
#include "platform/render/overlay.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

namespace {

// In view fractions, (0, 0) at the lower left: a bar a little under the middle, the lights above.
constexpr float kBarLeft = 0.38f, kBarRight = 0.62f, kBarBottom = 0.455f, kBarTop = 0.463f;
constexpr float kLightsY = 0.50f, kLightHalfWidth = 0.008f, kLightHalfHeight = 0.012f, kLightSpacing = 0.035f;
// A breath of the lights, seconds.
constexpr float kBreath = 2.4f;
constexpr float kOverlayDepth = -11.0f;

const Color kTrack(0.55f, 0.52f, 0.45f, 0.35f);
const Color kFill(0.93f, 0.86f, 0.70f, 0.85f);
const Color kLight(0.96f, 0.90f, 0.74f, 1.0f);

// Eases from 0 at `from` to 1 at `to`, which must differ. Between 0.6 and 0.95, a darkness of
// 0.775 gives t = 0.5 and a result of 0.5.
float smoothStep(float from, float to, float x) {
  const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

void rect(Overlay& overlay, const Color& color, float left, float bottom, float right, float top) {
  overlay.setColor(color);
  overlay.quad({Vec3(left, bottom, kOverlayDepth), Vec3(left, top, kOverlayDepth), Vec3(right, top, kOverlayDepth),
                Vec3(right, bottom, kOverlayDepth)});
}

}  // namespace

// The darkest cover counts, not the sum: alphas of 0.3 and 0.8 give 0.8. A VRFadeScript without a
// material yet is passed over.
float viewDarkness(const Scene& scene) {
  float dark = 0.0f;
  for (const ScreenFade* fade : scene.findAll<ScreenFade>()) dark = std::max(dark, fade->alpha());
  for (const VRFadeScript* fade : scene.findAll<VRFadeScript>()) {
    if (fade->material()) dark = std::max(dark, fade->material()->color().a);
  }
  return dark;
}

void LoadingIndicator::begin(Engine& engine, std::string_view scene, float wait) {
  active_ = true;
  loaded_ = false;
  scene_ = scene;
  askedAt_ = engine.time().time;
  // A negative wait becomes zero, which afterRender treats as already over.
  wait_ = std::max(wait, 0.0f);
  progress_ = 0.0f;
}

void LoadingIndicator::end() {
  active_ = false;
  loaded_ = false;
  progress_ = 0.0f;
}

void LoadingIndicator::sceneLoaded(Engine& engine, Scene&) {
  // A scene loaded without a call to begin brings up no indicator.
  if (!active_) return;
  loaded_ = true;
  loadedAt_ = engine.time().time;
}

void LoadingIndicator::sceneLoadFailed(Engine&, std::string_view, const std::string&) {
  // The current world fades back in and says why; nothing is loading any more.
  end();
}

void LoadingIndicator::afterRender(Engine& engine) {
  // Cleared first, so shown() reports 0 after each early return below.
  shown_ = 0.0f;
  if (!active_) return;
  const double now = engine.time().time;
  const float darkness = viewDarkness(engine.scene());
  // Until the load the clock fills the bar: 1 s into a 2 s wait gives 0.7 * 0.5 = 0.35. Afterwards
  // the clearing view fills the rest: a darkness of 0.5 gives 0.7 + 0.3 * 0.5 = 0.85, and the
  // maximum keeps the bar from running back if the view darkens again.
  if (!loaded_) {
    const float waited = wait_ > 0.0f ? static_cast<float>(now - askedAt_) / wait_ : 1.0f;
    progress_ = kBeforeLoad * std::clamp(waited, 0.0f, 1.0f);
  } else {
    // The new world's fade-in is the last part of the way.
    progress_ = std::max(progress_, kBeforeLoad + (1.0f - kBeforeLoad) * (1.0f - darkness));
    if (darkness <= 0.0f || now - loadedAt_ > kLongestAfterLoad) {
      end();
      return;
    }
  }
  shown_ = smoothStep(kFirstShown, kFullyShown, darkness);
  if (shown_ <= 0.0f) return;

  Overlay& overlay = engine.system<Overlay>();
  // Paired with popMatrix at the end, so the flat projection does not carry over into later
  // drawing. A return added in between would have to pop first.
  overlay.pushMatrix();
  overlay.loadOrtho();
  rect(overlay, kTrack.withAlpha(kTrack.a * shown_), kBarLeft, kBarBottom, kBarRight, kBarTop);
  rect(overlay, kFill.withAlpha(kFill.a * shown_), kBarLeft, kBarBottom, kBarLeft + (kBarRight - kBarLeft) * progress_,
       kBarTop);
  // The remainder is taken in double and only then narrowed, so the pulse stays smooth however
  // long the wait. The phase runs from 0 up to 1.
  const float phase = static_cast<float>(std::fmod(now - askedAt_, static_cast<double>(kBreath)) / kBreath);
  for (int i = 0; i < 3; ++i) {
    // Each light swells and fades in turn, a third of a breath after the one before.
    const float breath = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * (phase - static_cast<float>(i) / 3.0f));
    // The middle light sits at 0.5 and the others at 0.465 and 0.535. Their alpha swings between
    // 0.15 and 0.85 of `shown_`.
    const float x = 0.5f + kLightSpacing * static_cast<float>(i - 1);
    rect(overlay, kLight.withAlpha(shown_ * (0.15f + 0.7f * breath)), x - kLightHalfWidth, kLightsY - kLightHalfHeight,
         x + kLightHalfWidth, kLightsY + kLightHalfHeight);
  }
  overlay.popMatrix();
}

}  // namespace fernway
