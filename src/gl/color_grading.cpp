#include "gl/color_grading.hpp"

#include "gl/gl_api.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway::gl {

ColorGradingPass::~ColorGradingPass() {
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteProgram(program_.id);
}

Result<void> ColorGradingPass::build() {
  auto built = buildProgram(kPostVertex, kPostFragment);
  if (!built) return Failure{built.error()};
  program_ = built.value();
  const Program& q = program_;
  u_ = {q.location("uScene"), q.location("uLookup"),   q.location("uGrade"), q.location("uSlices"),
        q.location("uCurve"), q.location("uExposure"), q.location("uFxaa"),  q.location("uTexel")};
  glGenVertexArrays(1, &emptyVao_);
  return {};
}

bool ColorGradingPass::prepare(Log& log, const Camera* camera, GpuCache& cache) {
  lookup_ = nullptr;
  const ColorGrading* grading = camera ? camera->getComponent<ColorGrading>() : nullptr;
  if (!grading || !grading->isActiveAndEnabled() || !grading->lookupTexture) return false;
  const Texture& strip = *grading->lookupTexture;
  if (strip.width() != strip.height() * strip.height()) {
    if (&strip != rejected_) {
      log.warning("The colour-grading lookup texture " + strip.name() +
                  " is not a strip of N slices of N x N texels; the image is not graded");
      rejected_ = &strip;
    }
    return false;
  }
  if (cache.texture(grading->lookupTexture)) lookup_ = grading->lookupTexture;
  return active();
}

void ColorGradingPass::apply(unsigned sceneTexture, int width, int height, const ToneCurve& tone, bool fxaa,
                             GpuCache& cache) {
  glUseProgram(program_.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTexture);
  // FXAA reads between texels; everything else copies them exactly.
  const GLint filter = fxaa ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glUniform1i(u_.scene, 0);
  glUniform1i(u_.fxaa, fxaa ? 1 : 0);
  glUniform2f(u_.texel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  glUniform1i(u_.curve, static_cast<int>(tone.mapping));
  glUniform1f(u_.exposure, tone.exposure);
  glUniform1i(u_.grade, lookup_ ? 1 : 0);
  glUniform1i(u_.lookup, 1);
  if (lookup_) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, cache.texture(lookup_));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glUniform1f(u_.slices, static_cast<float>(lookup_->height()));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace fernway::gl
