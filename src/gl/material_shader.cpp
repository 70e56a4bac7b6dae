#include "gl/material_shader.hpp"

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"

namespace fernway::gl {

MaterialShader::~MaterialShader() { glDeleteProgram(program_.id); }

Result<void> MaterialShader::build() {
  auto built = buildProgram(kSurfaceVertex, kSurfaceFragment);
  if (!built) return Failure{built.error()};
  program_ = built.value();
  const Program& p = program_;
  u_ = {p.location("uModel"),          p.location("uNormalMatrix"),
        p.location("uViewProjection"), p.location("uTextureScaleOffset"),
        p.location("uDepthBias"),      p.location("uColor"),
        p.location("uEmission"),       p.location("uTexture"),
        p.location("uTextureMode"),    p.location("uLit"),
        p.location("uSunDirection"),   p.location("uSunColor"),
        p.location("uAmbient"),        p.location("uCameraPosition"),
        p.location("uFogDensity"),     p.location("uFogColor")};
  return {};
}

void MaterialShader::beginFrame(const FrameState& frame) {
  glUseProgram(program_.id);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3f(u_.sunDirection, frame.sunDirection.x, frame.sunDirection.y, frame.sunDirection.z);
  glUniform3f(u_.sunColor, frame.sunColor.x, frame.sunColor.y, frame.sunColor.z);
  glUniform3f(u_.ambient, frame.ambient.x, frame.ambient.y, frame.ambient.z);
  glUniform3f(u_.cameraPosition, frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
  glUniform3f(u_.fogColor, frame.fogColor.x, frame.fogColor.y, frame.fogColor.z);
  glUniform1i(u_.texture, 0);
  glUniform1f(u_.depthBias, 0.0f);
  glUniform4f(u_.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
}

void MaterialShader::beginFlat(const Mat4& viewProjection) {
  glUseProgram(program_.id);
  const Mat4 identity(1.0f);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1i(u_.lit, 0);
  glUniform1i(u_.textureMode, kNoTexture);
  glUniform3f(u_.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u_.fogDensity, 0.0f);
  glUniform1f(u_.depthBias, 0.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void MaterialShader::setColor(const Color& color) { glUniform4f(u_.color, color.r, color.g, color.b, color.a); }

void MaterialShader::setTextureMode(TextureMode mode) { glUniform1i(u_.textureMode, mode); }

void MaterialShader::useMaterial(const Material* material, bool allowLight, const FrameState& frame, GpuCache& cache) {
  const Shader* shader = material ? material->shader() : nullptr;
  const bool lit = allowLight && (!shader || !shader->unlit());
  // Blended shaders take their colour from a tint when they have one (glows, mist, effects).
  const bool tinted = material && shader && shader->transparent() && material->hasColor("_TintColor");
  const Color color = tinted     ? material->getColor("_TintColor")
                      : material ? material->color()
                                 : Color(0.8f, 0.8f, 0.8f, 1.0f);
  const Color emission =
      material && material->hasColor("_EmisColor") ? material->getColor("_EmisColor") : Color::black();
  glUniform1i(u_.lit, lit ? 1 : 0);
  glUniform4f(u_.color, color.r, color.g, color.b, color.a);
  glUniform3f(u_.emission, emission.r, emission.g, emission.b);
  glUniform1f(u_.fogDensity, lit ? frame.fogDensity : 0.0f);
  const unsigned texture = material ? cache.texture(material->mainTexture()) : 0;
  glUniform1i(u_.textureMode, texture ? kMainTexture : kNoTexture);
  if (texture) {
    const Vec2 scale = material->getTextureScale("_MainTex"), offset = material->getTextureOffset("_MainTex");
    glUniform4f(u_.textureScaleOffset, scale.x, scale.y, offset.x, offset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
}

void MaterialShader::setModel(const Mat4& model) {
  const Mat4 normalMatrix = glm::transpose(glm::inverse(model));
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
}

void MaterialShader::drawMesh(const GpuMesh& mesh, const Material* material, const Mat4& model, const FrameState& frame,
                              GpuCache& cache) {
  useMaterial(material, true, frame, cache);
  setModel(model);
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
  // The next material without a texture must not inherit this one's scale.
  if (material && material->mainTexture()) glUniform4f(u_.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
}

}  // namespace fernway::gl
