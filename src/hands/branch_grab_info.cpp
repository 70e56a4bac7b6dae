/*
 * Ties a branch's grab and drop events to its birds, sound and hint objects. onStart() subscribes
 * three handlers to the VRGrabObject on the same object, and the events drive the rest:
 * GrabOneShot() removes itself after the first pick-up, while BranchGrab() and BranchDrop() stay
 * until onDestroy().
 */
#include "hands/branch_grab_info.hpp"

#include <string>

#include "hands/grab_object.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/analytics.hpp"

namespace fernway {

void BranchGrabInfo::describe(Describer<BranchGrabInfo>& d) {
  d.summary("Calls birds to a grabbable branch's landing spots while it is held");
  d.field("myCue", &BranchGrabInfo::myCue)
      .doc("played at the branch on its first pick-up")
      .field("turnOff", &BranchGrabInfo::turnOff)
      .doc("objects switched off on its first pick-up (a hint, say)")
      .field("myLandingSpots", &BranchGrabInfo::myLandingSpots)
      .doc("the perches on the branch: each calls a bird while the branch is held and lets it go on the drop")
      .method("TurnOff", &BranchGrabInfo::TurnOff);
}

void BranchGrabInfo::onStart() {
  grabObject = getComponent<VRGrabObject>();
  VRGrabObject& grab = grabObject.checked();
  grab.GrabE.subscribe(this, &BranchGrabInfo::GrabOneShot);
  grab.GrabE.subscribe(this, &BranchGrabInfo::BranchGrab);
  grab.DropE.subscribe(this, &BranchGrabInfo::BranchDrop);
}

void BranchGrabInfo::onDestroy() {
  // The grabbable may be gone before this component. After a first pick-up GrabOneShot is no
  // longer subscribed, so its removal finds nothing.
  if (VRGrabObject* grab = grabObject.get()) {
    grab->GrabE.unsubscribe(this, &BranchGrabInfo::GrabOneShot);
    grab->GrabE.unsubscribe(this, &BranchGrabInfo::BranchGrab);
    grab->DropE.unsubscribe(this, &BranchGrabInfo::BranchDrop);
  }
}

void BranchGrabInfo::GrabOneShot() {
  if (myCue) playCue(engine(), myCue, transform().position());
  TurnOff();
  // Runs from inside GrabE's own raise, so the event has to bear losing a subscriber while it
  // calls them.
  grabObject.checked().GrabE.unsubscribe(this, &BranchGrabInfo::GrabOneShot);
}

void BranchGrabInfo::BranchGrab() {
  engine().system<Analytics>().sendEvent("BranchGrabbedLevel" + std::to_string(scene().buildIndex()));
  for (const Ref<LandingSpot>& spot : myLandingSpots) spot.checked().CallBird();
}

void BranchGrabInfo::BranchDrop() {
  for (const Ref<LandingSpot>& spot : myLandingSpots) spot.checked().ReleaseBird();
}

// Also callable by name through describe(). It only switches off, so a repeat changes nothing
// more.
void BranchGrabInfo::TurnOff() {
  for (const Ref<SceneObject>& o : turnOff) o.checked().setActive(false);
}

}  // namespace fernway
