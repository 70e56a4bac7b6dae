#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/math/math.hpp"
#include "platform/nav/nav_mesh_cache.hpp"

class dtNavMesh;

namespace fernway {

class Log;
class Scene;

// The agent the mesh is built for and the grid it is voxelised on, in metres and degrees.
struct NavMeshBuildSettings {
  float agentRadius = 0.3f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  float cellSize = 0.2f;
  float cellHeight = 0.1f;
};

// Triangles in world space, three indices each.
struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  void addBox(const Mat4& toWorld, const Vec3& center, const Vec3& halfExtents);
  void addMesh(const Mat4& toWorld, const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
};

// The scene's navigation mesh: built with Recast from the walkable static geometry (every
// enabled, non-trigger collider that is not part of a body or a character controller) when a
// scene loads, queried with Detour. A scene's mesh is built once: loads of the same geometry with
// the same settings take it from the cache. Areas are named; the first is "Walkable", and every
// polygon the build makes lies in it.
class NavMesh : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Navigation;
  static constexpr int kWalkableArea = 0;

  NavMesh();
  ~NavMesh() override;

  NavMeshBuildSettings settings;

  // The index of a named area, or -1.
  int areaFromName(std::string_view name) const;
  const std::vector<std::string>& areaNames() const { return areaNames_; }

  // Builds from the static colliders of `scene`, replacing the mesh. Fails (and leaves no mesh)
  // when the scene has no geometry or Recast cannot make a mesh of it.
  Result<void> build(const Scene& scene);
  Result<void> build(const NavGeometry& geometry);
  // As `build`, but takes the mesh from the cache when it holds one for this geometry and these
  // settings, and keeps what it builds there.
  Result<void> buildOrReuse(const NavGeometry& geometry, Log& log);
  void clear();
  bool empty() const;
  std::size_t polygonCount() const;

  // The nearest point of the mesh within `maxDistance` of `point` whose area is in `areaMask`
  // (bit i = area i), or nothing.
  std::optional<Vec3> samplePosition(const Vec3& point, float maxDistance, unsigned areaMask) const;

  static NavGeometry collectStaticGeometry(const Scene& scene);

  // Detour's mesh, for services that steer on it (the herd's crowd); null while there is none.
  // `generation` counts the builds, so that such a user sees when the mesh was replaced.
  dtNavMesh* detourMesh() const;
  std::uint64_t generation() const { return generation_; }

  NavMeshCache& cache() { return cache_; }
  // Detour's data of the current mesh as built, before Detour links it; empty while there is none.
  const NavMeshCache::Data& data() const { return data_; }
  // How many meshes Recast has built (the cache's hits are not counted).
  std::uint64_t recastBuilds() const { return recastBuilds_; }

  void sceneLoaded(Engine& engine, Scene& scene) override;

 private:
  struct Detour;
  Result<void> load(NavMeshCache::Data data);

  std::unique_ptr<Detour> detour_;
  NavMeshCache::Data data_;
  NavMeshCache cache_;
  std::uint64_t generation_ = 0;
  std::uint64_t recastBuilds_ = 0;
  std::vector<std::string> areaNames_{"Walkable", "Not Walkable", "Jump"};
};

}  // namespace fernway
