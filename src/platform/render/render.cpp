#include "platform/render/render.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerRenderComponents(ComponentRegistry& registry) {
  registry.add<Camera>();
  registry.add<ColorGrading>();
  registry.add<Light>();
  registry.add<LineRenderer>();
  registry.add<MeshFilter>();
  registry.add<MeshRenderer>();
  registry.add<RenderSettings>();
}

}  // namespace fernway
