/*
 * Builds one sky program per combination of optional features and draws the background of a frame
 * as a single triangle. build must succeed before draw, which picks its variant by the same
 * feature bits that indexed it there and leaves the look to SkyUniforms. No vertex buffer is
 * needed, but core OpenGL still refuses to draw without a vertex array bound, hence the empty one.
 */
#include "gl/sky.hpp"

#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"

namespace fernway::gl {

SkyPass::~SkyPass() {
  glDeleteVertexArrays(1, &emptyVao_);
  for (const Variant& v : variants_) glDeleteProgram(v.program.id);
}

Result<void> SkyPass::build() {
  for (int features = 0; features <= kSkyAll; ++features) {
    const std::string fragment = std::string("#version 330 core\n") + skyDefines(features) + kSkyFunction + R"(
in vec3 vDirection;
out vec4 fragColor;
void main() { fragColor = vec4(skyColor(normalize(vDirection)), 1.0); }
)";
    auto built = buildProgram(kSkyVertex, fragment.c_str());
    if (!built) return Failure{built.error()};
    Variant& v = variants_[features];
    v.program = built.value();
    v.inverseViewProjection = v.program.location("uInverseViewProjection");
    v.sky.locate(v.program);
  }
  glGenVertexArrays(1, &emptyVao_);
  return {};
}

void SkyPass::draw(const Material& skybox, const FrameState& frame, GpuCache& cache) {
  // Without the view's translation the sky is infinitely far away: turning the head moves it,
  // walking does not.
  Mat4 rotationOnly = frame.view;
  rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const Mat4 inverse = glm::inverse(frame.projection * rotationOnly);
  const Variant& v = variants_[skyFeatures(skybox)];
  glUseProgram(v.program.id);
  glUniformMatrix4fv(v.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  v.sky.set(skybox, frame, cache, 0);
  // At the far plane, behind all that is drawn: tested against depth, never writing it.
  glEnable(GL_DEPTH_TEST);
  // GL_LESS would reject a sky at depth 1.0 wherever the buffer still holds a clear value of 1.0.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // glClear obeys the depth mask too, so leaving it off would stop the next depth clear.
  glDepthMask(GL_TRUE);
}

}  // namespace fernway::gl
