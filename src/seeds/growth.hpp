#pragma once
// Growth and population limits: grown objects register with the limit manager of their class,
// which destroys the oldest once more than `maxObjects` have registered; announcers add a growth
// sound and two effects; a scale clip makes the object grow into view.

#include <vector>

#include "platform/anim/animation_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/template.hpp"

namespace fernway {

// One class's limit. The manager created last is its class's `instance`. Entries leave the list
// only through the limit: an object destroyed otherwise keeps its place until it reaches the
// front, and removing it then destroys nothing.
template <class Self>
class LimitManager : public Component {
 public:
  std::vector<Ref<SceneObject>> objectList;
  int maxObjects = 0;
  static inline Ref<Self> instance;

  static void describeLimit(Describer<Self>& d) {
    d.field("objectList", static_cast<std::vector<Ref<SceneObject>> Self::*>(&LimitManager::objectList))
        .doc(
            "registered objects, oldest first, dead ones kept until they reach the front; emptied when the manager is "
            "created")
        .field("maxObjects", static_cast<int Self::*>(&LimitManager::maxObjects))
        .doc(
            "the limit, a count: the registration past it destroys the oldest object; 0 destroys each object as it "
            "registers, below 0 nothing is destroyed");
  }

  // Appends `holder`; at exactly maxObjects + 1 entries the oldest is destroyed and removed.
  void AddObject(Ref<SceneObject> holder);
  // Registered entries, dead ones included.
  std::size_t count() const { return objectList.size(); }

  void onCreate() override;
};

class SpawningManager : public LimitManager<SpawningManager> {
  FERNWAY_COMPONENT(SpawningManager)

 public:
  static void describe(Describer<SpawningManager>& d);
};
class KOVA_LimitLarge : public LimitManager<KOVA_LimitLarge> {
  FERNWAY_COMPONENT(KOVA_LimitLarge)

 public:
  static void describe(Describer<KOVA_LimitLarge>& d);
};
class KOVA_LimitMedium : public LimitManager<KOVA_LimitMedium> {
  FERNWAY_COMPONENT(KOVA_LimitMedium)

 public:
  static void describe(Describer<KOVA_LimitMedium>& d);
};
class KOVA_LimitSmall : public LimitManager<KOVA_LimitSmall> {
  FERNWAY_COMPONENT(KOVA_LimitSmall)

 public:
  static void describe(Describer<KOVA_LimitSmall>& d);
};
class KOVA_LimitSpecial : public LimitManager<KOVA_LimitSpecial> {
  FERNWAY_COMPONENT(KOVA_LimitSpecial)

 public:
  static void describe(Describer<KOVA_LimitSpecial>& d);
};

// On its object's first frame: registers the object with Manager's instance, plays a growth
// sound (unless `withSound` is false), then creates GrowEffect and SpecialEffect at the object.
template <class Self, class Manager, bool withSound>
class GrowAnnouncer : public Component {
 public:
  AssetRef<Template> GrowEffect;
  AssetRef<Template> SpecialEffect;

  static void describeEffects(Describer<Self>& d) {
    d.field("GrowEffect", static_cast<AssetRef<Template> Self::*>(&GrowAnnouncer::GrowEffect))
        .doc("effect created, world-aligned, at the object on its first frame; required")
        .field("SpecialEffect", static_cast<AssetRef<Template> Self::*>(&GrowAnnouncer::SpecialEffect))
        .doc("second effect created there; required");
  }
  void onStart() override;

 protected:
  virtual void playGrowthSound() {}
};

// The announcers with a growth sound: one of `audioSources` on `randomShoot`.
template <class Self, class Manager>
class SoundingGrowAnnouncer : public GrowAnnouncer<Self, Manager, true> {
 public:
  Ref<AudioSource> randomShoot;
  std::vector<AssetRef<AudioClip>> audioSources;

  static void describeSound(Describer<Self>& d) {
    d.field("randomShoot", static_cast<Ref<AudioSource> Self::*>(&SoundingGrowAnnouncer::randomShoot))
        .doc("the audio source that plays the growth sound; required")
        .field("audioSources",
               static_cast<std::vector<AssetRef<AudioClip>> Self::*>(&SoundingGrowAnnouncer::audioSources))
        .doc("the growth sounds, one drawn uniformly; when empty nothing plays");
    SoundingGrowAnnouncer::describeEffects(d);
  }

 protected:
  void playGrowthSound() override;
};

class KOVA_GrowObject : public SoundingGrowAnnouncer<KOVA_GrowObject, SpawningManager> {
  FERNWAY_COMPONENT(KOVA_GrowObject)

 public:
  static void describe(Describer<KOVA_GrowObject>& d);
};
class KOVA_GrowObject_Large : public SoundingGrowAnnouncer<KOVA_GrowObject_Large, KOVA_LimitLarge> {
  FERNWAY_COMPONENT(KOVA_GrowObject_Large)

 public:
  static void describe(Describer<KOVA_GrowObject_Large>& d);
};
class KOVA_GrowObject_Medium : public SoundingGrowAnnouncer<KOVA_GrowObject_Medium, KOVA_LimitMedium> {
  FERNWAY_COMPONENT(KOVA_GrowObject_Medium)

 public:
  static void describe(Describer<KOVA_GrowObject_Medium>& d);
};
// Small plants are silent.
class KOVA_GrowObject_Small : public GrowAnnouncer<KOVA_GrowObject_Small, KOVA_LimitSmall, false> {
  FERNWAY_COMPONENT(KOVA_GrowObject_Small)

 public:
  static void describe(Describer<KOVA_GrowObject_Small>& d);
};

// Registers its object with Manager's instance on its first frame, and nothing else.
template <class Manager>
class ObjectCounter : public Component {
 public:
  void onStart() override { Manager::instance->AddObject(Ref<SceneObject>(object())); }
};

class KOVA_ObjectCountLarge : public ObjectCounter<KOVA_LimitLarge> {
  FERNWAY_COMPONENT(KOVA_ObjectCountLarge)

 public:
  static void describe(Describer<KOVA_ObjectCountLarge>& d);
};
class KOVA_ObjectCountMedium : public ObjectCounter<KOVA_LimitMedium> {
  FERNWAY_COMPONENT(KOVA_ObjectCountMedium)

 public:
  static void describe(Describer<KOVA_ObjectCountMedium>& d);
};
class KOVA_ObjectCountSmall : public ObjectCounter<KOVA_LimitSmall> {
  FERNWAY_COMPONENT(KOVA_ObjectCountSmall)

 public:
  static void describe(Describer<KOVA_ObjectCountSmall>& d);
};
class KOVA_ObjectCountSpecial : public ObjectCounter<KOVA_LimitSpecial> {
  FERNWAY_COMPONENT(KOVA_ObjectCountSpecial)

 public:
  static void describe(Describer<KOVA_ObjectCountSpecial>& d);
};

// Plays one of its growth clips, chosen uniformly, on the object's clip player as the object is
// created: this is how a plant grows into view.
class KOVA_SeedObjectScaleAnim : public Component {
  FERNWAY_COMPONENT(KOVA_SeedObjectScaleAnim)

 public:
  std::vector<AssetRef<AnimationClip>> animationer;

  static void describe(Describer<KOVA_SeedObjectScaleAnim>& d);
  void onCreate() override;
};

}  // namespace fernway
