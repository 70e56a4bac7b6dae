#include "gl/color_grading.hpp"

#include "gl/gl_api.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway::gl {

ColorGradingPass::~ColorGradingPass() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteProgram(program_.id);
}

Result<void> ColorGradingPass::build() {
  auto built = buildProgram(kPostVertex, kPostFragment);
  if (!built) return Failure{built.error()};
  program_ = built.value();
  const Program& q = program_;
  u_ = {q.location("uScene"), q.location("uLookup"), q.location("uGrade"), q.location("uSlices")};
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

unsigned ColorGradingPass::sceneFramebuffer(int width, int height) {
  if (width == width_ && height == height_ && framebuffer_) return framebuffer_;
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &color_);
    glGenRenderbuffers(1, &depth_);
  }
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  width_ = width;
  height_ = height;
  return framebuffer_;
}

void ColorGradingPass::apply(GpuCache& cache) {
  if (!lookup_ || !framebuffer_) return;
  glUseProgram(program_.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glUniform1i(u_.scene, 0);
  glUniform1i(u_.grade, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, cache.texture(lookup_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glUniform1i(u_.lookup, 1);
  glUniform1f(u_.slices, static_cast<float>(lookup_->height()));
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace fernway::gl
