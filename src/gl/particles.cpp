/*
 * Builds a soft spot texture and two variants of one particle program, then draws each visible
 * particle system as a batch of camera-facing quads. build must succeed before draw. A caller asks
 * wantsDepth first and passes the scene's depth texture to draw, which picks the soft or the hard
 * variant for each system. The quad buffer is shared by the systems and refilled for each, so its
 * contents last only until the next one.
 */
#include "gl/particles.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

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
      // Measured at texel centres so that the spot is symmetric: at size 32, x = 0 gives -0.96875
      // and x = 31 gives 0.96875.
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      // Held at 1 because the corners lie beyond the rim, where the squared falloff would rise
      // again. Halfway out, r = 0.5 gives an alpha of 0.25, stored as 64.
      const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
      const float alpha = (1.0f - r) * (1.0f - r);
      std::uint8_t* p = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
      // White even where alpha is 0, so filtering between texels does not darken the rim.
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

namespace {

const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uSpot;
#ifdef SOFT
uniform sampler2D uDepth;
uniform vec2 uInverseSize;    // of the image, for where this fragment is in the depth texture
uniform vec2 uDepthFromNdc;   // the projection's z terms: distance = y / (ndc + x)
uniform float uSoftDistance;
float distanceAt(float depth) { return uDepthFromNdc.y / (depth * 2.0 - 1.0 + uDepthFromNdc.x); }
#endif
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uSpot, vUv);
#ifdef SOFT
  float behind = distanceAt(texture(uDepth, gl_FragCoord.xy * uInverseSize).r) - distanceAt(gl_FragCoord.z);
  c.a *= clamp(behind / uSoftDistance, 0.0, 1.0);
#endif
  fragColor = c;
}
)";

}  // namespace

// Ids still 0 because build failed or never ran are ignored by GL.
ParticlePass::~ParticlePass() {
  glDeleteTextures(1, &spot_);
  glDeleteProgram(hard_.program.id);
  glDeleteProgram(soft_.program.id);
}

Result<void> ParticlePass::buildVariant(Variant& variant, bool soft) {
  std::string fragment = kParticleFragment;
  // GLSL wants the version directive ahead of other code, so the define goes in just after the
  // first newline.
  if (soft) fragment.insert(fragment.find('\n') + 1, "#define SOFT\n");
  auto built = buildProgram(kParticleVertex, fragment.c_str());
  if (!built) return Failure{"particles: " + built.error()};
  variant.program = built.value();
  const Program& p = variant.program;
  // The hard variant has no depth uniforms, so their locations come back as -1, which GL ignores
  // when set.
  variant.viewProjection = p.location("uViewProjection");
  variant.spot = p.location("uSpot");
  variant.depth = p.location("uDepth");
  variant.inverseSize = p.location("uInverseSize");
  variant.depthFromNdc = p.location("uDepthFromNdc");
  variant.softDistance = p.location("uSoftDistance");
  return {};
}

Result<void> ParticlePass::build() {
  spot_ = makeSoftSpotTexture(32);
  if (auto built = buildVariant(hard_, false); !built) return built;
  return buildVariant(soft_, true);
}

namespace {

// Shared by wantsDepth and draw, so both judge visibility alike. A failed cast arrives as null and
// counts as not drawn.
bool drawnBy(const ParticleSystem* system, const Camera& camera) {
  return system && system->isActiveAndEnabled() && !system->particles().empty() &&
         camera.cullingMask.contains(system->object().layer());
}

}  // namespace

bool ParticlePass::wantsDepth(const Scene& scene, const Camera& camera) {
  for (Component* c : scene.components()) {
    const auto* system = dynamic_cast<const ParticleSystem*>(c);
    if (drawnBy(system, camera) && system->softFadeDistance > 0.0f) return true;
  }
  return false;
}

void ParticlePass::draw(PassContext& context, unsigned sceneDepth) {
  drawn_ = 0;
  const Camera& camera = *context.camera;
  const Vec3 right = camera.transform().right();
  const Vec3 up = camera.transform().up();
  const Mat4& projection = context.frame.projection;
  // GL state is touched only once a visible system turns up; a frame without any leaves it as it
  // was.
  bool begun = false;
  for (Component* c : context.scene.components()) {
    auto* system = dynamic_cast<ParticleSystem*>(c);
    if (!drawnBy(system, camera)) continue;
    if (!begun) {
      // Uniforms stay with their program, so both variants are prepared once and the loop can
      // switch between them freely.
      for (Variant* v : {&hard_, &soft_}) {
        glUseProgram(v->program.id);
        glUniformMatrix4fv(v->viewProjection, 1, GL_FALSE, glm::value_ptr(context.frame.viewProjection));
        glUniform1i(v->spot, 0);
      }
      glUniform1i(soft_.depth, 1);
      glUniform2f(soft_.inverseSize, 1.0f / static_cast<float>(context.width),
                  1.0f / static_cast<float>(context.height));
      // For a perspective projection these two terms turn depth back into distance. With near 1
      // and far 3 they are -2 and -3: ndc -1 gives -3 / -3 = 1, and ndc 1 gives -3 / -1 = 3.
      glUniform2f(soft_.depthFromNdc, projection[2][2], projection[3][2]);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, sceneDepth);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, spot_);
      begun = true;
    }
    quads_.clear();
    for (const ParticleSystem::Particle& p : system->particles()) {
      const float half = system->sizeAt(p.age) * 0.5f;
      const Color color = system->colorAt(p.age);
      // Half the size each way from the centre: a size of 0.4 reaches 0.2 along each camera axis.
      const Vec3 r = right * half, u = up * half;
      const Vertex a{p.position - r - u, kUp, {0.0f, 0.0f}, color};
      const Vertex b{p.position + r - u, kUp, {1.0f, 0.0f}, color};
      const Vertex cc{p.position + r + u, kUp, {1.0f, 1.0f}, color};
      const Vertex d{p.position - r + u, kUp, {0.0f, 1.0f}, color};
      quads_.insert(quads_.end(), {a, b, cc, a, cc, d});
    }
    const bool soft = sceneDepth != 0 && system->softFadeDistance > 0.0f;
    glUseProgram(soft ? soft_.program.id : hard_.program.id);
    if (soft) glUniform1f(soft_.softDistance, system->softFadeDistance);
    // The source is scaled by its alpha in both modes, so the spot's rim and the soft fade work
    // for additive systems too.
    glBlendFunc(GL_SRC_ALPHA, system->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    context.stream.draw(StreamBuffer::Primitive::Triangles, quads_.data(), quads_.size());
    drawn_ += static_cast<int>(system->particles().size());
  }
  if (!begun) return;
  // Later transparent draws rely on alpha blending and the material shader, and the last system
  // may have changed the first and has replaced the second.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  context.shader.beginFrame(context.frame);
}

}  // namespace fernway::gl
