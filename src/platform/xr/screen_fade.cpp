/*
 * Ramps a cover's alpha over the whole view, one step each late frame, and draws it after
 * rendering. Direction drives the ramp, while alpha outlives it, so a finished fade-out stays
 * covered until fadeIn.
 */
#include "platform/xr/screen_fade.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/fade_listener.hpp"
#include "platform/render/overlay.hpp"

namespace fernway {

void ScreenFade::describe(Describer<ScreenFade>& d) {
  d.summary("A fade of the whole view to a colour and back, used by the world loader");
  d.field("fadeColor", &ScreenFade::fadeColor)
      .doc("the colour the view fades to")
      .field("fadeTime", &ScreenFade::fadeTime)
      .doc("seconds a fade-out or fade-in takes")
      .method("fadeOut", &ScreenFade::fadeOut)
      .method("fadeIn", &ScreenFade::fadeIn);
}

void ScreenFade::onCreate() {
  material_ = std::make_unique<Material>(Shader::find("Unlit/TransparentColor"), "ScreenFade");
}

void ScreenFade::fadeOut() {
  alpha_ = 0.0f;
  setDirection(1);
}

void ScreenFade::fadeIn() {
  alpha_ = 1.0f;
  setDirection(-1);
}

void ScreenFade::setDirection(int direction) {
  const bool was = fading();
  direction_ = direction;
  // Listeners hear only of starts and stops; reversing a running fade reports nothing.
  if (fading() != was) reportFadeChange(*this);
}

void ScreenFade::onLateFrame() {
  if (direction_ == 0) return;
  // With fadeTime 2 and a 0.5 s frame the step is 0.25; a fadeTime of 0 finishes at once.
  const float step = fadeTime > 0.0f ? engine().time().deltaTime / fadeTime : 1.0f;
  alpha_ = std::clamp(alpha_ + static_cast<float>(direction_) * step, 0.0f, 1.0f);
  // The clamp yields exactly 0 or 1, so equality is reliable.
  if (alpha_ == 0.0f || alpha_ == 1.0f) setDirection(0);
}

void ScreenFade::onAfterRender() {
  if (alpha_ <= 0.0f || !material_) return;
  material_->setColor(fadeColor.withAlpha(fadeColor.a * alpha_));
  engine().system<Overlay>().coverView(*material_, -12.0f);
}

}  // namespace fernway
