#pragma once

#include <memory>

#include "gl/frame.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::desktop {

// A small box at each hand anchor of the scene's camera rig, so that a desktop user sees where
// the simulated controllers are. Runs in the renderer's Opaque stage.
class HandMarkers : public gl::RenderPass {
 public:
  HandMarkers();
  void draw(gl::PassContext& context) override;
  void sceneLoaded(Scene& scene) override;

 private:
  std::shared_ptr<Mesh> mesh_;
  Material material_;
  Ref<Transform> left_, right_;
  bool searched_ = false;  // in the current scene
};

}  // namespace fernway::desktop
