#pragma once
// Seeds for hand controllers: a grabbable seed comes alive on its first pick-up and sprouts on
// touching its tag, or a while after its release; world-change seeds rise and flip day and night
// or the weather. A simple seed sprouts on touch. What they create counts against one of two
// budgets, which remove the oldest object when full.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/sound_cue.hpp"
#include "platform/core/component.hpp"
#include "platform/core/template.hpp"

namespace fernway {

class VRGrabObject;

// The name of the template a copy was made from: `name` without any "(Clone)".
std::string templateNameOf(std::string_view name);

// A seed the hands pick up and throw. Locked until its first pick-up, it then lives 20 s and
// sprouts on a trigger contact with an object tagged `searchTag`; a timed seed sprouts
// `timeSpawn` s after its next release, a world-change seed rises faster and faster from its
// release and switches the world `explodeTime` s later.
class SeedScript : public Component {
  FERNWAY_COMPONENT(SeedScript)
 public:
  std::vector<AssetRef<Template>> thingsToSpawn;
  AssetRef<SoundCue> audioEffect;
  Vec3 offset{0.0f};
  std::string searchTag;
  Ref<VRGrabObject> myGrabObject;
  bool locked = true;
  AssetRef<Template> particlePoof;
  float poofDeathTime = 0.0f;
  bool isHighAsset = false;
  bool noAsset = false;
  bool isTimedSpawn = false;
  float timeSpawn = 0.0f;
  bool toggleTimeOfDay = false;
  bool toggleWeather = false;
  float addYVector = 0.0f;
  int explodeTime = 0;

  static void describe(Describer<SeedScript>& d);

  void Tossed();
  void Dropped();
  void Spawn();
  void DoEffect();

  bool rising() const { return startMoveUp; }

  void onStart() override;
  void onPhysicsStep() override;
  void onTriggerEnter(Collider& other) override;
  void onDestroy() override;

 private:
  bool startMoveUp = false;
  float addToVectorstart = 0.0f;
  bool spawned_ = false;  // a contact and a due Spawn in one frame sprout once
};

// A seed without a hand: sprouts on a trigger contact with `searchTag` and, by default, is gone
// 20 s after its first frame.
class SimpleSeed : public Component {
  FERNWAY_COMPONENT(SimpleSeed)
 public:
  std::vector<AssetRef<Template>> thingsToSpawn;
  AssetRef<SoundCue> audioEffect;
  std::string searchTag;
  bool autoCleanup = true;
  Vec3 offset{0.0f};
  AssetRef<Template> particlePoof;
  float poofDeathTime = 0.0f;
  bool isHighAsset = false;
  bool noAsset = false;

  static void describe(Describer<SimpleSeed>& d);

  void onStart() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool spawned_ = false;
};

// The world's two budgets of what seeds create, oldest first. A registration that fills a budget
// to its size destroys the oldest entry's object, so a budget keeps size - 1 objects; entries
// whose objects died elsewhere stay until they reach the front.
class SpawnedObjectSystem : public Component {
  FERNWAY_COMPONENT(SpawnedObjectSystem)
 public:
  std::vector<Ref<SceneObject>> highAssetList;
  std::vector<Ref<SceneObject>> lowAssetList;
  int highMaxObjects = 10;
  int lowMaxObjects = 30;

  static void describe(Describer<SpawnedObjectSystem>& d);

  void AddHighAsset(SceneObject& thing);
  void AddLowAsset(SceneObject& thing);

  void onStart() override;

 private:
  void add(std::vector<Ref<SceneObject>>& list, int maxObjects, SceneObject& thing);
};

// Registers `copy` with the scene's budgets as a seed set up so asks; `seed` names the asker in
// the log when the scene has no SpawnedObjectSystem.
void registerSpawned(const Component& seed, SceneObject& copy, bool isHighAsset, bool noAsset);

// What a seed created: may end after `deathTime`, and may be food for the herd, drawing every
// herd agent of the scene to it.
class SpawnedObject : public Component {
  FERNWAY_COMPONENT(SpawnedObject)
 public:
  bool canDie = false;
  float deathTime = 0.0f;
  bool isFood = false;
  bool isOnlyFood = false;
  AssetRef<Template> deathEffect;

  static void describe(Describer<SpawnedObject>& d);

  void InvokeDeath();

  void onStart() override;

 private:
  bool dying_ = false;
};

// Fills a ball or a flat disc around itself with a drawn number of copies when it first runs.
class ClusterSpawner : public Component {
  FERNWAY_COMPONENT(ClusterSpawner)
 public:
  std::vector<AssetRef<Template>> spawnableObject;
  bool spherelike = false;
  float radius = 3.0f;
  Vec2 amount{0.0f, 0.0f};  // (minimum included, maximum excluded), whole numbers
  bool randomRotation = false;

  static void describe(Describer<ClusterSpawner>& d);

  void onStart() override;
};

}  // namespace fernway
