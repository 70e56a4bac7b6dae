#pragma once
// Seeds that land: on a trigger contact with ground tagged "growcol" a seed creates one of its
// first plant templates at its own position, turned to a random heading, and goes.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/template.hpp"

namespace fernway {

class Collider;

// One of the first `choices` templates of `list`, drawn uniformly. A shorter list, or an empty
// entry, is a content error.
const Template& pickTemplate(Engine& engine, const std::vector<AssetRef<Template>>& list, int choices);
// A copy of `original` at `position` with Euler angles `degrees`.
SceneObject& spawnAt(Engine& engine, const Template& original, const Vec3& position, const Vec3& degrees);
// A copy of `effect` at `position`, world-aligned.
SceneObject& spawnEffect(Engine& engine, const AssetRef<Template>& effect, const Vec3& position);
// A whole heading in degrees, 0 to 359.
float randomHeading(Engine& engine);

// Grows one of the first three plants of `SpawnObject`, going a frame later; in a lost-seed
// zone ("Destroyzone") it leaves `EffectOnDestroyZone` instead.
class KOVA_SeedSpawn : public Component {
  FERNWAY_COMPONENT(KOVA_SeedSpawn)

 public:
  std::vector<AssetRef<Template>> SpawnObject;
  AssetRef<Template> EffectOnDestroyZone;

  static void describe(Describer<KOVA_SeedSpawn>& d);
  void onTriggerEnter(Collider& other) override;

 private:
  Sequence WaitForSpawn();
  Sequence DestroyZone();
};

// Grows one of the first three plants of `SpawnGrowObject`, going a frame later.
template <class Self>
class DelayedGrowSeed : public Component {
 public:
  std::vector<AssetRef<Template>> SpawnGrowObject;

  static void describeGrowth(Describer<Self>& d) {
    d.field("SpawnGrowObject", static_cast<std::vector<AssetRef<Template>> Self::*>(&DelayedGrowSeed::SpawnGrowObject))
        .doc("plant templates; one of the first three is drawn, so it needs at least three");
  }
  void onTriggerEnter(Collider& other) override;

 private:
  Sequence WaitForSpawn();
};

class KOVA_VisSeed : public DelayedGrowSeed<KOVA_VisSeed> {
  FERNWAY_COMPONENT(KOVA_VisSeed)

 public:
  static void describe(Describer<KOVA_VisSeed>& d);
};

class KOVA_VisDropSeed : public DelayedGrowSeed<KOVA_VisDropSeed> {
  FERNWAY_COMPONENT(KOVA_VisDropSeed)

 public:
  static void describe(Describer<KOVA_VisDropSeed>& d);
};

// Grows one of the first three plants of `SpawnGrowObject` and goes in the same step.
class KOVA_DropSeed : public Component {
  FERNWAY_COMPONENT(KOVA_DropSeed)

 public:
  std::vector<AssetRef<Template>> SpawnGrowObject;

  static void describe(Describer<KOVA_DropSeed>& d);
  void onTriggerEnter(Collider& other) override;
};

// Grows one of the first four plants of `SpawnGrowObject`, tilted up to 44 degrees about X and
// Z, and goes in the same step.
class KOVA_DropSeedFruit : public Component {
  FERNWAY_COMPONENT(KOVA_DropSeedFruit)

 public:
  std::vector<AssetRef<Template>> SpawnGrowObject;

  static void describe(Describer<KOVA_DropSeedFruit>& d);
  void onTriggerEnter(Collider& other) override;
};

}  // namespace fernway
