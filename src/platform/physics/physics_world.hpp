#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/layers.hpp"
#include "platform/math/math.hpp"
#include "platform/physics/body_pool.hpp"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btPersistentManifold;

namespace fernway {

class Collider;
class Rigidbody;
class CharacterController;
class ConfigurableJoint;
class SceneObject;
class Transform;

inline constexpr int kIgnoreRaycastLayer = 2;
// Every layer but "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// The collider pointer is good until the end of the frame (colliders die only then); keep a Ref to
// hold on to it longer.
struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;

  Rigidbody* rigidbody() const;
  Transform& transform() const;
};

struct ContactPoint {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};  // points from the other collider towards this one
  float separation = 0.0f;
};

// What a component is told when its collider begins touching another. Like RaycastHit, its
// pointers are for the call (and the rest of the frame), not for keeping.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Collider* thisCollider = nullptr;  // the receiver's collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body, or null
  Vec3 relativeVelocity{0.0f};       // the other's velocity relative to this one's, as they met
  std::array<ContactPoint, 4> contacts{};
  int contactCount = 0;

  SceneObject& object() const;  // the other collider's object
  Transform& transform() const;
};

// The physics scene: every enabled collider, body, character controller and joint, stepped once
// per fixed step after the components' onPhysicsStep. Before each step bodies take the poses of
// moved static and kinematic objects; after it dynamic poses are written to their transforms and
// the step's contacts are delivered, sorted by the colliders' registration order, to the
// components of both colliders' objects:
// - trigger enter on the step two colliders begin to touch, stay on each later step they touch,
//   exit on the first step they do not. One must be a trigger, and one must belong to a body or
//   be a character controller. A collider that is disabled simply leaves (no exit).
// - collision enter when two solid colliders begin to touch, at least one on a dynamic body.
class PhysicsWorld : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Physics;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void physicsStep(Engine& engine, float dt) override;
  // The whole scene goes: its pairs, Bullet's included, are dropped at once, and what leaves
  // until the next scene has loaded leaves a hole in its list instead of being searched for in
  // every list and pair.
  void sceneUnloading(Engine& engine, Scene& scene) override;
  void sceneLoaded(Engine& engine, Scene& scene) override;

  Vec3 gravity() const { return gravity_; }
  void setGravity(const Vec3& gravity);

  // The nearest collider hit along the ray, skipping colliders the ray starts inside.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide) const;
  // The nearest collider hit on the segment from `from` to `to`: a ray from `from` towards `to`
  // that ends there, without normalising a direction the caller made from the two points.
  std::optional<RaycastHit> raycastSegment(const Vec3& from, const Vec3& to, LayerMask mask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider hit along the ray (the nearest point of each), nearest first.
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide) const;

  // Stops (or restarts) contacts and trigger reports between the two colliders. The setting lasts
  // while both stay enabled. A collider that is part of a body stands for the whole body.
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool isIgnoringCollision(const Collider& a, const Collider& b) const;
  // Whether the shapes of two enabled colliders overlap where the last step left them, ignored
  // or not. A collider that is part of a body stands for the whole body.
  bool overlapping(const Collider& a, const Collider& b) const;

  // The underlying Bullet world, for benchmarks and diagnostics.
  btDiscreteDynamicsWorld& bulletWorld() { return *world_; }
  const btDiscreteDynamicsWorld& bulletWorld() const { return *world_; }

  // A standalone collider's transform changed (it is synced before the next step).
  void transformMoved(Collider& collider);

  // Registration, used by the components.
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void addBody(Rigidbody& body);
  void removeBody(Rigidbody& body);
  void addController(CharacterController& controller);
  void removeController(CharacterController& controller);
  void addJoint(ConfigurableJoint& joint);
  void removeJoint(ConfigurableJoint& joint);
  // The component is being destroyed without onDisable (engine shutdown): drop it, touching no
  // scene object.
  void forget(Collider& collider);
  void forget(Rigidbody& body);
  void forget(ConfigurableJoint& joint);

  // The collider a collision object and shape stand for (a compound's child index, or -1).
  static Collider* colliderOf(const btCollisionObject& object, int childIndex);
  float fixedDeltaTime() const { return fixedDt_; }
  // Logs that a component's transform is not finite (NaN or infinite) and is not followed.
  static void warnBadPose(const Component& component);
  // Takes out the joints that hold this body (they form again once it is back).
  void dropJointsOf(const Rigidbody& body);
  // Where the bodies' Bullet bodies are made.
  const std::shared_ptr<BodyPool>& bodyPool() const { return bodyPool_; }

 private:
  struct Bullet;
  // Two colliders in registration order (which sorts events reproducibly).
  struct Pair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    std::uint64_t serialA = 0;
    std::uint64_t serialB = 0;
    friend bool operator<(const Pair& x, const Pair& y) {
      return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
    }
    friend bool operator==(const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }
  };
  // One touching contact point of this step.
  struct Touch {
    Pair pair;
    int manifold = 0;
    int point = 0;
    bool onePair = false;  // its manifold holds no other pair
  };
  enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
  struct Event {
    EventKind kind;
    Pair pair;
    Collision forA;
  };

  static Pair makePair(Collider* x, Collider* y);
  void addStandalone(Collider& collider);
  void removeStandalone(Collider& collider);
  void rebuildStandaloneShape(Collider& collider, const Vec3& scale);
  // Puts the objects of standalone colliders whose transforms moved where they now are.
  void syncMoved();
  void applyIgnores(Collider& collider);
  void dropPairsOf(const Collider& collider);
  void dropAllPairs();
  // Takes the item out of the list: while a scene unloads, by leaving a hole at its slot.
  template <class T>
  void leaveList(std::vector<T*>& list, T& item);
  // Standalone colliders stop counting as part of a body that leaves; returns them.
  std::vector<Collider*> detachStandalones(const Rigidbody& body);
  void beforeStep();
  void afterStep();
  template <class Visit>
  void forEachBody(Visit visit);
  void findTriggerContacts(std::vector<Pair>& out);
  // Records the collision-enter events of the step and the pairs now touching.
  void findCollisions();
  // The slot of a touching pair, or -1.
  int findContact(const Pair& pair) const;
  int addContact(const Pair& pair);
  // Frees the slots of pairs not seen touching this step (`live` slots were).
  void sweepContacts(std::size_t live);
  Collision describeContact(const Touch* first, const Touch* end) const;
  void deliver(Engine& engine);
  btCollisionObject* objectOf(const Collider& collider) const;
  // The nearest collider on the segment, with the fraction of the way to it; null when none.
  Collider* nearestOnSegment(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers, float& fraction,
                             Vec3& normal) const;

  std::unique_ptr<Bullet> bullet_;
  std::shared_ptr<BodyPool> bodyPool_ = std::make_shared<BodyPool>();
  btDiscreteDynamicsWorld* world_ = nullptr;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  float fixedDt_ = 0.02f;
  std::uint64_t nextSerial_ = 1;

  std::vector<Collider*> statics_;   // static colliders with their own collision object
  std::vector<Collider*> triggers_;  // trigger colliders (each has its own ghost object)
  std::vector<Collider*> moved_;     // standalone colliders whose transform changed since synced
  std::vector<Rigidbody*> bodies_;
  std::vector<CharacterController*> controllers_;
  std::vector<ConfigurableJoint*> joints_;
  std::vector<Pair> ignored_;
  bool unloading_ = false;           // between a scene's unloading and the next one's load: lists have holes
  std::size_t unloadingBodies_ = 0;  // the bodies of the scene that unloads, first in bodies_

  std::vector<Pair> triggerPairs_;  // touching after the last step, sorted
  std::vector<Pair> scratchPairs_;
  // Solid pairs touching after the last step, in slots that stay put while the pair touches. A
  // pair with one manifold (no compound on either side) is marked in that manifold's spare fields
  // (companion ids, which Bullet's discrete world leaves unused): the step that last saw it
  // touching and the pair's slot. Such a pair goes on touching without a lookup.
  struct Contact {
    Pair pair;  // pair.a is null in a free slot
    std::uint32_t step = 0;
    const btPersistentManifold* manifold = nullptr;  // its one manifold, or null
  };
  std::vector<Contact> contacts_;
  std::vector<int> freeContacts_;
  std::vector<int> contactOrder_;  // the slots in use, sorted by pair
  std::vector<int> scratchOrder_;
  std::vector<int> newContacts_;  // slots of pairs that began touching this step, sorted by pair
  std::uint32_t contactStep_ = 1;
  std::vector<Collider*> triggerFound_;  // what one trigger touches, reused each step
  std::vector<Touch> touches_;
  std::vector<Event> events_;
};

}  // namespace fernway
