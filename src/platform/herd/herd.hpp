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
// frame step; the crowd moves them after it and writes their poses back. The crowd is made for
// the scene's herd agents and doubles when more join, each keeping its walk.
class Herd : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Herd;
  static constexpr int kFewestAgents = 32;  // the smallest crowd made

  Herd();
  ~Herd() override;

  // False when the agent cannot walk: no navigation mesh, or no mesh near it. The agent stays
  // known and is placed again when the mesh changes.
  bool add(HerdAgent& agent);
  void remove(HerdAgent& agent);
  std::size_t agentCount() const;
  // How many agents the crowd has room for now.
  int capacity() const { return capacity_; }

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
  // A crowd of twice the room, the walking agents moved over with their walks.
  bool grow();
  bool place(HerdAgent& agent);
  bool place(HerdAgent& agent, const Vec3& at);

  std::unique_ptr<Crowd> crowd_;
  int capacity_ = 0;
  int placed_ = 0;  // agents in the crowd
  std::vector<HerdAgent*> agents_;
};

}  // namespace fernway
