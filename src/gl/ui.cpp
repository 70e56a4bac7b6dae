#include "gl/ui.hpp"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/world_button.hpp"

namespace fernway::gl {

namespace {

// Controls lie a little in front of the panel they sit on; texts win over both.
constexpr float kUiDepthBias = 0.0002f;
// Each layer of a control (face, fill, knob) a step nearer the viewer, in canvas units.
constexpr float kLayerStep = 0.5f;

Color shade(const Color& c, float factor) {
  return {std::clamp(c.r * factor, 0.0f, 1.0f), std::clamp(c.g * factor, 0.0f, 1.0f),
          std::clamp(c.b * factor, 0.0f, 1.0f), c.a};
}

// A rect centred at `centre` in the control's plane, `layer` steps towards the viewer (-z).
void quad(std::vector<Vertex>& out, Vec2 centre, Vec2 size, int layer, const Color& color) {
  const Vec2 h = glm::abs(size) * 0.5f;
  const float z = -kLayerStep * static_cast<float>(layer);
  const Vec3 a(centre.x - h.x, centre.y - h.y, z), b(centre.x + h.x, centre.y - h.y, z),
      c(centre.x + h.x, centre.y + h.y, z), d(centre.x - h.x, centre.y + h.y, z);
  for (const Vec3& p : {a, b, c, a, c, d}) out.push_back({p, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f}, color});
}

Color face(const UiControl& c) {
  if (!c.interactable) return shade(c.color, 0.7f);
  if (c.pressed()) return shade(c.color, 0.8f);
  if (c.hovered()) return shade(c.color, 1.15f);
  return c.color;
}

// The rect of an image with a picture: the picture's top row along its upper edge.
void pictureQuad(std::vector<Vertex>& out, const Image& image) {
  const Vec2 h = glm::abs(image.size) * 0.5f;
  const Vertex a{{-h.x, -h.y, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f}, image.color};
  const Vertex b{{h.x, -h.y, 0.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f}, image.color};
  const Vertex c{{h.x, h.y, 0.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f}, image.color};
  const Vertex d{{-h.x, h.y, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f}, image.color};
  for (const Vertex& v : {a, b, c, a, c, d}) out.push_back(v);
}

void buildControl(const Component& c, std::vector<Vertex>& out) {
  if (const auto* image = dynamic_cast<const Image*>(&c)) {
    if (image->texture) {
      pictureQuad(out, *image);
    } else {
      quad(out, {0.0f, 0.0f}, image->size, 0, image->color);
    }
  } else if (const auto* toggle = dynamic_cast<const Toggle*>(&c)) {
    // A box at the left end of the rect, with its check when on; the label is a text beside it.
    const float side = std::min(std::fabs(toggle->size.y), std::fabs(toggle->size.x));
    const Vec2 box(-std::fabs(toggle->size.x) * 0.5f + side * 0.5f, 0.0f);
    if (toggle->hovered()) quad(out, {0.0f, 0.0f}, toggle->size, 0, Color{1.0f, 1.0f, 1.0f, 0.12f});
    quad(out, box, Vec2(side), 1, face(*toggle));
    quad(out, box, Vec2(side * 0.7f), 2, shade(toggle->color, 0.45f));
    if (toggle->isOn) quad(out, box, Vec2(side * 0.45f), 3, Color{0.45f, 0.75f, 0.38f, 1.0f});
  } else if (const auto* slider = dynamic_cast<const Slider*>(&c)) {
    const Vec2 s = glm::abs(slider->size);
    const float t = slider->normalizedValue();
    const float trackHeight = s.y * 0.3f;
    quad(out, {0.0f, 0.0f}, Vec2(s.x, trackHeight), 0, shade(slider->color, 0.5f));
    quad(out, {-s.x * 0.5f + s.x * t * 0.5f, 0.0f}, Vec2(s.x * t, trackHeight), 1, Color{0.45f, 0.75f, 0.38f, 1.0f});
    const float knob = s.y * (slider->dragging() ? 1.1f : 0.9f);
    quad(out, {-s.x * 0.5f + s.x * t, 0.0f}, Vec2(knob * 0.6f, knob), 2, face(*slider));
  } else if (const auto* button = dynamic_cast<const UiButton*>(&c)) {
    quad(out, {0.0f, -2.0f}, button->size, 0, shade(button->color, 0.55f));  // its edge
    quad(out, {0.0f, button->pressed() ? -1.0f : 0.0f}, button->size, 1, face(*button));
  } else if (const auto* list = dynamic_cast<const ScrollList*>(&c)) {
    quad(out, {0.0f, 0.0f}, list->size, 0, shade(list->color, 0.9f));
  }
}

void drawPointer(PassContext& context, const UiPointer& pointer, std::vector<Vertex>& out) {
  out.clear();
  // The ray as a thin strip turned to the camera, the marker as a small square facing it.
  const Vec3 from = pointer.origin, to = pointer.hitPoint;
  Vec3 side = glm::cross(to - from, context.frame.cameraPosition - from);
  const float length = glm::length(side);
  side = length > 1e-9f ? side / length * 0.0025f : Vec3(0.0f);
  Color faded = pointer.color;
  faded.a *= 0.35f;
  for (const auto& [p, c] :
       {std::pair{from - side, pointer.color}, std::pair{from + side, pointer.color}, std::pair{to + side, faded},
        std::pair{from - side, pointer.color}, std::pair{to + side, faded}, std::pair{to - side, faded}}) {
    out.push_back({p, kUp, {0.0f, 0.0f}, c});
  }
  if (pointer.hit) {
    // A light square in a dark rim, so that it shows on light and dark faces alike.
    const Vec3 toEye = glm::normalize(context.frame.cameraPosition - to);
    Vec3 right = glm::cross(kUp, toEye);
    right = glm::length(right) > 1e-6f ? glm::normalize(right) : kRight;
    const Vec3 up = glm::normalize(glm::cross(toEye, right));
    const Vec3 at = to + toEye * 0.002f;
    const Color rim{0.08f, 0.10f, 0.08f, 0.9f};
    for (const auto& [half, color] : {std::pair{0.014f, rim}, std::pair{0.008f, pointer.color}}) {
      const Vec3 r = right * half, u = up * half, c = at + toEye * (0.014f - half) * 0.1f;
      for (const Vec3& p : {c - r - u, c + r - u, c + r + u, c - r - u, c + r + u, c - r + u}) {
        out.push_back({p, kUp, {0.0f, 0.0f}, color});
      }
    }
  }
  context.shader.setModel(Mat4(1.0f));
  context.stream.draw(StreamBuffer::Primitive::Triangles, out.data(), out.size());
}

}  // namespace

void UiPass::draw(PassContext& context) {
  const Camera& camera = *context.camera;
  const MaterialShader::Uniforms& u = context.shader.uniforms();
  glUniform1i(u.lit, 0);
  glUniform3f(u.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u.fogDensity, 0.0f);
  glUniform1i(u.textureMode, MaterialShader::kNoTexture);
  glUniform1f(u.depthBias, kUiDepthBias);
  context.shader.setColor(Color::white());
  // Panels hide what lies behind them, world text included (drawn later, among the transparent).
  glDepthMask(GL_TRUE);
  for (Component* c : context.scene.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (!dynamic_cast<Image*>(c) && !dynamic_cast<UiControl*>(c)) continue;
    const Canvas* canvas = c->object().getComponentInParent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const int layer = c->object().layer();
    if (!camera.cullingMask.contains(layer) ||
        glm::length(c->transform().position() - context.frame.cameraPosition) > camera.cullDistance(layer)) {
      continue;
    }
    quads_.clear();
    buildControl(*c, quads_);
    if (quads_.empty()) continue;
    const auto* image = dynamic_cast<const Image*>(c);
    const unsigned picture = image ? context.cache.texture(image->texture) : 0;
    if (picture) {
      glUniform1i(u.textureMode, MaterialShader::kMainTexture);
      glUniform4f(u.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, picture);
    }
    context.shader.setModel(c->transform().localToWorldMatrix());
    context.stream.draw(StreamBuffer::Primitive::Triangles, quads_.data(), quads_.size());
    if (picture) glUniform1i(u.textureMode, MaterialShader::kNoTexture);
  }
  // Without depth writes the later draw wins: pointers go over the panels they point at.
  glDepthMask(GL_FALSE);
  for (Component* c : context.scene.components()) {
    auto* pointer = dynamic_cast<UiPointer*>(c);
    if (pointer && pointer->isActiveAndEnabled() && camera.cullingMask.contains(c->object().layer())) {
      drawPointer(context, *pointer, quads_);
    }
  }
  glUniform1f(u.depthBias, 0.0f);
}

}  // namespace fernway::gl
