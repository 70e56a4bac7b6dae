#include "gl/sky.hpp"

#include <algorithm>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"

namespace fernway::gl {

SkyPass::~SkyPass() {
  glDeleteVertexArrays(1, &emptyVao_);
  for (Variant& v : variants_) glDeleteProgram(v.program.id);
}

Result<void> SkyPass::build() {
  for (int bits = 0; bits < 4; ++bits) {
    std::string fragment = kSkyFragment;
    const std::string defines = std::string(bits & 1 ? "#define STARS\n" : "") + (bits & 2 ? "#define CLOUDS\n" : "");
    fragment.insert(fragment.find('\n') + 1, defines);
    auto built = buildProgram(kSkyVertex, fragment.c_str());
    if (!built) return Failure{built.error()};
    Variant& v = variants_[bits];
    v.program = built.value();
    const Program& k = v.program;
    v.u = {k.location("uInverseViewProjection"),
           k.location("uTop"),
           k.location("uHorizon"),
           k.location("uBottom"),
           k.location("uExponent"),
           k.location("uSunDirection"),
           k.location("uSunColor"),
           k.location("uGradient"),
           k.location("uTextured"),
           k.location("uHalfTexel"),
           k.location("uTime"),
           k.location("uCloudCover"),
           k.location("uCloudColor"),
           k.location("uCloudSpeed"),
           k.location("uStars")};
  }
  glGenVertexArrays(1, &emptyVao_);
  return {};
}

void SkyPass::draw(const Material& skybox, const FrameState& frame, GpuCache& cache) {
  Mat4 rotationOnly = frame.view;
  rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const Mat4 inverse = glm::inverse(frame.projection * rotationOnly);
  const bool gradient = skybox.hasColor("_TopColor") || skybox.hasColor("_HorizonColor");
  const Color top = gradient ? skybox.getColor("_TopColor") : skybox.color();
  const Color horizon = gradient ? skybox.getColor("_HorizonColor") : skybox.color();
  const Color bottom = skybox.hasColor("_BottomColor") ? skybox.getColor("_BottomColor") : horizon;
  const Color sun = skybox.hasColor("_SunColor") ? skybox.getColor("_SunColor") : Color::black();
  const float cover = std::clamp(skybox.getFloat("_CloudCover", 0.0f), 0.0f, 1.0f);
  const float stars = std::clamp(skybox.getFloat("_Stars", 0.0f), 0.0f, 1.0f);
  const Variant& variant = variants_[(stars > 0.0f ? 1 : 0) | (cover > 0.0f ? 2 : 0)];
  const Uniforms& u = variant.u;
  glUseProgram(variant.program.id);
  glUniformMatrix4fv(u.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(u.top, top.r, top.g, top.b);
  glUniform3f(u.horizon, horizon.r, horizon.g, horizon.b);
  glUniform3f(u.bottom, bottom.r, bottom.g, bottom.b);
  glUniform1f(u.exponent, std::max(skybox.getFloat("_Exponent", 0.6f), 0.01f));
  glUniform3f(u.sunDirection, frame.sunDirection.x, frame.sunDirection.y, frame.sunDirection.z);
  glUniform3f(u.sunColor, sun.r, sun.g, sun.b);
  const Color cloud = skybox.hasColor("_CloudColor") ? skybox.getColor("_CloudColor") : Color::white();
  glUniform1f(u.time, frame.time);
  glUniform1f(u.cloudCover, cover);
  glUniform3f(u.cloudColor, cloud.r, cloud.g, cloud.b);
  glUniform1f(u.cloudSpeed, skybox.getFloat("_CloudSpeed", 0.01f));
  glUniform1f(u.stars, stars);
  const std::shared_ptr<Texture> gradientTexture = skybox.mainTexture();
  const unsigned texture = gradientTexture ? cache.texture(gradientTexture) : 0;
  glUniform1i(u.textured, texture ? 1 : 0);
  if (texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(u.gradient, 0);
    glUniform1f(u.halfTexel, 0.5f / static_cast<float>(gradientTexture->height()));
  }
  // At the far plane, behind all that is drawn: tested against depth, never writing it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

}  // namespace fernway::gl
