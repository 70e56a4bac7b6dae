/*
 * Adds the light of each enabled projector onto the opaque meshes it reaches by drawing those
 * meshes again with a projecting shader. draw sets the shared state once, and drawProjector then
 * sets one projector's uniforms, limits drawing to the box's screen rectangle and walks the
 * scene's renderers. The meshes' depth should already be in the buffer, since this pass writes
 * none. build must succeed before draw. Work grows with projectors times renderers, so the cheap
 * rejections come first.
 */
#include "gl/projectors.hpp"

#include <algorithm>
#include <array>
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

// The box coordinates are used without a divide by w, so the projector matrix has to be affine.
// Inside the box all three run from 0 to 1.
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

// Light falls off linearly along the box: at a depth of 0.25, 75% is left, and at the far face
// none. The colour's alpha scales the light, because the blend adds the output without weighting
// it.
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

// The pixels (x, y, width, height) that the box of `toBox` can cover in a `width` x `height`
// image; the whole image when part of the box lies behind the eye.
std::array<int, 4> screenRect(const Mat4& toBox, const Mat4& viewProjection, int width, int height) {
  const Mat4 fromBox = glm::inverse(toBox);
  // Starts inverted, so that the corners inside the view set the limits.
  Vec2 lo(1.0f), hi(-1.0f);
  // The bits of the index choose the corner: 5 is binary 101, so x = 1, y = 0, z = 1.
  for (int corner = 0; corner < 8; ++corner) {
    const Vec4 box(static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                   static_cast<float>((corner >> 2) & 1), 1.0f);
    const Vec4 clip = viewProjection * (fromBox * box);
    // Dividing by a w of zero or less would blow up or mirror the corner. Written as a negation so
    // that a NaN, as from a box that cannot be inverted, also falls back to the whole image.
    if (!(clip.w > 1e-4f)) return {0, 0, width, height};
    const Vec2 ndc = Vec2(clip) / clip.w;
    lo = glm::min(lo, ndc), hi = glm::max(hi, ndc);
  }
  // Clamped before the casts below: a corner close to the eye plane can project so far out that it
  // would not fit an int.
  lo = glm::clamp(lo, Vec2(-1.0f), Vec2(1.0f)), hi = glm::clamp(hi, Vec2(-1.0f), Vec2(1.0f));
  // A pixel of margin each side: the rectangle only spares fragments the box would discard.
  const int x0 = std::max(static_cast<int>(std::floor((lo.x * 0.5f + 0.5f) * static_cast<float>(width))) - 1, 0);
  // In a 600-high image, a y range of -0.5 to 0.5 covers rows 150 to 450, widened here to 149 and
  // 451.
  const int y0 = std::max(static_cast<int>(std::floor((lo.y * 0.5f + 0.5f) * static_cast<float>(height))) - 1, 0);
  const int x1 = std::min(static_cast<int>(std::ceil((hi.x * 0.5f + 0.5f) * static_cast<float>(width))) + 1, width);
  const int y1 = std::min(static_cast<int>(std::ceil((hi.y * 0.5f + 0.5f) * static_cast<float>(height))) + 1, height);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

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

// Expects to start with blending off and depth writes on, since that is how it leaves them.
// `drawn` is added to, not reset.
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
      // Plain addition, so overlapping projectors sum up and their order does not matter.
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
  // This return and the one for an empty rectangle come before the scissor test goes on, so
  // neither can leave it enabled for later passes.
  if (!texture) return;
  const Color color = material.color();
  const Vec2 scale = material.getTextureScale("_MainTex"), offset = material.getTextureOffset("_MainTex");
  const Mat4 toBox = projector.worldToProjector();
  const Vec3 direction = projector.transform().forward();
  glUniformMatrix4fv(uProjector_, 1, GL_FALSE, glm::value_ptr(toBox));
  glUniform4f(uColor_, color.r, color.g, color.b, color.a);
  glUniform4f(uScaleOffset_, scale.x, scale.y, offset.x, offset.y);
  glUniform3f(uDirection_, direction.x, direction.y, direction.z);
  // Surfaces far larger than the box (the ground under a pond) would run the shader over every
  // pixel they cover only to discard it outside the box.
  const std::array<int, 4> rect = screenRect(toBox, context.frame.viewProjection, context.width, context.height);
  if (rect[2] == 0 || rect[3] == 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect[0], rect[1], rect[2], rect[3]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (Component* c : context.scene.components()) {
    auto* renderer = dynamic_cast<MeshRenderer*>(c);
    if (!renderer || !renderer->isActiveAndEnabled()) continue;
    if (projector.ignoreLayers.contains(renderer->object().layer())) continue;
    const Material* surface = renderer->drawnMaterial();
    // As in MeshPass::collect, a surface without a material or shader counts as opaque and catches
    // the light.
    if (surface && surface->shader() && surface->shader()->transparent()) continue;
    auto* filter = renderer->getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) continue;
    const Mesh& mesh = *filter->sharedMesh;
    const Mat4 model = renderer->transform().localToWorldMatrix();
    const Vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
    const Vec3 center = Vec3(model * Vec4((lo + hi) * 0.5f, 1.0f));
    const Vec3 scaleOf = renderer->transform().lossyScale();
    // A sphere round the bounds, grown by the largest axis scale so that it still holds the mesh
    // when scaled unevenly. Bounds of 2 x 2 x 1 have a diagonal of 3, so a scale of (1, -2, 1)
    // gives 1.5 * 2 = 3; the absolute value is for mirrored axes.
    const float radius =
        glm::length(hi - lo) * 0.5f * std::max({std::abs(scaleOf.x), std::abs(scaleOf.y), std::abs(scaleOf.z)});
    // Tested before the cache is asked, so a mesh out of reach costs no lookup.
    if (!projector.reaches(center, radius)) continue;
    const GpuMesh* gpu = context.cache.mesh(filter->sharedMesh);
    if (!gpu) continue;
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    // Counts draw calls: a mesh lit by two projectors adds 2.
    ++drawn;
  }
  // Unbound so that later buffer calls cannot alter the last mesh's vertex array.
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace fernway::gl
