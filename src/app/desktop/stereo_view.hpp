#pragma once
// The window's stereo view (--stereo): the scene as the simulated headset's two eyes see it, side
// by side over the whole picture (the left eye on the left), drawn the way the headset backend
// draws a headset's eyes. What the window adds on top (the key map) comes after it.

#include "app/desktop/eye_views.hpp"
#include "gl/frame.hpp"

namespace fernway {

class StereoView : public gl::RenderPass {
 public:
  StereoView() = default;
  StereoView(const StereoView&) = delete;
  StereoView& operator=(const StereoView&) = delete;
  ~StereoView() override;
  void draw(gl::PassContext& context) override;

 private:
  // Each eye's image, remade when the window's size changes.
  void size(int width, int height);

  EyeRenderer eyes_;
  unsigned textures_[2] = {0, 0};
  int width_ = 0, height_ = 0;
};

}  // namespace fernway
