#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/math/math.hpp"

namespace fernway {

class ComponentRegistry;
class HerdAgent;

// Makes the herd's components known to scene files by their class names.
void registerHerdComponents(ComponentRegistry& registry);

// The herd's crowd: every started herd agent of the scene walks on the navigation mesh through
// one Detour crowd, which steers them around each other. The agents choose where to go in their
// frame step; the crowd moves them after it and writes their poses back.
class Herd : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Herd;
  static constexpr int kMaxAgents = 128;

  Herd();
  ~Herd() override;

  // False when the agent cannot walk: no navigation mesh, no room, or no mesh near it.
  bool add(HerdAgent& agent);
  void remove(HerdAgent& agent);
  std::size_t agentCount() const;

  // Asks the crowd to walk the agent to the mesh point nearest `target`; false when there is none.
  bool moveTo(HerdAgent& agent, const Vec3& target);
  void stop(HerdAgent& agent);
  // The agent's current velocity, metres per second.
  Vec3 velocity(const HerdAgent& agent) const;
  // The mesh point nearest `point` within `reach` metres horizontally, or nothing.
  std::optional<Vec3> nearestOnMesh(const Vec3& point, float reach) const;

  void update(Engine& engine) override;
  void sceneUnloading(Engine& engine, Scene& scene) override;

 private:
  struct Crowd;
  bool ensureCrowd(Engine& engine);
  bool place(HerdAgent& agent);

  std::unique_ptr<Crowd> crowd_;
  std::vector<HerdAgent*> agents_;
};

}  // namespace fernway
