/*
 * Draws a light's flare as additive discs over the image. Each frame it takes the first active
 * light, projects a point far towards it through the frame's view and returns early when there is
 * nothing to show. Otherwise it puts the shared material shader into flat drawing and streams one
 * quad per disc, all sampling the soft spot that build makes, so build has to run before draw.
 * Ordinary alpha blending is restored at the end.
 */
#include "gl/lens_flare.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "gl/particles.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/render/camera.hpp"

namespace fernway::gl {

namespace {

const Light* flaringSun(const Scene& scene) {
  for (Component* c : scene.components()) {
    auto* light = dynamic_cast<Light*>(c);
    // The first active light decides alone: if it has no flare or no intensity the answer is null,
    // and later lights are not tried.
    if (light && light->isActiveAndEnabled()) return light->flare && light->intensity > 0.0f ? light : nullptr;
  }
  return nullptr;
}

}  // namespace

LensFlarePass::~LensFlarePass() { glDeleteTextures(1, &spot_); }

void LensFlarePass::build() { spot_ = makeSoftSpotTexture(64); }

void LensFlarePass::draw(PassContext& context) {
  drawn_ = false;
  if (!context.camera) return;
  // It moves with the head, not the world: reduced motion leaves it out.
  if (const WorldMotion* motion = context.engine.findSystem<WorldMotion>(); motion && !motion->cameraEffects()) return;
  const Light* sun = flaringSun(context.scene);
  if (!sun) return;
  const LensFlare& flare = *sun->flare;
  // Where the sun sits in the image: far along the direction its light comes from.
  const Vec3 towards = -glm::normalize(sun->direction());
  const Vec4 clip = context.frame.viewProjection * Vec4(context.frame.cameraPosition + towards * 100.0f, 1.0f);
  // With a perspective view, w is not positive for a point behind the camera, and dividing by it
  // would mirror the sun into the image.
  if (clip.w <= 0.0f) return;
  const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  // The fade below reaches 0 at this same 1.3, so the flare does not pop: it is 1 up to 0.3 and
  // 0.5 at 0.8.
  if (std::abs(ndc.x) > 1.3f || std::abs(ndc.y) > 1.3f) return;
  // Dimmer as the sun nears the image's edge.
  const float fade = std::clamp(1.3f - std::max(std::abs(ndc.x), std::abs(ndc.y)), 0.0f, 1.0f);
  const float aspect = static_cast<float>(context.width) / static_cast<float>(std::max(context.height, 1));

  context.shader.beginFlat(glm::ortho(-aspect, aspect, -1.0f, 1.0f, -1.0f, 1.0f));
  context.shader.setColor(Color::white());
  context.shader.setTextureMode(MaterialShader::kMainTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, spot_);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  const Vec2 at(ndc.x * aspect, ndc.y);
  const Color base = flare.color;
  const auto disc = [&](const Vec2& centre, float radius, float strength) {
    const Color c(base.r, base.g, base.b, std::clamp(strength * fade * flare.brightness * sun->intensity, 0.0f, 1.0f));
    const Vertex a{{centre.x - radius, centre.y - radius, 0.0f}, kUp, {0.0f, 0.0f}, c};
    const Vertex b{{centre.x + radius, centre.y - radius, 0.0f}, kUp, {1.0f, 0.0f}, c};
    const Vertex d{{centre.x + radius, centre.y + radius, 0.0f}, kUp, {1.0f, 1.0f}, c};
    const Vertex e{{centre.x - radius, centre.y + radius, 0.0f}, kUp, {0.0f, 1.0f}, c};
    const std::array<Vertex, 6> quad{a, b, d, a, d, e};
    context.stream.draw(StreamBuffer::Primitive::Triangles, quad.data(), quad.size());
  };
  const float size = std::max(flare.size, 0.0f) * 2.0f;
  disc(at, size, 0.9f);
  const int rings = std::clamp(flare.rings, 0, 16);
  for (int i = 1; i <= rings; ++i) {
    // Through the middle of the image and out the other side.
    const float t = static_cast<float>(i) / static_cast<float>(rings) * 1.8f;
    // With 3 rings, t is 0.6, 1.2 and 1.8, so the centres lie at 0.4, -0.2 and -0.8 of the sun's
    // position, with radii 0.27, 0.39 and 0.15 of the halo's.
    disc(at * (1.0f - t), size * (0.15f + 0.12f * static_cast<float>(i % 3)), 0.35f);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawn_ = true;
}

}  // namespace fernway::gl
