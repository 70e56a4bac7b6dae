/*
 * Turns a list of mesh draws into fewer GL calls by grouping those that can share one. MeshBatches
 * sorts indices into the list so that equal draws stand together, cuts them into units and orders
 * the units by their nearest member. Instances of units with two or more members are uploaded
 * together before any drawing. The draw loop then walks the units in the same order, so a running
 * offset finds each batch's instances, and InstancedDraw points its vertex array at them. Units of
 * one go through the shader's ordinary mesh path.
 */
#include "gl/instancing.hpp"

#include <algorithm>
#include <cstdint>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"

namespace fernway::gl {

// The inverse transpose keeps normals perpendicular to surfaces under uneven scale: a model scaled
// by (2,1,1) scales normals by (0.5,1,1).
InstanceData instanceOf(const Mat4& model, const Color& tint) {
  return {model, glm::mat3(glm::transpose(glm::inverse(model))), tint};
}

InstancedDraw::~InstancedDraw() { glDeleteVertexArrays(1, &vao_); }

void InstancedDraw::draw(const GpuMesh& mesh, unsigned buffer, std::size_t first, int count) {
  if (count <= 0) return;
  if (!vao_) glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  // The mesh's buffers are bound afresh each time: the cache may have made them anew.
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  setVertexAttributes();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  // Attribute pointers remember the buffer bound when they were set, so the mesh's own attributes
  // keep reading from its vertex buffer.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
  // The draw call below has no first-instance argument, so the start goes into the pointers: first
  // = 3 skips three whole InstanceData records.
  const std::size_t base = first * sizeof(InstanceData);
  const auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
  // A matrix attribute takes one location per column: the model fills 4 to 7, the normal matrix 8
  // to 10, the tint 11. A divisor of 1 advances them per instance instead of per vertex.
  for (unsigned column = 0; column < 4; ++column) {
    glEnableVertexAttribArray(4 + column);
    glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(InstanceData, model) + column * sizeof(Vec4)));
    glVertexAttribDivisor(4 + column, 1);
  }
  for (unsigned column = 0; column < 3; ++column) {
    glEnableVertexAttribArray(8 + column);
    glVertexAttribPointer(8 + column, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(InstanceData, normalMatrix) + column * sizeof(Vec3)));
    glVertexAttribDivisor(8 + column, 1);
  }
  glEnableVertexAttribArray(11);
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, tint)));
  glVertexAttribDivisor(11, 1);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, count);
}

MeshBatches::~MeshBatches() { glDeleteBuffers(1, &buffer_); }

int MeshBatches::draw(PassContext& context, const std::vector<MeshDraw>& draws) {
  const int n = static_cast<int>(draws.size());
  order_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
  const auto at = [&draws](int i) -> const MeshDraw& { return draws[static_cast<std::size_t>(i)]; };
  // Those that share mesh and material side by side, each run near to far (draws is).
  if (enabled) {
    // Pointers are compared with std::less because a plain < between unrelated objects has no
    // guaranteed order. The index as last key keeps a group near to far.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
      const MeshDraw &x = at(a), &y = at(b);
      if (x.mesh != y.mesh) return std::less<const GpuMesh*>()(x.mesh, y.mesh);
      if (x.material != y.material) return std::less<const Material*>()(x.material, y.material);
      if (x.receiveShadows != y.receiveShadows) return x.receiveShadows < y.receiveShadows;
      return a < b;
    });
  }
  units_.clear();
  for (int start = 0; start < n;) {
    int end = start + 1;
    const MeshDraw& first = at(order_[static_cast<std::size_t>(start)]);
    while (enabled && end < n && at(order_[static_cast<std::size_t>(end)]).mesh == first.mesh &&
           at(order_[static_cast<std::size_t>(end)]).material == first.material &&
           at(order_[static_cast<std::size_t>(end)]).receiveShadows == first.receiveShadows) {
      ++end;
    }
    // The first member has the lowest index in its run and so, with sorted input, the smallest
    // distance.
    units_.push_back({first.distance, start, end - start});
    start = end;
  }
  std::sort(units_.begin(), units_.end(), [](const Unit& a, const Unit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.start < b.start;
  });

  instances_.clear();
  for (const Unit& unit : units_) {
    if (unit.count < 2) continue;
    for (int k = 0; k < unit.count; ++k) {
      instances_.push_back(instanceOf(at(order_[static_cast<std::size_t>(unit.start + k)]).model));
    }
  }
  if (!instances_.empty()) {
    if (!buffer_) glGenBuffers(1, &buffer_);
    uploadBuffer(GL_ARRAY_BUFFER, buffer_, instances_.data(), instances_.size() * sizeof(InstanceData), capacity_);
  }

  int calls = 0;
  // Advances by batched units alone, matching how instances_ was filled: units of 3, 1 and 2 read
  // from 0, not at all, and 3, in three calls.
  std::size_t next = 0;
  for (const Unit& unit : units_) {
    const MeshDraw& first = at(order_[static_cast<std::size_t>(unit.start)]);
    ++calls;
    // Set before the material, since the shader picks its shadowed or unshadowed build when the
    // material is applied.
    context.shader.setReceiveShadows(first.receiveShadows);
    if (unit.count < 2) {
      context.shader.drawMesh(*first.mesh, first.material, first.model, context.frame, context.cache);
      continue;
    }
    context.shader.useInstanced(MaterialShader::Vertices::Instanced, first.material, context.frame, context.cache);
    vao_.draw(*first.mesh, buffer_, next, unit.count);
    context.shader.endInstanced(first.material);
    next += static_cast<std::size_t>(unit.count);
  }
  context.shader.setReceiveShadows(false);
  glBindVertexArray(0);
  return calls;
}

}  // namespace fernway::gl
