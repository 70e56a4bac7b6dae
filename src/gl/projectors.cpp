#include "gl/projectors.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"
#include "gl/gpu_cache.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/projector.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

namespace {

const char* const kProjectorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uProjector;
out vec3 vBox;
out vec3 vNormal;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vBox = (uProjector * world).xyz;
  vNormal = mat3(uModel) * aNormal;
  gl_Position = uViewProjection * world;
  // Drawn over the surface it lands on: pulled a hair towards the eye so the depth test passes.
  gl_Position.z -= 0.0004 * gl_Position.w;
}
)";

const char* const kProjectorFragment = R"(#version 330 core
in vec3 vBox;
in vec3 vNormal;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uScaleOffset;
uniform vec3 uDirection;
out vec4 fragColor;
void main() {
  if (any(lessThan(vBox, vec3(0.0))) || any(greaterThan(vBox, vec3(1.0)))) discard;
  // Only surfaces that face the projector catch its light.
  float facing = -dot(normalize(vNormal), uDirection);
  if (facing <= 0.0) discard;
  vec3 light = texture(uTexture, vBox.xy * uScaleOffset.xy + uScaleOffset.zw).rgb * uColor.rgb * uColor.a;
  fragColor = vec4(light * facing * (1.0 - vBox.z), 1.0);
}
)";

}  // namespace

ProjectorPass::~ProjectorPass() { glDeleteProgram(program_.id); }

Result<void> ProjectorPass::build() {
  auto built = buildProgram(kProjectorVertex, kProjectorFragment);
  if (!built) return Failure{"projector " + built.error()};
  program_ = built.value();
  uModel_ = program_.location("uModel");
  uViewProjection_ = program_.location("uViewProjection");
  uProjector_ = program_.location("uProjector");
  uTexture_ = program_.location("uTexture");
  uColor_ = program_.location("uColor");
  uScaleOffset_ = program_.location("uScaleOffset");
  uDirection_ = program_.location("uDirection");
  return {};
}

void ProjectorPass::draw(PassContext& context, int& drawn) {
  bool begun = false;
  for (Component* c : context.scene.components()) {
    auto* projector = dynamic_cast<Projector*>(c);
    if (!projector || !projector->isActiveAndEnabled() || !projector->material) continue;
    if (!begun) {
      glUseProgram(program_.id);
      glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(context.frame.viewProjection));
      glUniform1i(uTexture_, 0);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glDepthMask(GL_FALSE);
      begun = true;
    }
    drawProjector(*projector, context, drawn);
  }
  if (!begun) return;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void ProjectorPass::drawProjector(const Projector& projector, PassContext& context, int& drawn) {
  const Material& material = *projector.material;
  const unsigned texture = context.cache.texture(material.mainTexture());
  if (!texture) return;
  const Color color = material.color();
  const Vec2 scale = material.getTextureScale("_MainTex"), offset = material.getTextureOffset("_MainTex");
  const Mat4 toBox = projector.worldToProjector();
  const Vec3 direction = projector.transform().forward();
  glUniformMatrix4fv(uProjector_, 1, GL_FALSE, glm::value_ptr(toBox));
  glUniform4f(uColor_, color.r, color.g, color.b, color.a);
  glUniform4f(uScaleOffset_, scale.x, scale.y, offset.x, offset.y);
  glUniform3f(uDirection_, direction.x, direction.y, direction.z);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (Component* c : context.scene.components()) {
    auto* renderer = dynamic_cast<MeshRenderer*>(c);
    if (!renderer || !renderer->isActiveAndEnabled()) continue;
    if (projector.ignoreLayers.contains(renderer->object().layer())) continue;
    const Material* surface = renderer->drawnMaterial();
    if (surface && surface->shader() && surface->shader()->transparent()) continue;
    auto* filter = renderer->getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) continue;
    const Mesh& mesh = *filter->sharedMesh;
    const Mat4 model = renderer->transform().localToWorldMatrix();
    const Vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
    const Vec3 center = Vec3(model * Vec4((lo + hi) * 0.5f, 1.0f));
    const Vec3 scaleOf = renderer->transform().lossyScale();
    const float radius =
        glm::length(hi - lo) * 0.5f * std::max({std::abs(scaleOf.x), std::abs(scaleOf.y), std::abs(scaleOf.z)});
    if (!projector.reaches(center, radius)) continue;
    const GpuMesh* gpu = context.cache.mesh(filter->sharedMesh);
    if (!gpu) continue;
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawn;
  }
  glBindVertexArray(0);
}

}  // namespace fernway::gl
