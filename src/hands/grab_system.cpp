/*
 * Runs one hand's grabbing as a small state machine around pickedObject, the candidate, and
 * grabObject, the thing held. While nothing is held, trigger contacts or a forward ray choose the
 * candidate, and contact wins because the ray is skipped while inGrabRange is set. A button press
 * makes the candidate the held object through Grab. Drop asks that object to let go but leaves
 * inGrab set until DelayNulls runs, and during that gap no new candidate or grab is accepted.
 */
#include "hands/grab_system.hpp"

#include "hands/grab_object.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void VRSimpleGrabSystem::describe(Describer<VRSimpleGrabSystem>& d) {
  d.summary("Put on a hand: picks up the grabbable it touches or points at while the grab button is held");
  d.field("hideInGrab", &VRSimpleGrabSystem::hideInGrab)
      .doc("hide the renderers in objectsToHide while holding something")
      .field("objectsToHide", &VRSimpleGrabSystem::objectsToHide)
      .doc("the hand model's renderers hidden while holding, with hideInGrab")
      .field("isLeft", &VRSimpleGrabSystem::isLeft)
      .doc("this is the left hand: the grab pulse vibrates the left controller")
      .field("useRanged", &VRSimpleGrabSystem::useRanged)
      .doc("also select and grab at a distance, with a ray along the hand")
      .field("alwaysTeleportToHand", &VRSimpleGrabSystem::alwaysTeleportToHand)
      .doc("every grabbed object but a handle is moved to the hand")
      .field("rangedOnHandles", &VRSimpleGrabSystem::rangedOnHandles)
      .doc("the ray may select handles too")
      .field("grabDistance", &VRSimpleGrabSystem::grabDistance)
      .doc("metres the selection ray reaches; 0 selects nothing")
      .field("grabTrackingVisual", &VRSimpleGrabSystem::grabTrackingVisual)
      .doc("optional guide shown while the ray has something selected")
      .field("pickVisual", &VRSimpleGrabSystem::pickVisual)
      .doc("optional marker put where the ray meets the selected object")
      .field("charController", &VRSimpleGrabSystem::charController)
      .doc("the rig's character controller: held objects take the rig's own motion out of their throw")
      .field("myController", &VRSimpleGrabSystem::myController)
      .doc("the controller whose grab button it reads")
      .field("GrabButton", &VRSimpleGrabSystem::GrabButton)
      .doc(
          "held: holds what the hand touches or the ray selects; released: lets go (a sticky object needs a second "
          "press)")
      .method("Grab", &VRSimpleGrabSystem::Grab)
      .method("Drop", &VRSimpleGrabSystem::Drop)
      .method("DropImmediate", &VRSimpleGrabSystem::DropImmediate)
      .method("ObjectIsSelected", &VRSimpleGrabSystem::ObjectIsSelected)
      .method("ToggleHideInGrab", &VRSimpleGrabSystem::ToggleHideInGrab)
      .method("RangeGrab", &VRSimpleGrabSystem::RangeGrab);
}

void VRSimpleGrabSystem::onStart() {
  grabTransform = &transform();
  PickVisualHide();
  TrackingVisualHide();
  // A child of the hand, so once RangeGrab has placed it, it keeps its offset and swings with the
  // hand.
  if (!rangedGrabPoint) {
    rangedGrabPoint = scene().createObject(object().name() + " ranged grab point", &transform());
  }
}

void VRSimpleGrabSystem::onFrame() {
  const Headset& headset = engine().system<Headset>();
  if (headset.getDown(GrabButton, myController)) {
    // On a sticky object's second press, Drop leaves inGrab set, so the Grab that follows returns
    // at once and the press only releases.
    if (isStuck) Drop();
    Grab();
  } else if (headset.getUp(GrabButton, myController) && !isStuck) {
    Drop();
  }
  if (useRanged && !inGrab && !inGrabRange) RangeGrab();
  if (pickedObject && !pickedObject->object().activeInHierarchy()) {
    pickedObject.reset();
    inGrabRange = false;
  }
  // inGrab with an empty grabObject means the held object was destroyed, so the hand's state is
  // cleared without calling it.
  if (inGrab && !grabObject) DropImmediate();
}

void VRSimpleGrabSystem::onTriggerStay(Collider& other) {
  if (inGrab) return;
  auto* grabbable = other.object().getComponent<VRGrabObject>();
  if (!grabbable) return;
  // Only one object may stay marked as selected by this hand, so the old candidate is unmarked
  // before it is replaced.
  if (pickedObject && &pickedObject->object() != &other.object()) pickedObject->isSelected = false;
  pickedObject = grabbable;
  grabbable->isSelected = true;
  inGrabRange = true;
  PickVisualHide();
  TrackingVisualHide();
}

void VRSimpleGrabSystem::onTriggerExit(Collider& other) {
  inGrabRange = false;
  // While holding, the candidate is kept even if its collider leaves the hand, because Drop does
  // nothing without pickedObject.
  if (inGrab || !pickedObject || &pickedObject->object() != &other.object()) return;
  pickedObject->isSelected = false;
  pickedObject.reset();
}

void VRSimpleGrabSystem::RangeGrab() {
  if (inGrab) return;
  const Transform& from = grabPoint();
  const auto hit = engine().system<PhysicsWorld>().raycast(from.position(), from.forward(), grabDistance);
  // The flag must be cleared first: ObjectIsSelected reaches the object through pickedObject.
  auto forget = [this] {
    ObjectIsSelected(false);
    pickedObject.reset();
  };
  if (!hit) {
    forget();
    PickVisualHide();
    return;
  }
  if (auto* grabbable = hit->collider->object().getComponent<VRGrabObject>()) {
    if (grabbable->noRange) return;
    if (!grabbable->isHandle || rangedOnHandles) {
      if (pickedObject && &pickedObject->object() != &grabbable->object()) pickedObject->isSelected = false;
      pickedObject = grabbable;
      grabbable->isSelected = true;
      // Grab hands this point to PickUp for a ranged grab, so the holder starts at the object's
      // position instead of at the hand.
      rangedGrabPoint->transform().setPosition(grabbable->transform().position());
      PickVisualShow(hit->point);
      return;
    }
  }
  // Reached when the ray meets something that isn't grabbable, or a handle while rangedOnHandles
  // is off; both count as a miss.
  PickVisualHide();
  forget();
}

void VRSimpleGrabSystem::Grab() {
  if (inGrab || !pickedObject) return;
  VRGrabObject& target = *pickedObject;
  if (target.isLocked) return;
  grabObject = target;
  // Takes the object from whoever holds it now; this comes before grabScript is overwritten, so
  // InstantDrop still sees the previous value.
  if (target.isGrabbed) target.InstantDrop();
  target.grabScript = *this;
  inGrab = true;
  isStuck = target.isSticky;
  TrackingVisualHide();
  // With useRanged on and inGrabRange false, the candidate came from the ray and the holder is
  // rangedGrabPoint; in the other cases it is the hand itself.
  const bool inHand = !useRanged || inGrabRange;
  target.PickUp(inHand ? grabPoint() : rangedGrabPoint->transform());
  if (alwaysTeleportToHand) {
    if (!target.isHandle) {
      target.transform().setPosition(grabPoint().position());
      PickVisualHide();
      ObjectIsSelected(false);
      // Counts the object as in the hand from here on, so a tool fetched by the ray also gets its
      // grip placement below.
      inGrabRange = true;
    }
  } else if (target.teleportToHand && !target.isHandle) {
    PickVisualHide();
    ObjectIsSelected(false);
    TrackingVisualHide();
    inGrabRange = true;
  }
  // Runs after PickUp so that the grip has the last word on parent and pose. The parent is set
  // first because both overrides are relative to the hand.
  if (!target.isHandle && target.isTool && inGrabRange) {
    Transform& t = target.transform();
    t.setParent(&grabPoint());
    t.setLocalPosition(target.positionOverride);
    Vec3 euler = target.rotationOverride;
    // Half a turn about y for the left controller: a rotationOverride of (0, 90, 0) becomes (0,
    // 270, 0). The test reads myController, not isLeft.
    if (target.flipInLeftHand && myController == Controller::LeftTouch) euler.y += 180.0f;
    t.setLocalEulerAngles(euler);
  }
  ToggleHideInGrab(false);
}

void VRSimpleGrabSystem::Drop() {
  if (!pickedObject || !inGrab) return;
  if (!grabObject) {  // destroyed in this frame: nothing to throw
    DropImmediate();
    return;
  }
  grabObject->Drop();
  isStuck = false;
  // Waits about one frame, roughly 0.011 s at 90 Hz, before forgetting the object; grabObject and
  // inGrab stay set until then.
  schedule("DelayNulls", engine().time().deltaTime, [this] { DelayNulls(); });
  ToggleHideInGrab(true);
}

void VRSimpleGrabSystem::DelayNulls() {
  grabObject.reset();
  ObjectIsSelected(false);
  pickedObject.reset();
  inGrab = false;
}

// Clears the hand's side at once, with no delay and no call to the object's Drop, so it also works
// when that object is gone.
void VRSimpleGrabSystem::DropImmediate() {
  grabObject.reset();
  ObjectIsSelected(false);
  pickedObject.reset();
  inGrab = false;
  ToggleHideInGrab(true);
  isStuck = false;
}

void VRSimpleGrabSystem::ObjectIsSelected(bool toOn) {
  if (pickedObject) pickedObject->isSelected = toOn;
}

void VRSimpleGrabSystem::ToggleHideInGrab(bool visual) {
  if (!hideInGrab) return;
  for (const Ref<Renderer>& r : objectsToHide) {
    if (r) r->setEnabled(visual);
  }
}

void VRSimpleGrabSystem::PickVisualShow(const Vec3& point) {
  if (!pickVisual) return;
  pickVisual->setActive(true);
  pickVisual->transform().setPosition(point);
  TrackingVisualShow();
}

// Returns early when there is no pickVisual, which is why callers that need the guide off also
// call TrackingVisualHide themselves.
void VRSimpleGrabSystem::PickVisualHide() {
  if (!pickVisual) return;
  pickVisual->setActive(false);
  TrackingVisualHide();
}

void VRSimpleGrabSystem::TrackingVisualShow() {
  if (grabTrackingVisual) grabTrackingVisual->setActive(true);
}

void VRSimpleGrabSystem::TrackingVisualHide() {
  if (grabTrackingVisual) grabTrackingVisual->setActive(false);
}

void VRSimpleGrabSystem::onDisable() {
  PickVisualHide();
  ObjectIsSelected(false);
  TrackingVisualHide();
}

}  // namespace fernway
