/*
 * Turns the scene's image into the output with one full-screen triangle, using a shader compiled
 * for the combination of tone curve, FXAA and grading in use. build() comes first and makes the
 * plain copy that apply() falls back on. Each frame prepare() picks the lookup strip, and apply()
 * reads that choice to select the shader and bind its textures.
 */
#include "gl/color_grading.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "gl/gl_api.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway::gl {

ColorGradingPass::~ColorGradingPass() {
  glDeleteVertexArrays(1, &emptyVao_);
  for (const Variant& v : variants_) glDeleteProgram(v.program.id);
}

const ColorGradingPass::Variant* ColorGradingPass::variant(ToneMapping mapping, bool fxaa, bool graded) {
  const int curve = std::clamp(static_cast<int>(mapping), 0, 2);
  // Curve, FXAA and grading form a mixed-radix index: curve 2 with both switches on gives 2 + 3 +
  // 6 = 11, the last of the 12 slots.
  Variant& v = variants_[static_cast<std::size_t>(curve + (fxaa ? 3 : 0) + (graded ? 6 : 0))];
  if (!v.tried) {
    // Set before the build, so a variant that fails is not compiled again on every frame; later
    // calls find its program id still 0 and return null.
    v.tried = true;
    std::string defines;
    if (fxaa) defines += "#define FXAA\n";
    if (curve == 1) defines += "#define FILMIC\n";
    if (curve == 2) defines += "#define NEUTRAL\n";
    if (graded) defines += "#define GRADE\n";
    std::string source = kPostFragment;
    // The defines go in after the first newline, because GLSL wants a #version line ahead of
    // everything but comments and white space.
    source.insert(source.find('\n') + 1, defines);
    auto built = buildProgram(kPostVertex, source.c_str());
    if (!built) {
      if (failure_.empty()) failure_ = "The full-screen pass cannot be built (" + defines + "): " + built.error();
      return nullptr;
    }
    v.program = built.value();
    const Program& q = v.program;
    v.scene = q.location("uScene"), v.lookup = q.location("uLookup"), v.slices = q.location("uSlices");
    v.exposure = q.location("uExposure"), v.encodedExposure = q.location("uEncodedExposure");
    v.texel = q.location("uTexel");
  }
  return v.program.id ? &v : nullptr;
}

Result<void> ColorGradingPass::build() {
  glGenVertexArrays(1, &emptyVao_);
  // The plain copy now, so that a broken source fails at start; the others when first asked.
  if (!variant(ToneMapping::None, false, false)) return Failure{failure_};
  return {};
}

bool ColorGradingPass::prepare(Log& log, const Camera* camera, GpuCache& cache) {
  lookup_ = nullptr;
  const ColorGrading* grading = camera ? camera->getComponent<ColorGrading>() : nullptr;
  if (!grading || !grading->isActiveAndEnabled() || !grading->lookupTexture) return false;
  const Texture& strip = *grading->lookupTexture;
  // N slices of N x N side by side are N * N wide and N high, so a strip 32 high must be 1024
  // wide.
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

void ColorGradingPass::apply(Log& log, unsigned sceneTexture, int width, int height, const ToneCurve& tone, bool fxaa,
                             GpuCache& cache) {
  const Variant* v = variant(tone.mapping, fxaa, lookup_ != nullptr);
  if (!v) {
    // A build the driver refuses: the scene is copied as it is, and that is said once.
    if (!failureLogged_) log.error(failure_);
    failureLogged_ = true;
    v = variant(ToneMapping::None, false, false);
    fxaa = false;
  }
  glUseProgram(v->program.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTexture);
  // FXAA reads between texels; everything else copies them exactly.
  const GLint filter = fxaa ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glUniform1i(v->scene, 0);
  glUniform2f(v->texel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  glUniform1f(v->exposure, tone.exposure);
  // Scaling linear light by e before a 1/2.2 power equals scaling the encoded value by e^(1/2.2),
  // so an exposure of 2 becomes about 1.37 here.
  glUniform1f(v->encodedExposure, std::pow(tone.exposure, 1.0f / 2.2f));
  glUniform1i(v->lookup, 1);
  if (lookup_) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, cache.texture(lookup_));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glUniform1f(v->slices, static_cast<float>(lookup_->height()));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(emptyVao_);
  // The vertex array has no attributes enabled, so the vertex shader has to place the three
  // corners itself; the core profile still needs an array bound to draw.
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace fernway::gl
