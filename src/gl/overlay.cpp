/*
 * Replays the overlay's recorded commands in order, as a small state machine of one projection,
 * one colour and a stack of saved projections. Matrix and colour commands change only this local
 * state; a quad uploads it and draws at once.
 */
#include "gl/overlay.hpp"

#include <array>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "platform/render/overlay.hpp"

namespace fernway::gl {

void OverlayPass::draw(PassContext& context) {
  const Overlay* overlay = context.engine.findSystem<Overlay>();
  if (!overlay || overlay->commands().empty()) return;
  const MaterialShader::Uniforms& u = context.shader.uniforms();
  context.shader.beginFlat(context.frame.viewProjection);

  std::array<Mat4, 8> stack{};
  std::size_t depth = 0;
  Mat4 projection = context.frame.viewProjection;
  Color color = Color::white();
  for (const Overlay::Command& c : overlay->commands()) {
    switch (c.op) {
      case Overlay::Op::SetPass:
        // Only the colour is taken from the material; a null one leaves the colour as it was.
        if (c.material) color = c.material->color();
        break;
      case Overlay::Op::PushMatrix:
        if (depth < stack.size()) stack[depth++] = projection;
        break;
      case Overlay::Op::PopMatrix:
        if (depth > 0) projection = stack[--depth];
        break;
      // Coordinates from 0 to 1 now span the viewport, so x = 0.5 lands in the middle.
      case Overlay::Op::LoadOrtho:
        // Depth is not tested here, so any depth a caller uses stays visible.
        projection = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1000.0f, 1000.0f);
        break;
      case Overlay::Op::SetColor: color = c.color; break;
      case Overlay::Op::Quad: {
        glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(projection));
        glUniform4f(u.color, color.r, color.g, color.b, color.a);
        const auto& q = c.corners;
        // The corners must run round the rim: both triangles share the diagonal from 0 to 2.
        const Vertex quad[6] = {{q[0]}, {q[1]}, {q[2]}, {q[0]}, {q[2]}, {q[3]}};
        context.stream.draw(StreamBuffer::Primitive::Triangles, quad, 6);
        break;
      }
    }
  }
}

}  // namespace fernway::gl
