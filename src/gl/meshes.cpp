/*
 * Turns the scene's enabled mesh renderers into two sorted draw lists and then issues them.
 * collect comes first: it refills both lists for the context's camera, and the two draw methods
 * only walk what it left. Opaque items go to the batches as one list, while transparent ones are
 * drawn singly so that their order holds. The items point at meshes and materials without owning
 * them, so both must outlive the draws.
 */
#include "gl/meshes.hpp"

#include <algorithm>

#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

void MeshPass::collect(PassContext& context, RenderStats& stats) {
  const Camera& camera = *context.camera;
  opaque_.clear();
  transparent_.clear();
  for (Component* c : context.scene.components()) {
    auto* renderer = dynamic_cast<MeshRenderer*>(c);
    if (!renderer || !renderer->isActiveAndEnabled()) continue;
    const int layer = renderer->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    auto* filter = renderer->getComponent<MeshFilter>();
    if (!filter) continue;
    const GpuMesh* mesh = context.cache.mesh(filter->sharedMesh);
    if (!mesh) continue;
    DrawItem item{mesh, renderer->drawnMaterial(), renderer->transform().localToWorldMatrix(), 0.0f};
    // The fourth column is the object's origin, so culling and sorting ignore its extent: with a
    // cull distance of 50, a mesh whose origin is 60 away goes even if its edge is at 45.
    item.distance = glm::length(Vec3(item.model[3]) - context.frame.cameraPosition);
    item.receiveShadows = renderer->receiveShadows;
    if (item.distance > camera.cullDistance(layer)) {
      ++stats.culled;
      continue;
    }
    // An item without a material or shader counts as opaque.
    const Shader* shader = item.material ? item.material->shader() : nullptr;
    const bool transparent = shader && shader->transparent();
    (transparent ? transparent_ : opaque_).push_back(item);
  }
  // Opaque meshes near to far, so that the depth test spares the fragments behind; transparent
  // ones far to near, so that each blends over what is behind it.
  std::sort(opaque_.begin(), opaque_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  std::sort(transparent_.begin(), transparent_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  // These are meshes, not draw calls.
  stats.meshesDrawn = static_cast<int>(opaque_.size() + transparent_.size());
  stats.meshTriangles = 0;
  for (const auto* items : {&opaque_, &transparent_}) {
    for (const DrawItem& item : *items) stats.meshTriangles += item.mesh->indexCount / 3;
  }
}

int MeshPass::drawOpaque(PassContext& context) { return batches_.draw(context, opaque_); }

int MeshPass::drawTransparent(PassContext& context) {
  for (const DrawItem& item : transparent_) {
    context.shader.drawMesh(*item.mesh, item.material, item.model, context.frame, context.cache);
  }
  return static_cast<int>(transparent_.size());
}

}  // namespace fernway::gl
