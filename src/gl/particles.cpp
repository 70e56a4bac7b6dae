#include "gl/particles.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/particles.hpp"

namespace fernway::gl {

unsigned makeSoftSpotTexture(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
      const float alpha = (1.0f - r) * (1.0f - r);
      std::uint8_t* p = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }
  }
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

ParticlePass::~ParticlePass() { glDeleteTextures(1, &spot_); }

void ParticlePass::build() { spot_ = makeSoftSpotTexture(32); }

void ParticlePass::draw(PassContext& context) {
  drawn_ = 0;
  const Camera& camera = *context.camera;
  const Vec3 right = camera.transform().right();
  const Vec3 up = camera.transform().up();
  bool begun = false;
  for (Component* c : context.scene.components()) {
    auto* system = dynamic_cast<ParticleSystem*>(c);
    if (!system || !system->isActiveAndEnabled() || system->particles().empty()) continue;
    if (!camera.cullingMask.contains(system->object().layer())) continue;
    if (!begun) {
      context.shader.beginFlat(context.frame.viewProjection);
      context.shader.setColor(Color::white());
      context.shader.setTextureMode(MaterialShader::kMainTexture);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, spot_);
      begun = true;
    }
    quads_.clear();
    for (const ParticleSystem::Particle& p : system->particles()) {
      const float half = system->sizeAt(p.age) * 0.5f;
      const Color color = system->colorAt(p.age);
      const Vec3 r = right * half, u = up * half;
      const Vertex a{p.position - r - u, kUp, {0.0f, 0.0f}, color};
      const Vertex b{p.position + r - u, kUp, {1.0f, 0.0f}, color};
      const Vertex cc{p.position + r + u, kUp, {1.0f, 1.0f}, color};
      const Vertex d{p.position - r + u, kUp, {0.0f, 1.0f}, color};
      quads_.insert(quads_.end(), {a, b, cc, a, cc, d});
    }
    glBlendFunc(GL_SRC_ALPHA, system->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    context.stream.draw(StreamBuffer::Primitive::Triangles, quads_.data(), quads_.size());
    drawn_ += static_cast<int>(system->particles().size());
  }
  if (!begun) return;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  context.shader.beginFrame(context.frame);
}

}  // namespace fernway::gl
