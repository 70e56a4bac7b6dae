/*
 * Recomputes the object's mesh each late frame: one matrix per bone, then a weighted mix of those
 * matrices per vertex. It starts from `bindPose` each time and not from the last result, so
 * bending does not add up from frame to frame. Missing pieces, or per-vertex arrays whose sizes
 * disagree, leave the mesh as it is.
 */
#include "platform/anim/skinned_mesh.hpp"

#include <algorithm>

#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

void SkinnedMesh::describe(Describer<SkinnedMesh>& d) {
  d.summary("Bends its object's mesh with a skeleton of bones (models with skins have one)");
  d.field("binding", &SkinnedMesh::binding)
      .doc("which bones move each vertex, and how the bones stood when the mesh was modelled")
      .field("bindPose", &SkinnedMesh::bindPose)
      .doc("the mesh as modelled, before any bone moved it")
      .field("bones", &SkinnedMesh::bones)
      .doc("the bones' objects, in the binding's order");
}

void SkinnedMesh::onLateFrame() {
  auto* filter = object().getComponent<MeshFilter>();
  if (!filter || !binding || !bindPose) return;
  const std::size_t n = bindPose->vertices.size();
  if (binding->bones.size() != n || binding->weights.size() != n) return;
  const Mat4 toObject = glm::inverse(transform().localToWorldMatrix());
  boneMatrices_.resize(binding->inverseBind.size());
  // Read right to left, the product takes a vertex from the mesh's space into the bone's, out to
  // the world where the bone stands now, and back into the object's space.
  for (std::size_t b = 0; b < boneMatrices_.size(); ++b) {
    const bool alive = b < bones.size() && bones[b];
    // A lost bone holds its vertices at the bind pose, in the object's space.
    boneMatrices_[b] = alive ? toObject * bones[b]->localToWorldMatrix() * binding->inverseBind[b] : Mat4(1.0f);
  }
  Mesh& mesh = filter->mesh();
  mesh.vertices.resize(n);
  mesh.normals.resize(n);
  const bool normals = bindPose->normals.size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    Mat4 m(0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
      const float w = binding->weights[i][k];
      const std::size_t b = binding->bones[i][static_cast<std::size_t>(k)];
      if (w <= 0.0f || b >= boneMatrices_.size()) continue;
      m += boneMatrices_[b] * w;
      total += w;
    }
    if (total <= 0.0f) {
      mesh.vertices[i] = bindPose->vertices[i];
      if (normals) mesh.normals[i] = bindPose->normals[i];
      continue;
    }
    // Skipped influences leave the sum short of 1: weights 0.5 and 0.25 give 0.75, and dividing
    // turns them into 2/3 and 1/3. Undivided, the vertex would be pulled towards the object's
    // origin.
    m /= total;
    mesh.vertices[i] = Vec3(m * Vec4(bindPose->vertices[i], 1.0f));
    if (normals) {
      // The 3x3 part drops the translation, which must not affect a direction; scale and blending
      // change the length, hence the normalising.
      const Vec3 bent = glm::mat3(m) * bindPose->normals[i];
      const float length = glm::length(bent);
      mesh.normals[i] = length > 1e-8f ? bent / length : bindPose->normals[i];
    }
  }
  mesh.markVerticesChanged();
}

}  // namespace fernway
