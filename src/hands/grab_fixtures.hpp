#pragma once

#include <vector>

#include "platform/audio/sound_cue.hpp"
#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/template.hpp"

namespace fernway {

class VRGrabObject;

// Keeps one copy of a grabbable template waiting at its position and makes the next one after
// the waiting copy is grabbed (or, with `respawnOnDeath`, once the copy is gone).
class VRGrabThrowDispenser : public Component {
  FERNWAY_COMPONENT(VRGrabThrowDispenser)

 public:
  AssetRef<Template> dispensingObject;
  bool respawnOnDeath = false;
  float particleDelay = 0.0f;
  float respawnDelay = 0.0f;
  AssetRef<Template> respawnEffect;
  AssetRef<SoundCue> respawnSound;

  static void describe(Describer<VRGrabThrowDispenser>& d);

  void JustSpawn();
  void CreateAndParentObject();
  void ObjectGrabed();
  void ParticleEffectDelayed();

  VRGrabObject* current() const { return currentObject.get(); }
  SceneObject* effect() const { return myRespawnEffect.get(); }

  void onStart() override;
  void onPhysicsStep() override;
  void onDisable() override;

 private:
  void spawn(bool withSound);

  Ref<VRGrabObject> currentObject;
  Ref<SceneObject> myRespawnEffect;
};

// Holds a tagged grabbable let go inside its trigger volume; the one `correctObject` (a key in a
// lock) raises `myEvent` and, with `lockObject`, stays for good.
class VRGrabThrowPocket : public Component {
  FERNWAY_COMPONENT(VRGrabThrowPocket)

 public:
  std::string searchTag;
  Ref<VRGrabObject> correctObject;
  Event<> myEvent;
  bool lockObject = false;
  bool centerObject = false;
  bool scaleObject = false;
  Ref<VRGrabObject> slottedObject;
  bool hasObject = false;

  static void describe(Describer<VRGrabThrowPocket>& d);

  void GainObject();
  void LoseObject();

  void onFrame() override;
  void onPhysicsStep() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// Locks the grabbables lying in its trigger volume while the lid's handle is in it (closed), and
// frees them when the handle leaves (open).
class VRGrabChestScript : public Component {
  FERNWAY_COMPONENT(VRGrabChestScript)

 public:
  Ref<VRGrabObject> handle;
  std::vector<Ref<VRGrabObject>> objectsInChest;

  static void describe(Describer<VRGrabChestScript>& d);

  void Shut();
  void Open();

  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace fernway
