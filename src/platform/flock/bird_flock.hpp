#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/random.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"
#include "platform/flock/neighbour_grid.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

class LandingSpot;

// A flock of small birds that fly about a home area around the flock's object, and land on
// landing spots when called.
//
// Flying birds steer by three classic rules over the neighbours within `neighbourRadius`
// (separation away from those nearer than `separationDistance`, alignment with their mean
// velocity, cohesion towards their mean position), plus a pull back home once a bird is further
// than `homeRadius` from the centre or outside the height band. Speeds are kept between
// `minSpeed` and `maxSpeed`. A called bird flies straight at its spot (which may move, on a
// branch in a hand) at `approachSpeed`, slowing over the last metre; within 3 cm it sits on the
// spot, facing the spot's forward, wings folded. A released bird takes off upwards for a second
// and then flies with the flock again.
//
// Birds are scene objects (a body and two flapping wings) made before the first frame under the
// flock's object; `count` cannot change afterwards. The flock draws from a generator of its own,
// seeded from the engine's seeded generator (or by `seed` when set, which leaves the engine's
// sequence untouched for the rest of the scene); its per-frame work allocates nothing.
class BirdFlock : public Component {
  FERNWAY_COMPONENT(BirdFlock)

 public:
  int count = 24;
  float homeRadius = 8.0f;
  float minHeight = 2.0f;  // above the flock's object
  float maxHeight = 6.0f;
  float minSpeed = 1.5f;
  float maxSpeed = 3.5f;
  float approachSpeed = 3.0f;
  float neighbourRadius = 2.0f;
  float separationDistance = 0.6f;
  float separationWeight = 1.5f;
  float alignmentWeight = 0.8f;
  float cohesionWeight = 0.6f;
  float homeWeight = 1.0f;
  float flapRate = 8.0f;  // wing beats per second in flight
  float birdSize = 0.12f;
  // Without a wing mesh, body, head and wings are scaled copies of `birdMesh` (a unit box suits);
  // with one, `birdMesh` is the whole bird but its wings, a metre long, and `wingMesh` a right
  // wing reaching out along +x from its shoulder (the left is the same turned over), both scaled
  // by `birdSize`.
  AssetRef<Mesh> birdMesh;
  AssetRef<Mesh> wingMesh;
  AssetRef<Material> birdMaterial;
  int seed = 0;  // 0: one draw from the engine's generator

  enum class State : std::uint8_t { Flying, Approaching, Sitting, TakingOff };

  static void describe(Describer<BirdFlock>& d);

  // Asked by a landing spot; the nearest free flying bird is sent. False when none is free (the
  // spot asks again every frame until one is).
  bool callBird(LandingSpot& spot);
  void releaseBird(LandingSpot& spot);

  std::size_t birdCount() const { return birds_.size(); }
  State state(std::size_t bird) const { return birds_[bird].state; }
  Vec3 position(std::size_t bird) const { return birds_[bird].position; }
  // The bird on or flying to the spot, or -1.
  int birdOf(const LandingSpot& spot) const;

  // One step of `dt` seconds (the frame hook calls it with the frame time).
  void step(float dt);

  void onStart() override;
  void onFrame() override;

 private:
  struct Bird {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    State state = State::Flying;
    float stateTime = 0.0f;
    float flapPhase = 0.0f;
    LandingSpot* spot = nullptr;
    Ref<Transform> body;
    Ref<Transform> leftWing;
    Ref<Transform> rightWing;
  };

  void makeBird(std::size_t index);
  Vec3 flockSteering(std::size_t index);
  void pose(Bird& bird, float dt);

  std::vector<Bird> birds_;
  NeighbourGrid grid_;             // where the birds are, for finding each one's neighbours
  std::vector<std::size_t> near_;  // one bird's neighbours, kept from bird to bird
  Random random_;
};

// A place a bird can sit: "call a bird to land here" and "release your bird". The flock is the
// designer's, or the first one in the scene. With a `visitTime` the spot does both by itself, as
// on a tree's branch: after a wait drawn in that range it calls a bird, which sits there for
// another such time once it has landed and then flies off, and so on.
class LandingSpot : public Component {
  FERNWAY_COMPONENT(LandingSpot)

 public:
  Ref<BirdFlock> flock;
  Vec2 visitTime{0.0f, 0.0f};  // seconds (shortest, longest); 0: only when called

  static void describe(Describer<LandingSpot>& d);

  void CallBird();
  void ReleaseBird();

  // The spot has asked for a bird and not released it.
  bool called() const { return called_; }
  // A bird sits here now.
  bool occupied() const;

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  friend class BirdFlock;
  BirdFlock* findFlock();
  float drawVisit();
  void visit(float dt);

  float visitLeft_ = 0.0f;  // of the wait for a bird, or of its stay once it sits
  bool called_ = false;
  bool served_ = false;  // a bird is on its way or sitting
};

}  // namespace fernway
