/*
 * Turns a scene's static colliders into triangles, runs them through Recast and loads the result
 * into a Detour mesh that can be queried. On scene load the geometry goes to buildOrReuse, which
 * loads kept bytes when the cache has them for that geometry and those settings, and otherwise
 * runs build. Both routes end in load, the one place that sets the live mesh and its bytes.
 * generation_ changes when a mesh is dropped or loaded, which is how the herd's crowd learns that
 * its mesh pointer is stale.
 */
#include "platform/nav/nav_mesh.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"

namespace fernway {

namespace {

// Detour's own limit on vertices per polygon; packing fails for a larger value.
constexpr int kMaxVertsPerPoly = 6;
// Size of the query's node pool, which bounds how much of the mesh one path search can explore.
constexpr int kMaxQueryNodes = 2048;

// Frees what Recast allocated for one build, whatever step it stops at.
struct RecastBuild {
  // Each stays null until its step allocates it; the Recast free functions accept null, so an
  // early return at any step cleans up correctly.
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  ~RecastBuild() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// `step` finishes the sentence "Recast could not ...", so it starts with a bare verb.
Failure buildFailure(const char* step) { return Failure{fmt::format("navigation mesh: Recast could not {}", step)}; }

}  // namespace

// Owns the mesh and the query over it. The query points into the mesh and is therefore freed
// first.
struct NavMesh::Detour {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  ~Detour() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

void NavGeometry::addBox(const Mat4& toWorld, const Vec3& center, const Vec3& half) {
  // Indices count from the start of the shared vertex list, so this box's corners begin after
  // those already there.
  const int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the sides in x, y and z: corner 5, binary 101, is +x, -y, +z. The
    // face table below relies on this numbering.
    const Vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    vertices.push_back(Vec3(toWorld * Vec4(center + corner, 1.0f)));
  }
  // Counter-clockwise seen from outside, so Recast's upward normals point out of the top face.
  static constexpr int kFaces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 4, 6}, {0, 6, 2},
                                        {1, 3, 7}, {1, 7, 5}, {4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}};
  for (const auto& face : kFaces) {
    for (int corner : face) triangles.push_back(base + corner);
  }
}

// Appends a mesh in world space. A triangle with an index outside the mesh's own vertices is left
// out, since Recast would read past the list.
void NavGeometry::addMesh(const Mat4& toWorld, const std::vector<Vec3>& meshVertices,
                          const std::vector<int>& meshTriangles) {
  const int base = static_cast<int>(vertices.size());
  const int count = static_cast<int>(meshVertices.size());
  for (const Vec3& v : meshVertices) vertices.push_back(Vec3(toWorld * Vec4(v, 1.0f)));
  // One or two indices left over at the end are ignored: seven indices give two triangles. Adding
  // 2 to i, rather than taking 2 from the size, keeps an empty list from wrapping round.
  for (std::size_t i = 0; i + 2 < meshTriangles.size(); i += 3) {
    const int a = meshTriangles[i], b = meshTriangles[i + 1], c = meshTriangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    triangles.insert(triangles.end(), {base + a, base + b, base + c});
  }
}

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

// An area's number is its position in areaNames_, and also the bit that stands for it in polygon
// flags and area masks; -1 when the name is unknown.
int NavMesh::areaFromName(std::string_view name) const {
  const auto it = std::find(areaNames_.begin(), areaNames_.end(), name);
  return it == areaNames_.end() ? -1 : static_cast<int>(it - areaNames_.begin());
}

void NavMesh::clear() {
  // Counts only when a mesh is really dropped. Replacing a mesh therefore counts twice, here and
  // in load, which does no harm as users compare for equality.
  if (detour_) ++generation_;
  detour_.reset();
  data_.clear();
}

// The mesh stays owned here, and the pointer dies at the next clear, build or load; keep
// generation() beside it to notice.
dtNavMesh* NavMesh::detourMesh() const { return detour_ ? detour_->mesh : nullptr; }
bool NavMesh::empty() const { return !detour_; }

std::size_t NavMesh::polygonCount() const {
  if (!detour_) return 0;
  const dtNavMesh& mesh = *detour_->mesh;
  std::size_t count = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    // A tile slot without a header is empty.
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile && tile->header) count += static_cast<std::size_t>(tile->header->polyCount);
  }
  return count;
}

// Gathers the colliders that stay put: disabled ones, triggers and those attached to a rigidbody
// are passed over. Boxes and meshes go in as they are, spheres and capsules as the boxes around
// them, and other kinds add nothing.
NavGeometry NavMesh::collectStaticGeometry(const Scene& scene) {
  NavGeometry geometry;
  for (Component* c : scene.components()) {
    auto* collider = dynamic_cast<Collider*>(c);
    if (!collider || !collider->isActiveAndEnabled() || collider->isTrigger || collider->attachedRigidbody()) continue;
    // A character walks on the mesh, so its shape must not leave a hole where it happened to
    // stand.
    if (dynamic_cast<CharacterController*>(collider)) continue;
    const Mat4 toWorld = collider->transform().localToWorldMatrix();
    if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
      // A negative size would turn the box inside out and its top face downwards; (2, -4, 2) gives
      // half sizes (1, 2, 1).
      geometry.addBox(toWorld, box->center, glm::abs(box->size) * 0.5f);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(collider)) {
      geometry.addBox(toWorld, sphere->center, Vec3(std::abs(sphere->radius)));
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider)) {
      Vec3 half(std::abs(capsule->radius));
      // The height includes the round ends, so it cannot make the box shorter than the radius
      // allows: radius 0.5 with height 2 gives 1 along the axis, with height 0.6 it gives 0.5.
      half[static_cast<int>(capsule->direction)] = std::max(half.x, std::abs(capsule->height) * 0.5f);
      geometry.addBox(toWorld, capsule->center, half);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(collider)) {
      // A shared mesh takes precedence over the collider's own arrays.
      if (mesh->sharedMesh) {
        std::vector<int> indices(mesh->sharedMesh->indices.begin(), mesh->sharedMesh->indices.end());
        geometry.addMesh(toWorld, mesh->sharedMesh->vertices, indices);
      } else {
        geometry.addMesh(toWorld, mesh->vertices, mesh->triangles);
      }
    }
  }
  return geometry;
}

Result<void> NavMesh::build(const Scene& scene) { return build(collectStaticGeometry(scene)); }

Result<void> NavMesh::build(const NavGeometry& geometry) {
  // Dropping the old mesh first means that a failed build leaves no mesh, rather than one for
  // outdated geometry.
  clear();
  if (geometry.triangles.empty()) return Failure{"navigation mesh: the scene has no static geometry"};
  // Recast reads plain float triples, which works because Vec3 is three floats with no padding.
  const auto* verts = reinterpret_cast<const float*>(geometry.vertices.data());
  const int nverts = static_cast<int>(geometry.vertices.size());
  const int ntris = static_cast<int>(geometry.triangles.size() / 3);

  rcConfig cfg{};
  cfg.cs = settings.cellSize;
  cfg.ch = settings.cellHeight;
  cfg.walkableSlopeAngle = settings.agentMaxSlope;
  // From here sizes are in cells, rounded to the cautious side: height and radius up, climb down.
  // With cells 0.3 wide a radius of 0.5 becomes 2 cells; with cells 0.2 high a climb of 0.5
  // becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are in cells: isolated regions under 64 are dropped, and those under 400 are merged
  // into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  // Unlike the cell counts above, the two detail values are in world units.
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  // False turns off Recast's logging and timers, so the returned Failure is the only report of a
  // step that went wrong.
  rcContext context(false);
  RecastBuild b;
  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&context, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return buildFailure("make a height field");
  }
  // Zero means unwalkable. The marking step only sets the triangles that are flat enough, so the
  // others must start at zero; they are still rasterised and act as obstacles.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, verts, nverts, geometry.triangles.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&context, verts, nverts, geometry.triangles.data(), areas.data(), ntris, *b.solid,
                            cfg.walkableClimb)) {
    return buildFailure("rasterise the geometry");
  }
  // The order matters: the first filter makes low kerbs walkable again and would undo part of the
  // ledge filter if it ran after it.
  rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *b.solid);

  b.compact = rcAllocCompactHeightfield();
  if (!b.compact || !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact)) {
    return buildFailure("compact the height field");
  }
  // Pulls the walkable area in from walls and edges by the agent's radius, so that the agent's
  // centre may stand anywhere on the finished polygons.
  if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *b.compact)) return buildFailure("erode the walkable area");
  // rcBuildRegions grows its regions from this field and needs it built first.
  if (!rcBuildDistanceField(&context, *b.compact)) return buildFailure("build the distance field");
  if (!rcBuildRegions(&context, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return buildFailure("build regions");
  }
  b.contours = rcAllocContourSet();
  if (!b.contours || !rcBuildContours(&context, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours)) {
    return buildFailure("trace contours");
  }
  b.polys = rcAllocPolyMesh();
  if (!b.polys || !rcBuildPolyMesh(&context, *b.contours, cfg.maxVertsPerPoly, *b.polys)) {
    return buildFailure("build polygons");
  }
  // Adds height samples inside the polygons, so that points on the mesh follow uneven ground more
  // closely than the flat polygons would.
  b.detail = rcAllocPolyMeshDetail();
  if (!b.detail || !rcBuildPolyMeshDetail(&context, *b.polys, *b.compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *b.detail)) {
    return buildFailure("build the detail mesh");
  }
  // Geometry can exist and still leave nothing to walk on, for instance when it is all too steep.
  if (b.polys->npolys == 0) return Failure{"navigation mesh: no walkable surface in the static geometry"};

  // Recast marks walkable polygons RC_WALKABLE_AREA; here they join area 0, "Walkable", and a
  // polygon's flags carry its area's bit so that an area mask filters them.
  for (int i = 0; i < b.polys->npolys; ++i) {
    // Must come before the shift: RC_WALKABLE_AREA is 63, far beyond the 16 bits of the flags,
    // while area 0 gives flag 1.
    if (b.polys->areas[i] == RC_WALKABLE_AREA) b.polys->areas[i] = kWalkableArea;
    b.polys->flags[i] = static_cast<unsigned short>(1u << b.polys->areas[i]);
  }

  dtNavMeshCreateParams params{};
  params.verts = b.polys->verts;
  params.vertCount = b.polys->nverts;
  params.polys = b.polys->polys;
  params.polyAreas = b.polys->areas;
  params.polyFlags = b.polys->flags;
  params.polyCount = b.polys->npolys;
  params.nvp = b.polys->nvp;
  params.detailMeshes = b.detail->meshes;
  params.detailVerts = b.detail->verts;
  params.detailVertsCount = b.detail->nverts;
  params.detailTris = b.detail->tris;
  params.detailTriCount = b.detail->ntris;
  // Detour wants these three in world units, so they come from the settings and not from the cell
  // counts in cfg.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentMaxClimb;
  std::memcpy(params.bmin, b.polys->bmin, sizeof(params.bmin));
  std::memcpy(params.bmax, b.polys->bmax, sizeof(params.bmax));
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The bounding volume tree lets queries find nearby polygons without testing the whole tile.
  params.buildBvTree = true;

  unsigned char* packed = nullptr;
  int packedSize = 0;
  if (!dtCreateNavMeshData(&params, &packed, &packedSize)) return buildFailure("pack the mesh for Detour");
  // Counts real Recast runs; a mesh taken from the cache does not pass here.
  ++recastBuilds_;
  NavMeshCache::Data data(packed, packed + packedSize);
  // The bytes came from Detour's allocator and must go back to it; `data` already has its own
  // copy.
  dtFree(packed);
  return load(std::move(data));
}

// Makes packed tile bytes, fresh or cached, the live mesh. On failure there is no mesh and data_
// is empty.
Result<void> NavMesh::load(NavMeshCache::Data data) {
  clear();
  // Detour links the tile inside the bytes it is given, so it gets a copy and `data_` stays as built.
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
  if (!copy) return buildFailure("allocate the Detour mesh");
  std::memcpy(copy, data.data(), data.size());
  // Held locally until complete, so an early return frees the half-made parts and detour_ is never
  // seen without a working query.
  auto detour = std::make_unique<Detour>();
  detour->mesh = dtAllocNavMesh();
  if (!detour->mesh) {
    // The mesh has not been given the copy yet, so it is freed by hand.
    dtFree(copy);
    return buildFailure("allocate the Detour mesh");
  }
  // The mesh owns the copy from here, also when init fails.
  if (dtStatusFailed(detour->mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
    return buildFailure("load the mesh");
  }
  detour->query = dtAllocNavMeshQuery();
  if (!detour->query || dtStatusFailed(detour->query->init(detour->mesh, kMaxQueryNodes))) {
    return buildFailure("make a query");
  }
  detour_ = std::move(detour);
  data_ = std::move(data);
  ++generation_;
  return {};
}

Result<void> NavMesh::buildOrReuse(const NavGeometry& geometry, Log& log) {
  // build reports the missing geometry itself; nothing is looked up or stored for an empty scene.
  if (geometry.triangles.empty()) return build(geometry);
  const NavMeshCache::Key key = NavMeshCache::keyOf(geometry, settings);
  if (std::optional<NavMeshCache::Data> kept = cache_.find(key, log)) {
    // Kept bytes that Detour will not load are passed over, and the mesh is built anew.
    if (load(std::move(*kept))) return {};
  }
  Result<void> built = build(geometry);
  // load has just put the packed bytes in data_, and they are stored only after it has succeeded.
  if (built) cache_.store(key, data_, log);
  return built;
}

// Nearest mesh point within maxDistance on the areas in the mask, where bit n admits area n;
// nothing for bad input or when none is found.
std::optional<Vec3> NavMesh::samplePosition(const Vec3& point, float maxDistance, unsigned areaMask) const {
  if (!detour_ || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  // Written this way round so that a NaN distance is refused too.
  if (!(maxDistance >= 0.0f) || areaMask == 0) return std::nullopt;
  dtQueryFilter filter;
  // Polygon flags have 16 bits, so higher mask bits are cut off; a mask with only those matches
  // nothing.
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xFFFFu));
  filter.setExcludeFlags(0);
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3] = {0.0f, 0.0f, 0.0f};
  const dtStatus status = detour_->query->findNearestPoly(&point.x, extents, &filter, &ref, nearest);
  // Success with a zero reference means nothing was found.
  if (dtStatusFailed(status) || ref == 0) return std::nullopt;
  // With a maxDistance of 1, a point 0.9 off in both x and z is inside the box but about 1.27
  // away, and is refused below.
  const Vec3 found(nearest[0], nearest[1], nearest[2]);
  // The query searches a box; the answer must lie within the sphere asked for.
  if (glm::distance(found, point) > maxDistance) return std::nullopt;
  return found;
}

void NavMesh::sceneLoaded(Engine& engine, Scene& scene) {
  const Result<void> built = buildOrReuse(collectStaticGeometry(scene), engine.log());
  // Loading goes on without a mesh; samplePosition then finds nothing and the herd makes no crowd.
  if (!built) engine.log().debug(fmt::format("No navigation mesh for scene '{}': {}", scene.name(), built.error()));
}

}  // namespace fernway
