#pragma once

#include <memory>

#include "platform/core/component.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// The headset service's own screen fade: a cover of `fadeColor` over the whole view whose alpha
// ramps from 0 to 1 over `fadeTime` on a fade-out (and stays), and back on a fade-in.
class ScreenFade : public Component {
  FERNWAY_COMPONENT(ScreenFade)

 public:
  Color fadeColor = Color::black();
  float fadeTime = 2.0f;

  static void describe(Describer<ScreenFade>& d);

  void fadeOut();
  void fadeIn();
  float alpha() const { return alpha_; }
  bool fading() const { return direction_ != 0; }

  void onCreate() override;
  void onLateFrame() override;
  void onAfterRender() override;

 private:
  void setDirection(int direction);

  std::unique_ptr<Material> material_;
  float alpha_ = 0.0f;
  int direction_ = 0;  // +1 fading out, -1 fading in
};

}  // namespace fernway
