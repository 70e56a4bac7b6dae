/*
 * Builds a camera-facing triangle strip for each active line renderer with at least two points on
 * a layer the camera shows, and streams it with the line's material. Each point gives two vertices
 * in world space, and strip_ is refilled for every line.
 */
#include "gl/lines.hpp"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

void LinePass::draw(PassContext& context) {
  const Camera& camera = *context.camera;
  const Vec3& eye = context.frame.cameraPosition;
  context.shader.setModel(Mat4(1.0f));
  for (Component* c : context.scene.components()) {
    auto* line = dynamic_cast<LineRenderer*>(c);
    if (!line || !line->isActiveAndEnabled() || line->positions.size() < 2) continue;
    const int layer = line->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    strip_.clear();
    const std::size_t n = line->positions.size();
    const float half = std::max(line->width, 0.0f) * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3 p = line->worldPosition(i);
      // Runs from the previous point to the next, which smooths corners; at the ends the point
      // itself stands in for the missing neighbour.
      const Vec3 tangent = line->worldPosition(std::min(i + 1, n - 1)) - line->worldPosition(i > 0 ? i - 1 : 0);
      Vec3 side = glm::cross(tangent, eye - p);
      const float length = glm::length(side);
      // The cross product vanishes when the line points straight at the eye or neighbours
      // coincide; the strip then narrows to nothing there instead of dividing by zero.
      side = length > 1e-9f ? side / length * half : Vec3(0.0f);
      strip_.push_back({p - side, kUp, {0.0f, 0.0f}, Color::white()});
      strip_.push_back({p + side, kUp, {0.0f, 1.0f}, Color::white()});
    }
    context.shader.useMaterial(line->drawnMaterial(), false, context.frame, context.cache);
    context.stream.draw(StreamBuffer::Primitive::TriangleStrip, strip_.data(), strip_.size());
  }
}

}  // namespace fernway::gl
