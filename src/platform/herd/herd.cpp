/*
 * Keeps a list of agents and one Detour crowd over the current navigation mesh, and steps that
 * crowd each frame to move the agents. Adding, sending, stopping and updating go through
 * ensureCrowd, which compares the mesh's generation with the crowd's and makes a new crowd when
 * they differ. An agent's slot_ is its index in the present crowd, or -1, so code that replaces or
 * drops the crowd must reset the slots and placed_ with it. After a crowd step, update hands each
 * placed agent its new position and velocity, and the agent moves its own transform.
 */
#include "platform/herd/herd.hpp"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "platform/herd/herd_agent.hpp"
#include "platform/nav/nav_mesh.hpp"

namespace fernway {

namespace {

// The widest agent the crowd plans for, and how far from the mesh a point may be to count.
constexpr float kMaxAgentRadius = 2.0f;
// Detour takes half-sizes, so a search reaches 4 above the point and 4 below it.
constexpr float kReachUp = 4.0f;

// Keeps NaN and infinite coordinates out of the mesh queries.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Owns the Detour crowd but only borrows the mesh, which belongs to NavMesh; `generation` tells
// which load of the mesh the crowd was made for.
struct Herd::Crowd {
  dtCrowd* crowd = nullptr;
  dtNavMesh* mesh = nullptr;
  std::uint64_t generation = 0;
  ~Crowd() { dtFreeCrowd(crowd); }

  // The nearest polygon point within (reach, kReachUp, reach) of `point`; Detour reports success
  // with a zero reference when there is none.
  bool nearest(const Vec3& point, float reach, dtPolyRef& ref, float* out) const {
    const float extents[3] = {reach, kReachUp, reach};
    ref = 0;
    const dtStatus status =
        crowd->getNavMeshQuery()->findNearestPoly(&point.x, extents, crowd->getFilter(0), &ref, out);
    return !dtStatusFailed(status) && ref != 0;
  }
};

Herd::Herd() = default;
Herd::~Herd() = default;

void registerHerdComponents(ComponentRegistry& registry) { registry.add<HerdAgent>(); }

std::size_t Herd::agentCount() const { return agents_.size(); }

// True when a crowd for the present mesh exists on return. It may renumber the slots, so callers
// look at slot_ after this call, not before.
bool Herd::ensureCrowd(Engine& engine) {
  NavMesh* nav = engine.findSystem<NavMesh>();
  dtNavMesh* mesh = nav ? nav->detourMesh() : nullptr;
  if (crowd_ && mesh && crowd_->generation == nav->generation()) return true;
  // The mesh is gone or was rebuilt: the old crowd steers on freed polygons.
  crowd_.reset();
  placed_ = 0;
  for (HerdAgent* agent : agents_) agent->slot_ = -1;
  if (!mesh) return false;
  // Room for every herd agent of the scene (looked for once, as the crowd is made).
  const auto inScene = engine.scene().findAll<HerdAgent>().size();
  // At least as large as agents_, so the placing loop below never has to grow the crowd. 40 agents
  // give room for 64; 5 give 32.
  capacity_ = static_cast<int>(std::bit_ceil(std::max({inScene, agents_.size(), std::size_t{kFewestAgents}})));
  crowd_ = std::make_unique<Crowd>();
  crowd_->mesh = mesh;
  crowd_->generation = nav->generation();
  crowd_->crowd = dtAllocCrowd();
  if (!crowd_->crowd || !crowd_->crowd->init(capacity_, kMaxAgentRadius, mesh)) {
    crowd_.reset();
    return false;
  }
  for (HerdAgent* agent : agents_) place(*agent);
  return true;
}

// Builds the larger crowd before touching the old one, so a failure leaves the herd as it was.
bool Herd::grow() {
  auto bigger = std::make_unique<Crowd>();
  bigger->mesh = crowd_->mesh;
  bigger->generation = crowd_->generation;
  bigger->crowd = dtAllocCrowd();
  if (!bigger->crowd || !bigger->crowd->init(capacity_ * 2, kMaxAgentRadius, bigger->mesh)) return false;
  // From here `bigger` holds the old crowd, which lives until the return so that its agents can be
  // read below.
  std::swap(crowd_, bigger);
  capacity_ *= 2;
  placed_ = 0;
  for (HerdAgent* agent : agents_) {
    const int old = agent->slot_;
    agent->slot_ = -1;
    // Not walking before, which includes the newcomer whose placing called for the room; place
    // adds that one after this returns.
    if (old < 0) continue;
    // Where the old crowd had it, going where it was going at the speed it had.
    const dtCrowdAgent& was = *bigger->crowd->getAgent(old);
    if (!place(*agent, Vec3(was.npos[0], was.npos[1], was.npos[2]))) continue;
    if (was.targetState != DT_CROWDAGENT_TARGET_NONE && was.targetState != DT_CROWDAGENT_TARGET_FAILED) {
      crowd_->crowd->requestMoveTarget(agent->slot_, was.targetRef, was.targetPos);
    }
    dtCrowdAgent& now = *crowd_->crowd->getEditableAgent(agent->slot_);
    std::copy(std::begin(was.vel), std::end(was.vel), std::begin(now.vel));
  }
  return true;
}

bool Herd::place(HerdAgent& agent) { return place(agent, agent.transform().position()); }

bool Herd::place(HerdAgent& agent, const Vec3& at) {
  // grow places agents too, but with placed_ at 0 and the capacity doubled, so it does not come
  // back here to grow again.
  if (placed_ == capacity_ && !grow()) return false;
  dtPolyRef ref = 0;
  float onMesh[3];
  if (!finite(at) || !crowd_->nearest(at, std::max(agent.radius, 1.0f), ref, onMesh)) return false;
  dtCrowdAgentParams params{};
  // Radius and speed are copied into the crowd here; a later change to the agent's fields reaches
  // it when the agent is next placed. A radius of 0.4 looks 4.8 around for neighbours and 12 ahead
  // along the path.
  params.radius = std::clamp(agent.radius, 0.05f, kMaxAgentRadius);
  params.height = 1.0f;
  params.maxAcceleration = 6.0f;
  params.maxSpeed = std::max(agent.speed, 0.0f);
  params.collisionQueryRange = params.radius * 12.0f;
  params.pathOptimizationRange = params.radius * 30.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                       DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  params.obstacleAvoidanceType = 0;
  params.queryFilterType = 0;
  params.userData = &agent;
  agent.slot_ = crowd_->crowd->addAgent(onMesh, &params);
  if (agent.slot_ < 0) return false;
  ++placed_;
  return true;
}

bool Herd::add(HerdAgent& agent) {
  // Listed before the mesh is checked, so an agent that cannot walk yet is placed when a crowd is
  // next made.
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
  if (!ensureCrowd(agent.engine())) return false;
  // If ensureCrowd has just made the crowd, it has already placed this agent, and a second place
  // would give it two slots.
  return agent.slot_ >= 0 || place(agent);
}

void Herd::remove(HerdAgent& agent) {
  if (crowd_ && agent.slot_ >= 0) {
    crowd_->crowd->removeAgent(agent.slot_);
    --placed_;
  }
  agent.slot_ = -1;
  std::erase(agents_, &agent);
}

bool Herd::moveTo(HerdAgent& agent, const Vec3& target) {
  // ensureCrowd comes first because a rebuild can change slot_ or leave it at -1.
  if (!ensureCrowd(agent.engine()) || agent.slot_ < 0 || !finite(target)) return false;
  dtPolyRef ref = 0;
  float onMesh[3];
  if (!crowd_->nearest(target, 2.0f, ref, onMesh)) return false;
  return crowd_->crowd->requestMoveTarget(agent.slot_, ref, onMesh);
}

void Herd::stop(HerdAgent& agent) {
  if (ensureCrowd(agent.engine()) && agent.slot_ >= 0) crowd_->crowd->resetMoveTarget(agent.slot_);
}

Vec3 Herd::velocity(const HerdAgent& agent) const {
  if (!crowd_ || agent.slot_ < 0) return Vec3(0.0f);
  const float* v = crowd_->crowd->getAgent(agent.slot_)->vel;
  return Vec3(v[0], v[1], v[2]);
}

std::optional<Vec3> Herd::nearestOnMesh(const Vec3& point, float reach) const {
  if (!crowd_ || !finite(point)) return std::nullopt;
  dtPolyRef ref = 0;
  float onMesh[3];
  if (!crowd_->nearest(point, reach, ref, onMesh)) return std::nullopt;
  return Vec3(onMesh[0], onMesh[1], onMesh[2]);
}

void Herd::update(Engine& engine) {
  const float dt = engine.time().deltaTime;
  // Written as !(dt > 0) so that a NaN step is turned away along with a paused one.
  if (agents_.empty() || !(dt > 0.0f) || !ensureCrowd(engine)) return;
  crowd_->crowd->update(dt, nullptr);
  // Index loop: an agent's pose step may not add or remove agents, but stays safe if it did.
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    HerdAgent* agent = agents_[i];
    if (agent->slot_ < 0) continue;
    const dtCrowdAgent* a = crowd_->crowd->getAgent(agent->slot_);
    agent->moved(Vec3(a->npos[0], a->npos[1], a->npos[2]), Vec3(a->vel[0], a->vel[1], a->vel[2]), dt);
  }
}

// The agents stay listed without slots, so the next ensureCrowd that finds a mesh can place those
// that remain.
void Herd::sceneUnloading(Engine&, Scene&) {
  crowd_.reset();
  placed_ = 0;
  for (HerdAgent* agent : agents_) agent->slot_ = -1;
}

}  // namespace fernway
