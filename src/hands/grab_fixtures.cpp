/*
 * Three fixtures that steer grabbables from outside, through their events, PickUp() and isLocked.
 * The dispenser runs in a loop: spawn() subscribes to the new copy's GrabE, and the grab schedules
 * the next spawn(). The pocket splits its work, with trigger callbacks noting a candidate in
 * slottedObject and onFrame() acting on it once it is let go. The chest gathers a list from its
 * trigger callbacks and sets isLocked across it when the handle enters or leaves.
 */
#include "hands/grab_fixtures.hpp"

#include <algorithm>

#include "hands/grab_object.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway {

namespace {

constexpr float kEffectLifetime = 2.0f;

// Looks on the collider's own object only, so a collider on a child of the grabbable does not
// count.
VRGrabObject* grabbableOf(const Collider& collider) { return collider.object().getComponent<VRGrabObject>(); }

}  // namespace

// ---- Dispenser ----

void VRGrabThrowDispenser::describe(Describer<VRGrabThrowDispenser>& d) {
  d.summary("Keeps a copy of a grabbable waiting and makes the next after it is taken");
  d.field("dispensingObject", &VRGrabThrowDispenser::dispensingObject)
      .doc("the template of the grabbable it dispenses; required")
      .field("respawnOnDeath", &VRGrabThrowDispenser::respawnOnDeath)
      .doc("make the next copy only once the current one is gone, not after it is grabbed")
      .field("particleDelay", &VRGrabThrowDispenser::particleDelay)
      .range(0, 600)
      .doc("seconds from a grab to the respawn effect")
      .field("respawnDelay", &VRGrabThrowDispenser::respawnDelay)
      .range(0, 600)
      .doc("seconds from a grab to the next copy")
      .field("respawnEffect", &VRGrabThrowDispenser::respawnEffect)
      .doc("optional effect template shown at the dispenser after a grab, for 2 s")
      .field("respawnSound", &VRGrabThrowDispenser::respawnSound)
      .doc("played when a new copy is made (not for the first)")
      .method("JustSpawn", &VRGrabThrowDispenser::JustSpawn)
      .method("CreateAndParentObject", &VRGrabThrowDispenser::CreateAndParentObject)
      .method("ParticleEffectDelayed", &VRGrabThrowDispenser::ParticleEffectDelayed);
}

void VRGrabThrowDispenser::onStart() { JustSpawn(); }

void VRGrabThrowDispenser::JustSpawn() { spawn(false); }

void VRGrabThrowDispenser::CreateAndParentObject() { spawn(true); }

// Makes one copy and listens for its grab. The order matters: the copy is created outside the
// dispenser and parented afterwards, so a later drop does not bring it back under the dispenser.
void VRGrabThrowDispenser::spawn(bool withSound) {
  if (!dispensingObject) throw MissingReference("Template");
  SceneObject& copy = engine().instantiate(dispensingObject->root(), transform().position(), transform().rotation());
  // Keeps the waiting copy from falling; the grabbable's Drop() turns this off again unless it is
  // alwaysKinematic.
  if (auto* body = copy.getComponent<Rigidbody>()) body->isKinematic = true;
  if (withSound && respawnSound) playCue(engine(), respawnSound, transform().position());
  // The grabbable remembered the scene root as its drop parent when it was created.
  copy.transform().setParent(&transform());
  copy.transform().setLocalPosition(Vec3(0.0f));
  copy.transform().setRotation(transform().rotation());
  VRGrabObject* grab = copy.getComponent<VRGrabObject>();
  currentObject = grab;
  if (grab) grab->GrabE.subscribe(this, &VRGrabThrowDispenser::ObjectGrabed);
}

void VRGrabThrowDispenser::ObjectGrabed() {
  // Without this, picking the same copy up again after a drop would dispense another one.
  if (VRGrabObject* taken = currentObject.get()) taken->GrabE.unsubscribe(this, &VRGrabThrowDispenser::ObjectGrabed);
  // currentObject is kept, since onPhysicsStep() watches it for the copy's end. No effect is
  // scheduled in this mode.
  if (respawnOnDeath) return;
  // Both delays count from the grab, not from each other: with particleDelay 1 and respawnDelay 3
  // the effect shows after 1 s and the copy comes after 3 s.
  schedule("CreateAndParentObject", respawnDelay, [this] { CreateAndParentObject(); });
  schedule("ParticleEffectDelayed", particleDelay, [this] { ParticleEffectDelayed(); });
}

void VRGrabThrowDispenser::onPhysicsStep() {
  // A copy that was grabbed but still exists holds back the next one, however far it was carried.
  if (respawnOnDeath && !currentObject) CreateAndParentObject();
}

void VRGrabThrowDispenser::ParticleEffectDelayed() {
  if (!object().activeInHierarchy() || !respawnEffect) return;
  SceneObject& effect = engine().instantiate(respawnEffect->root(), transform().position(), transform().rotation());
  myRespawnEffect = effect;
  engine().destroy(effect, kEffectLifetime);
}

void VRGrabThrowDispenser::onDisable() {
  // Only the effect is cancelled here, not the scheduled copy. An effect that has already run out
  // leaves the reference empty.
  cancelScheduled("ParticleEffectDelayed");
  if (SceneObject* effect = myRespawnEffect.get()) engine().destroy(*effect);
}

// ---- Pocket ----

void VRGrabThrowPocket::describe(Describer<VRGrabThrowPocket>& d) {
  d.summary("Holds a tagged grabbable let go inside it; the correct one raises myEvent");
  d.field("searchTag", &VRGrabThrowPocket::searchTag)
      .doc("the tag of the grabbables it takes")
      .field("correctObject", &VRGrabThrowPocket::correctObject)
      .doc("the one grabbable (a key, say) whose placing calls myEvent")
      .field("myEvent", &VRGrabThrowPocket::myEvent)
      .doc("called when the correct object is placed")
      .field("lockObject", &VRGrabThrowPocket::lockObject)
      .doc("once placed, the correct object cannot be taken out again")
      .field("centerObject", &VRGrabThrowPocket::centerObject)
      .doc("a placed object is moved to the pocket's middle")
      .field("scaleObject", &VRGrabThrowPocket::scaleObject)
      .doc("a placed or removed object gets back the scale it was made with; the pocket's own scale must be 1")
      .method("GainObject", &VRGrabThrowPocket::GainObject)
      .method("LoseObject", &VRGrabThrowPocket::LoseObject);
}

void VRGrabThrowPocket::onTriggerEnter(Collider& other) {
  // The first matching item keeps the slot. Another that enters meanwhile is not remembered, and
  // has to leave and come in again once the slot is free.
  if (slottedObject || !other.object().compareTag(searchTag)) return;
  if (VRGrabObject* item = grabbableOf(other)) slottedObject = item;
}

void VRGrabThrowPocket::onTriggerExit(Collider& other) {
  if (!other.object().compareTag(searchTag)) return;
  // Another tagged item leaving does not empty the slot.
  if (VRGrabObject* item = grabbableOf(other); item && slottedObject == item) slottedObject.reset();
}

void VRGrabThrowPocket::onFrame() {
  if (hasObject) {
    LoseObject();
  } else if (VRGrabObject* item = slottedObject.get(); item && !item->isGrabbed) {
    GainObject();
  }
}

// The pocket acts as a holder, just like a hand: PickUp() parents the item to it and marks it
// grabbed, which also keeps this from running again for the same item. myEvent is called before
// that, while the item is still loose.
void VRGrabThrowPocket::GainObject() {
  VRGrabObject& item = slottedObject.checked();
  if (item.isGrabbed) return;
  const bool correct = correctObject == &item;
  if (correct) myEvent.invoke();
  hasObject = true;
  if (scaleObject) item.AdjustScale(true);
  item.PickUp(transform());
  if (correct && lockObject) {
    // Has to follow PickUp(), which refuses a locked object.
    item.isLocked = true;
    setEnabled(false);
  }
  if (centerObject) item.transform().setPosition(transform().position());
}

void VRGrabThrowPocket::LoseObject() {
  VRGrabObject* item = slottedObject.get();
  if (!item || !item->isGrabbed) return;
  hasObject = false;
  if (scaleObject) item->AdjustScale(true);
}

void VRGrabThrowPocket::onPhysicsStep() {
  // An item gets its own local scale back beneath the pocket, so a pocket scaled to 2 would show
  // it at twice its size. The message repeats on each physics step while the mismatch lasts.
  if (scaleObject && transform().localScale() != Vec3(1.0f)) {
    engine().log().error("VR Pocket not set to 1,1,1 Scale scaling issues may occour");
  }
}

// ---- Chest ----

void VRGrabChestScript::describe(Describer<VRGrabChestScript>& d) {
  d.summary("Locks the grabbables inside it while its lid's handle is closed");
  d.field("handle", &VRGrabChestScript::handle)
      .doc("the grabbable handle of the lid; its collider reaches into the chest's volume when the lid is shut")
      .method("Shut", &VRGrabChestScript::Shut)
      .method("Open", &VRGrabChestScript::Open);
}

void VRGrabChestScript::onStart() {
  if (auto* volume = object().getComponent<Collider>()) {
    // Set here whatever the scene says, since the list and the lid both depend on trigger
    // callbacks.
    volume->isTrigger = true;
    volume->refresh();
  }
  objectsInChest.clear();
}

void VRGrabChestScript::onTriggerEnter(Collider& other) {
  VRGrabObject* item = grabbableOf(other);
  if (!item) return;
  if (handle == item) {
    Shut();
  } else {
    // Joins the list without being locked; Shut() locks what is listed at the moment the handle
    // comes in.
    objectsInChest.emplace_back(item);
  }
}

void VRGrabChestScript::onTriggerExit(Collider& other) {
  VRGrabObject* item = grabbableOf(other);
  if (!item) return;
  if (handle == item) {
    Open();
    return;
  }
  // Removes one entry for each exit, the counterpart of the one added on entering.
  const auto it = std::find(objectsInChest.begin(), objectsInChest.end(), Ref<VRGrabObject>(item));
  if (it != objectsInChest.end()) objectsInChest.erase(it);
}

void VRGrabChestScript::Shut() {
  for (const Ref<VRGrabObject>& o : objectsInChest) {
    // A grabbable destroyed inside the chest leaves an empty reference in the list, which is
    // passed over.
    if (VRGrabObject* live = o.get()) live->isLocked = true;
  }
}

void VRGrabChestScript::Open() {
  for (const Ref<VRGrabObject>& o : objectsInChest) {
    // Clears the lock whoever set it, so an item that was locked before it went in comes out
    // unlocked.
    if (VRGrabObject* live = o.get()) live->isLocked = false;
  }
}

}  // namespace fernway
