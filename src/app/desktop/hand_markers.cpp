/*
 * Builds one box mesh and draws it at both hand anchors of the scene's CameraRig. The anchors are
 * looked up on the first draw after a scene loads and then kept; sceneLoaded only clears the flag
 * that triggers the search.
 */
#include "app/desktop/hand_markers.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "gl/gpu_cache.hpp"
#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/xr/camera_rig.hpp"

namespace fernway::desktop {

namespace {

// Faces do not share vertices, since a corner needs a different normal on each of its three faces:
// 24 vertices and 36 indices in all.
std::shared_ptr<Mesh> makeBox(const Vec3& size) {
  auto mesh = std::make_shared<Mesh>("HandMarker");
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {kRight, kUp, kForward};
  for (int a = 0; a < 3; ++a) {
    for (float sign : {-1.0f, 1.0f}) {
      const Vec3 n = axes[a] * sign;
      const Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
      for (const Vec2& c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
        // The sum is a corner of a cube from -1 to 1, which h scales: (1, 1, 1) becomes (0.025,
        // 0.02, 0.06) for the hand box.
        mesh->vertices.push_back((n + u * c.x + v * c.y) * h);
        mesh->normals.push_back(n);
        mesh->uv.push_back(c * 0.5f + 0.5f);
      }
      mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  return mesh;
}

}  // namespace

HandMarkers::HandMarkers() : mesh_(makeBox({0.05f, 0.04f, 0.12f})), material_(Shader::find("Standard"), "HandMarker") {
  material_.setColor({0.93f, 0.80f, 0.68f, 1.0f});
}

void HandMarkers::sceneLoaded(Scene&) { searched_ = false; }

void HandMarkers::draw(gl::PassContext& context) {
  if (!searched_) {
    if (const CameraRig* rig = context.scene.findFirst<CameraRig>()) {
      left_ = rig->leftHandAnchor;
      right_ = rig->rightHandAnchor;
    }
    searched_ = true;
  }
  for (const Ref<Transform>& hand : {left_, right_}) {
    const Transform* t = hand.get();
    if (!t || !t->object().activeInHierarchy()) continue;
    const gl::GpuMesh* mesh = context.cache.mesh(mesh_);
    if (!mesh) continue;
    // Built from position and rotation only, so a scaled anchor does not change the marker's size.
    const Mat4 model = glm::translate(Mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    context.shader.drawMesh(*mesh, &material_, model, context.frame, context.cache);
  }
}

}  // namespace fernway::desktop
