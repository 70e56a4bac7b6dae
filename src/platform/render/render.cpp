/*
 * Enters ten component types into the given registry. Renderer is not among them, being the base
 * that MeshRenderer and LineRenderer build on; a new component type needs its own line here.
 */
#include "platform/render/render.hpp"

#include "platform/core/reflection.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/projector.hpp"
#include "platform/render/vignette.hpp"

namespace fernway {

void registerRenderComponents(ComponentRegistry& registry) {
  registry.add<Camera>();
  registry.add<ColorGrading>();
  registry.add<Light>();
  registry.add<LineRenderer>();
  registry.add<MeshFilter>();
  registry.add<MeshRenderer>();
  registry.add<ParticleSystem>();
  registry.add<Projector>();
  registry.add<RenderSettings>();
  registry.add<Vignette>();
}

}  // namespace fernway
