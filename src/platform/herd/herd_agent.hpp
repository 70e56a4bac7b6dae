#pragma once

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

class Herd;

// A grazing animal of the herd. Without a food target it wanders: it grazes a while, then walks
// to a point of the navigation mesh near where it stands (or, with a `homeRadius`, near where it
// stands but within that distance of where it started, so a herd keeps to its pasture). With one it walks to it, stops
// beside it and eats; when the target goes away it wanders again. Its legs swing with its speed.
class HerdAgent : public Component {
  FERNWAY_COMPONENT(HerdAgent)
 public:
  enum class State { Grazing, Wandering, Walking, Eating };

  Ref<Transform> foodTarget;  // set by other code: the agent walks there and eats
  float speed = 1.4f;
  float radius = 0.4f;
  float wanderRadius = 5.0f;
  float homeRadius = 0.0f;           // > 0: wanders stay within this of where it started
  Vec2 grazeTime{2.0f, 5.0f};        // seconds of grazing between wanders, drawn in this range
  float eatDistance = 1.2f;          // how near the food it stops
  float stride = 0.7f;               // metres walked per leg swing
  float legSwing = 35.0f;            // degrees of a leg's swing at full speed
  std::vector<Ref<Transform>> legs;  // front left, front right, back left, back right
  Ref<Transform> head;               // dips while grazing and eating

  static void describe(Describer<HerdAgent>& d);

  State state() const { return state_; }
  bool walking() const { return slot_ >= 0; }

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  friend class Herd;

  // Asks the herd for a place in its crowd; false while there is none for it.
  bool join(Herd& herd);
  void startGrazing();
  void wander();
  // Called by the crowd after it moved the agent.
  void moved(const Vec3& position, const Vec3& velocity, float dt);
  void pose(float speedNow, float dt);

  State state_ = State::Grazing;
  int slot_ = -1;  // the crowd's index, or -1 when not in the crowd
  float grazeLeft_ = 0.0f;
  float phase_ = 0.0f;
  float headDip_ = 0.0f;
  Transform* chasing_ = nullptr;  // the food target the current walk is for; compared, never read
  Vec3 chasedAt_{0.0f};
  Vec3 wanderTo_{0.0f};
  Vec3 home_{0.0f};
  float wanderFrom_ = 0.0f;  // how far from home the current wander began
  float stuck_ = 0.0f;
  bool joined_ = false;
  bool askedToJoin_ = false;  // since enabled, at askedAt_
  Vec3 askedAt_{0.0f};
  bool warned_ = false;
  std::vector<Quat> legRest_;
  Quat headRest_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace fernway
