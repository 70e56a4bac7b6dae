/*
 * Draws fields of plants with instancing, thinning them out with distance. upload sorts a field's
 * plants into square ground cells, so that each cell is one unbroken range of the instance buffer
 * with a bounding sphere. Each frame, draw tests those spheres against the view and the draw
 * distance, decides how many plants from the front of each range to show, and joins neighbouring
 * full cells into one draw call. A field is uploaded again only when its version or its GPU mesh
 * changes.
 */
#include "gl/vegetation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/vegetation/wind.hpp"

namespace fernway::gl {

namespace {

// The view's six planes (inward normals in xyz), from its view-projection matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
  // glm stores columns, so a row is gathered across the four of them. A point is inside when -w <=
  // x <= w, and likewise for y and z, which gives row 3 plus or minus each other row.
  const auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  return {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2), row(3) - row(2)};
}

// Tests one plane at a time, so a sphere near a corner of the view may pass although it lies
// outside; a sphere that touches the view is not rejected.
bool sphereInView(const std::array<Vec4, 6>& planes, const Vec3& centre, float radius) {
  for (const Vec4& p : planes) {
    // The planes are not normalized, so the radius is scaled to match: with a normal of length 2
    // and a radius of 3, the centre may lie as low as -6.
    if (glm::dot(Vec3(p), centre) + p.w < -radius * glm::length(Vec3(p))) return false;
  }
  return true;
}

// How far a plant's mesh reaches from its root, at scale 1.
float reachOf(const Mesh& mesh) {
  // Measured from the mesh's origin, so turning a plant by its heading does not change it and its
  // scale simply multiplies it.
  float reach = 0.0f;
  for (const Vec3& v : mesh.vertices) reach = std::max(reach, glm::length(v));
  return reach;
}

}  // namespace

VegetationPass::~VegetationPass() {
  for (Field& f : fields_) glDeleteBuffers(1, &f.buffer);
}

void VegetationPass::purgeExpired() {
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (it->owner) {
      ++it;
      continue;
    }
    glDeleteBuffers(1, &it->buffer);
    it = fields_.erase(it);
  }
}

// Finds the field by its owner or appends an empty one. draw asks again for each component, so no
// reference is held while another field is added.
VegetationPass::Field& VegetationPass::fieldOf(Vegetation& vegetation) {
  for (Field& f : fields_) {
    if (f.owner.get() == &vegetation) return f;
  }
  Field& f = fields_.emplace_back();
  f.owner = &vegetation;
  // Differs from the current version, so the check in draw uploads the field on first use.
  f.version = vegetation.version() - 1;  // not uploaded yet
  glGenBuffers(1, &f.buffer);
  return f;
}

void VegetationPass::upload(Field& field, const Vegetation& vegetation, const Mesh& mesh) {
  const std::vector<VegetationInstance>& plants = vegetation.instances();
  const auto cellOf = [](const Vec3& p) {
    // floor, not a plain cast, which rounds towards zero and would merge the cells on both sides
    // of it: -0.5 and 0.5 cells belong to cells -1 and 0.
    return std::pair{static_cast<long>(std::floor(p.x / kCellSize)), static_cast<long>(std::floor(p.z / kCellSize))};
  };
  order_.resize(plants.size());
  for (std::size_t i = 0; i < plants.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  // Sorts indices and leaves the plants as they are. Ties within a cell go by index, so equal
  // input gives equal ranks on every upload.
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto ca = cellOf(plants[a].position), cb = cellOf(plants[b].position);
    return ca != cb ? ca < cb : a < b;
  });
  const float reach = reachOf(mesh);
  staging_.clear();
  field.cells.clear();
  for (std::size_t start = 0; start < order_.size();) {
    std::size_t end = start;
    const auto cell = cellOf(plants[order_[start]].position);
    Vec3 sum(0.0f);
    while (end < order_.size() && cellOf(plants[order_[end]].position) == cell) sum += plants[order_[end++]].position;
    Cell c;
    c.first = static_cast<int>(start);
    c.count = static_cast<int>(end - start);
    // The mean position, not the middle of the square, so the sphere sits where the plants are. A
    // cell has at least one plant, so the count is not 0.
    c.centre = sum / static_cast<float>(c.count);
    for (std::size_t k = start; k < end; ++k) {
      const VegetationInstance& plant = plants[order_[k]];
      // The sphere must hold whole plants, not just their roots. A root 4 from the centre with a
      // reach of 2 at scale 1.5 needs a radius of 7.
      c.radius = std::max(c.radius, glm::length(plant.position - c.centre) + reach * plant.scale);
      const Mat4 model =
          glm::scale(glm::rotate(glm::translate(Mat4(1.0f), plant.position), plant.heading, kUp), Vec3(plant.scale));
      // The rank within the cell (order of scattering, so random over the cell) says how early a
      // plant thins out with distance.
      staging_.push_back(
          instanceOf(model, plant.tint.withAlpha(static_cast<float>(k - start) / static_cast<float>(c.count))));
    }
    field.cells.push_back(c);
    start = end;
  }
  // staging_ follows the order of order_, so a cell's first and count are valid instance numbers
  // in this buffer.
  uploadBuffer(GL_ARRAY_BUFFER, field.buffer, staging_.data(), staging_.size() * sizeof(InstanceData), field.capacity);
  field.version = vegetation.version();
}

void VegetationPass::draw(PassContext& context, RenderStats& stats) {
  if (!enabled || !context.camera) return;
  const Camera& camera = *context.camera;
  const Wind* wind = nullptr;
  bool windLooked = false;
  std::array<Vec4, 6> planes{};
  bool planesMade = false;
  for (Component* c : context.scene.components()) {
    auto* vegetation = dynamic_cast<Vegetation*>(c);
    if (!vegetation || !vegetation->isActiveAndEnabled() || vegetation->instances().empty()) continue;
    const int layer = vegetation->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    const Mesh* source = vegetation->mesh.get();
    const GpuMesh* mesh = context.cache.mesh(vegetation->mesh);
    if (!source || !mesh) continue;
    Field& field = fieldOf(*vegetation);
    // Another mesh has another reach, so the cell radii must be worked out again even if the
    // plants are the same.
    if (field.version != vegetation->version() || field.mesh != mesh) {
      upload(field, *vegetation, *source);
      field.mesh = mesh;
    }
    // The planes and the wind are the same for all fields, so they are found once, and only if
    // some field gets this far.
    if (!planesMade) planes = frustumPlanes(context.frame.viewProjection), planesMade = true;
    if (!windLooked) wind = Wind::find(context.scene), windLooked = true;

    const float far = std::min(std::max(vegetation->drawDistance, 0.0f), camera.cullDistance(layer));
    // With a draw distance of 80, a cull distance of 60 and a fade distance of 20, far is 60 and
    // the fade starts at 40. A fade longer than far starts at the eye.
    const float fadeStart = std::max(far - std::max(vegetation->fadeDistance, 0.0f), 0.0f);
    Vec3 along = wind ? wind->horizontal() : Vec3(vegetation->windDirection.x, 0.0f, vegetation->windDirection.z);
    // The field's own direction is reduced to a unit vector, leaving swayAmplitude to set the
    // strength; a direction near zero gives no lean instead of a division by zero.
    if (!wind) along = glm::length(along) > 1e-6f ? glm::normalize(along) : Vec3(0.0f);
    const Vec3 lean = along * vegetation->swayAmplitude * context.frame.motionScale;

    bool begun = false;
    const Vec3& eye = context.frame.cameraPosition;
    const float span = std::max(far - fadeStart, 0.001f);
    // How many of a cell's plants can be seen from the eye: those whose rank lets them stand at
    // the cell's nearest point (all within the fade's start, none beyond the draw distance).
    const auto shown = [&](const Cell& cell) {
      const float nearest = std::max(glm::length(cell.centre - eye) - cell.radius, 0.0f);
      if (nearest > far || !sphereInView(planes, cell.centre, cell.radius)) return 0;
      if (nearest <= fadeStart) return cell.count;
      const float share = (far - nearest) / span;
      // With a fade from 40 to 60 and the nearest point at 55, the share is 0.25, so 10 plants
      // give 3 after rounding up, and 4 with one to spare.
      return std::min(cell.count, static_cast<int>(std::ceil(share * static_cast<float>(cell.count))) + 1);
    };
    for (std::size_t i = 0; i < field.cells.size();) {
      const int wanted = shown(field.cells[i]);
      if (wanted == 0) {
        ++i;
        continue;
      }
      // Neighbouring cells drawn whole lie next to each other in the buffer: one draw for the run.
      const int first = field.cells[i].first;
      int count = wanted;
      ++i;
      // Only a full cell may be followed by another in the same draw, as a partial one leaves
      // undrawn plants before the next range. Full cells of 5 and 7, then 2 of 4, make one draw of
      // 12 and one of 2.
      if (wanted == field.cells[i - 1].count) {
        while (i < field.cells.size() && shown(field.cells[i]) == field.cells[i].count) count += field.cells[i++].count;
      }
      if (!begun) {
        context.shader.useInstanced(MaterialShader::Vertices::Vegetation, vegetation->material.get(), context.frame,
                                    context.cache);
        // The end is kept above the start, since the two are equal when the fade distance is 0.
        context.shader.setSway(lean, vegetation->swaySpeed, fadeStart, std::max(far, fadeStart + 0.01f));
        begun = true;
      }
      vao_.draw(*mesh, field.buffer, static_cast<std::size_t>(first), count);
      ++stats.drawCalls;
      stats.plantsDrawn += count;
      stats.plantTriangles += count * (mesh->indexCount / 3);
    }
    // Runs only if useInstanced did, so a field with no visible cell leaves the shader alone.
    if (begun) context.shader.endInstanced(vegetation->material.get());
  }
  // Leaves no vertex array bound, so that later index buffer bindings cannot change this one.
  glBindVertexArray(0);
}

}  // namespace fernway::gl
