#pragma once
// Seeds that burst a while after their first frame, wherever they are then: they show an
// explosion effect, create further seeds or objects, or flip the world's day and night or its
// weather, and remove themselves.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/template.hpp"

namespace fernway {

// A scatter offset: x and z from -3 to +3, y from +1 to +4 metres, drawn in that order.
Vec3 scatterOffset(Engine& engine);

// After 0.5 s: the burst effect, then 9 copies of `SeedsSpawn` scattered around and above.
class KOVA_SeedCountFlower : public Component {
  FERNWAY_COMPONENT(KOVA_SeedCountFlower)

 public:
  AssetRef<Template> ExplodeEffect;
  AssetRef<Template> SeedsSpawn;

  static void describe(Describer<KOVA_SeedCountFlower>& d);
  void onStart() override;

 private:
  Sequence GrenadeStart();
};

// After 0.5 s: the burst effect, then A, B, C, D, A, B, C, D scattered around and above.
class KOVA_SeedCountFruit : public Component {
  FERNWAY_COMPONENT(KOVA_SeedCountFruit)

 public:
  AssetRef<Template> ExplodeEffect;
  AssetRef<Template> SeedsSpawnA, SeedsSpawnB, SeedsSpawnC, SeedsSpawnD;

  static void describe(Describer<KOVA_SeedCountFruit>& d);
  void onStart() override;

 private:
  Sequence GrenadeStart();
};

// After 0.4 s: the burst effect and one of the first three of `SpawnObject`, unrotated.
class KOVA_SeedCountShort : public Component {
  FERNWAY_COMPONENT(KOVA_SeedCountShort)

 public:
  std::vector<AssetRef<Template>> SpawnObject;
  AssetRef<Template> ExplodeEffect;

  static void describe(Describer<KOVA_SeedCountShort>& d);
  void onStart() override;

 private:
  Sequence SpawnStart();
};

// After 0.8 to 2.0 s (drawn): the burst effect and one of the first three of `SpawnObject`,
// turned to a random heading.
class KOVA_SeedCountSimple : public Component {
  FERNWAY_COMPONENT(KOVA_SeedCountSimple)

 public:
  std::vector<AssetRef<Template>> SpawnObject;
  AssetRef<Template> ExplodeEffect;

  static void describe(Describer<KOVA_SeedCountSimple>& d);
  void onStart() override;

 private:
  Sequence SpawnStart();
};

// After 2.5 s: the burst effect, one of the first three of `SpawnEffect` and one of the first six
// of `SpawnObject`.
class KOVA_SeedCountStar : public Component {
  FERNWAY_COMPONENT(KOVA_SeedCountStar)

 public:
  std::vector<AssetRef<Template>> SpawnObject;
  std::vector<AssetRef<Template>> SpawnEffect;
  AssetRef<Template> ExplodeEffect;

  static void describe(Describer<KOVA_SeedCountStar>& d);
  void onStart() override;

 private:
  Sequence SpawnStart();
};

// After 0.6 s: the burst effect, then one flip of the switch on the object tagged
// "scriptHolder" (found on the first frame, replacing whatever the designer set).
template <class Self>
class WorldChangeSeed : public Component {
 public:
  AssetRef<Template> explodeEffect;
  Ref<SceneObject> scriptHolder;

  static void describeSwitch(Describer<Self>& d) {
    d.field("explodeEffect", static_cast<AssetRef<Template> Self::*>(&WorldChangeSeed::explodeEffect))
        .doc("burst effect, created world-aligned where the seed bursts; required")
        .field("scriptHolder", static_cast<Ref<SceneObject> Self::*>(&WorldChangeSeed::scriptHolder))
        .doc(
            "holder of the day-and-night and weather switches; replaced on the first frame by the object tagged "
            "\"scriptHolder\", so a value set here is not used");
  }
  void onStart() override;

 protected:
  virtual void flip(SceneObject& holder) = 0;

 private:
  Sequence seedCountDown();
};

class KOVA_SeedCountTimeOfDay : public WorldChangeSeed<KOVA_SeedCountTimeOfDay> {
  FERNWAY_COMPONENT(KOVA_SeedCountTimeOfDay)

 public:
  static void describe(Describer<KOVA_SeedCountTimeOfDay>& d);

 protected:
  void flip(SceneObject& holder) override;
};

class KOVA_SeedCountWeather : public WorldChangeSeed<KOVA_SeedCountWeather> {
  FERNWAY_COMPONENT(KOVA_SeedCountWeather)

 public:
  static void describe(Describer<KOVA_SeedCountWeather>& d);

 protected:
  void flip(SceneObject& holder) override;
};

}  // namespace fernway
