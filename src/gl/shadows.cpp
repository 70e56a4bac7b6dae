#include "gl/shadows.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

namespace {

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelLightProjection;
void main() { gl_Position = uModelLightProjection * vec4(aPosition, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

constexpr float kDefaultDistance = 40.0f;
constexpr int kDefaultResolution = 1024;
// Casters this far beyond the covered sphere towards the sun still shadow it (tall trees, hills).
constexpr float kReachTowardsSun = 100.0f;
// Depth offset of the casters: proportional to their depth slope as the sun sees them (so surfaces
// the sun grazes get more) plus a few units of the depth buffer.
constexpr float kSlopeBias = 2.0f, kConstantBias = 4.0f;
// Soft shadows' four taps lie this many texels off the point each way (hard ones take one).
constexpr float kSoftSpread = 1.5f;

}  // namespace

ShadowPass::~ShadowPass() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &depth_);
  glDeleteProgram(program_.id);
}

Result<void> ShadowPass::build() {
  auto built = buildProgram(kDepthVertex, kDepthFragment);
  if (!built) return Failure{"shadow depth: " + built.error()};
  program_ = built.value();
  modelLightProjection_ = program_.location("uModelLightProjection");
  return {};
}

void ShadowPass::cover(const EyeView& eye) {
  const float x = std::max(std::abs(eye.tanLeft), std::abs(eye.tanRight));
  const float y = std::max(std::abs(eye.tanDown), std::abs(eye.tanUp));
  widestEye_ = std::max(widestEye_, std::hypot(x, y));
}

void ShadowPass::fit(const Camera& camera, const FrameState& frame, float distance, int resolution, Vec3& centre,
                     float& radius) const {
  // The view within `distance` is a cone of half-angle θ (to the frustum's corners) cut by a
  // sphere of that radius. Up to 45° the smallest sphere around it passes through the apex and the
  // rim; beyond, the rim's own circle holds it all.
  const float tanCorner =
      std::max(std::hypot(1.0f / frame.projection[0][0], 1.0f / frame.projection[1][1]), widestEye_);
  const float cosCorner = 1.0f / std::sqrt(1.0f + tanCorner * tanCorner), sinCorner = tanCorner * cosCorner;
  const float along = tanCorner <= 1.0f ? distance / (2.0f * cosCorner) : distance * cosCorner;
  radius = tanCorner <= 1.0f ? along : distance * sinCorner;
  // Room for the filter's taps and an eye a little beside the camera.
  radius = radius * (1.0f + 4.0f / static_cast<float>(resolution)) + 0.1f;
  centre = frame.cameraPosition + camera.transform().forward() * along;
}

void ShadowPass::ensureMap(int resolution) {
  if (resolution == resolution_ && framebuffer_) return;
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &depth_);
  }
  glBindTexture(GL_TEXTURE_2D, depth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Outside the map nothing is in shadow.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float farthest[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farthest);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  resolution_ = resolution;
}

void ShadowPass::render(Scene& scene, const Camera& camera, FrameState& frame, GpuCache& cache, RenderStats& stats) {
  frame.shadow = {};
  const Light* sun = frame.sun;
  if (!sun || sun->shadows == LightShadows::None || !(sun->shadowStrength > 0.0f)) return;
  if (frame.sunColor == Vec3(0.0f)) return;  // a dark sun casts nothing worth drawing
  const RenderSettings* settings = RenderSettings::find(scene);
  const float distance = settings ? settings->shadowDistance : kDefaultDistance;
  const int resolution = std::clamp(settings ? settings->shadowResolution : kDefaultResolution, 256, 4096);
  if (!(distance > 0.0f) || !std::isfinite(distance)) return;

  Vec3 centre{0.0f};
  float radius = 0.0f;
  fit(camera, frame, distance, resolution, centre, radius);
  const Vec3 towards = frame.sunDirection;
  const Mat4 lightView =
      glm::lookAt(Vec3(0.0f), towards, std::abs(towards.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f));
  Vec3 middle = Vec3(lightView * Vec4(centre, 1.0f));
  const float texel = 2.0f * radius / static_cast<float>(resolution);
  middle.x = std::floor(middle.x / texel) * texel;
  middle.y = std::floor(middle.y / texel) * texel;
  if (!std::isfinite(middle.x + middle.y + middle.z + texel)) return;  // a view or sun gone bad: no shadows
  const float nearest = -middle.z - radius - kReachTowardsSun, farthest = -middle.z + radius;
  const Mat4 lightProjection =
      glm::ortho(middle.x - radius, middle.x + radius, middle.y - radius, middle.y + radius, nearest, farthest) *
      lightView;

  GLint boundFramebuffer = 0, viewport[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundFramebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  ensureMap(resolution);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, resolution, resolution);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin, open meshes (leaves, cards) cast from either side
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(kSlopeBias, kConstantBias);
  glUseProgram(program_.id);

  for (Component* c : scene.components()) {
    auto* renderer = dynamic_cast<MeshRenderer*>(c);
    if (!renderer || !renderer->castShadows || !renderer->isActiveAndEnabled()) continue;
    const Material* material = renderer->drawnMaterial();
    const Shader* shader = material ? material->shader() : nullptr;
    if (shader && (shader->transparent() || shader->unlit())) continue;
    // What the camera leaves out by layer or distance casts no shadow either.
    const int layer = renderer->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    auto* filter = renderer->getComponent<MeshFilter>();
    const GpuMesh* mesh = filter ? cache.mesh(filter->sharedMesh) : nullptr;
    if (!mesh) continue;
    const Mat4 model = renderer->transform().localToWorldMatrix();
    if (glm::length(Vec3(model[3]) - frame.cameraPosition) > camera.cullDistance(layer)) continue;
    const float scale =
        std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    const float reach = mesh->boundsRadius * scale;
    if (reach < 0.5f * texel) continue;  // a speck smaller than a texel: the filter would lose it
    const Vec3 seen = Vec3(lightView * (model * Vec4(mesh->boundsCentre, 1.0f)));
    if (std::abs(seen.x - middle.x) > radius + reach || std::abs(seen.y - middle.y) > radius + reach) continue;
    if (-seen.z - reach > farthest || -seen.z + reach < nearest) continue;
    const Mat4 modelLightProjection = lightProjection * model;
    glUniformMatrix4fv(modelLightProjection_, 1, GL_FALSE, glm::value_ptr(modelLightProjection));
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.shadowCasters;
  }

  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(boundFramebuffer));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

  // From clip space (−1 to 1) to the map's texture coordinates and depth (0 to 1).
  const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  ShadowState& shadow = frame.shadow;
  shadow.texture = depth_;
  shadow.worldToShadow = toTexture * lightProjection;
  shadow.normalOffset = texel;
  shadow.strength = std::min(sun->shadowStrength, 1.0f);
  shadow.fadeStart = 0.8f * distance;
  shadow.fadeEnd = distance;
  shadow.soft = sun->shadows == LightShadows::Soft;
  shadow.spread = kSoftSpread / static_cast<float>(resolution);
}

}  // namespace fernway::gl
