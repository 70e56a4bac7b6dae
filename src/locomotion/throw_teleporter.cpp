/*
 * Teleports the player to a marker thrown by hand. The teleporter reads the buttons each frame,
 * makes a marker as a child of the hand on the first press and calls its Drop on release; the next
 * press moves the rig to it and deletes it. While held, the marker samples its position every
 * physics step, and Drop turns those samples into an impulse. On contact the marker may call back
 * into TeleportMe through myTeleporter or attach itself to what it touched. Each hand has its own
 * marker.
 */
#include "locomotion/throw_teleporter.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/tween/tweens.hpp"

namespace fernway {

// ---- The marker ----

void TeleportThrower::describe(Describer<TeleportThrower>& d) {
  d.summary("The marker a throw teleporter makes in the hand: thrown, it flies, and the player teleports to it");
  d.field("isSelected", &TeleportThrower::isSelected)
      .doc("state: the marker is held and its motion sampled for the throw; set on at creation and off when let go")
      .field("addedThrowForce", &TeleportThrower::addedThrowForce)
      .doc("throw gain, multiplying the hand's speed at release; 0 counts as 1")
      .field("stayKinematic", &TeleportThrower::stayKinematic)
      .doc("the let-go marker stays where it was let go instead of flying")
      .field("TeleportOnContact", &TeleportThrower::TeleportOnContact)
      .doc("teleport the player as soon as the thrown marker touches something, and remove it")
      .field("sticksToObjects", &TeleportThrower::sticksToObjects)
      .doc("the marker sticks to what it touches and moves with it (not together with TeleportOnContact)")
      .field("myTeleporter", &TeleportThrower::myTeleporter)
      .doc("the teleporter that made it; set by that teleporter")
      .method("PickUp", &TeleportThrower::PickUp)
      .method("Drop", &TeleportThrower::Drop)
      .method("UnlockObject", &TeleportThrower::UnlockObject)
      .method("DeleteThrower", &TeleportThrower::DeleteThrower);
}

// The body has to be fetched before PickUp, which makes it kinematic so that physics does not pull
// the marker out of the hand.
void TeleportThrower::onStart() {
  yourBody = getComponent<Rigidbody>();
  PickUp();
  if (sticksToObjects && TeleportOnContact) {
    engine().log().info("Sticky and Teleport on contact will not function correctly");
  }
}

void TeleportThrower::PickUp() {
  isSelected = true;
  if (yourBody) yourBody->isKinematic = true;
}

void TeleportThrower::onPhysicsStep() {
  if (isSelected) TrackVelocity();
}

// Keeps a sliding window of the latest positions: when the tenth arrives the oldest is dropped, so
// the throw depends on the last moments of the hand's motion and not on the whole hold.
void TeleportThrower::TrackVelocity() {
  positions.push_back(transform().position());
  if (positions.size() >= static_cast<std::size_t>(MAX_COUNT)) positions.erase(positions.begin());
}

// The steps add up to the last position minus the first. The divisor is fixed at 9 however few
// samples there are, so a very short hold gives a weaker throw: two samples 0.09 m apart yield
// 0.01. With fewer than two samples the result is zero.
Vec3 TeleportThrower::GetWorldVelocity() const {
  Vec3 sum(0.0f);
  for (std::size_t i = 1; i < positions.size(); ++i) sum += positions[i] - positions[i - 1];
  return sum / static_cast<float>(MAX_COUNT - 1);
}

void TeleportThrower::AddForce() {
  if (!yourBody) return;
  Vec3 v = GetWorldVelocity();
  if (addedThrowForce != 0.0f) v *= addedThrowForce;
  // Dividing by the step time turns metres per step into metres per second: 0.02 m per step at
  // 0.02 s is 1 m/s. As an impulse it changes the speed by that value over the body's mass.
  yourBody->addForce(v / engine().time().fixedDeltaTime, ForceMode::Impulse);
}

void TeleportThrower::Throw() { AddForce(); }

// The order matters: the marker leaves the hand first so that it no longer follows it, sampling
// stops, and the body is made non-kinematic before AddForce, because a kinematic body does not
// respond to forces.
void TeleportThrower::Drop() {
  transform().setParent(nullptr);
  isSelected = false;
  if (!yourBody) return;
  if (!stayKinematic) yourBody->isKinematic = false;
  AddForce();
  // The samples no longer change: the same impulse is given again a frame later.
  schedule("Throw", engine().time().deltaTime, [this] { Throw(); });
}

// Ends the hold without a throw: sampling stops and the body loses its linear and angular speed.
void TeleportThrower::UnlockObject() {
  isSelected = false;
  if (!yourBody) return;
  yourBody->setVelocity(Vec3(0.0f));
  yourBody->setAngularVelocity(Vec3(0.0f));
}

void TeleportThrower::DeleteThrower() {
  Transform* parent = transform().parent();
  // A stuck marker is removed together with its helper object. hasHelper is needed because the
  // parent may also be the hand, which must not be destroyed.
  engine().destroy(hasHelper && parent ? parent->object() : object());
}

void TeleportThrower::onTriggerEnter(Collider& other) { touched(other.transform()); }
void TeleportThrower::onCollisionEnter(const Collision& collision) {
  if (collision.collider) touched(collision.collider->transform());
}

void TeleportThrower::touched(Transform& other) {
  // While the marker is held its parent is the hand, so touching the hand itself triggers nothing.
  if (&other != transform().parent()) DoBehavior(other);
}

void TeleportThrower::DoBehavior(Transform& touchedTransform) {
  if (TeleportOnContact) {
    myTeleporter->TeleportMe(transform());
    engine().destroy(object());
  }
  if (sticksToObjects) {
    // Kinematic again, so that gravity and pushes do not move the marker away from the object it
    // sticks to.
    if (yourBody) yourBody->isKinematic = true;
    // The marker hangs under a new object placed at its own pose, and that object hangs under the
    // touched one, so the marker follows it. hasHelper tells DeleteThrower that the parent is now
    // this helper.
    SceneObject& helper = scene().createObject("TeleportHelper");
    helper.transform().setPositionAndRotation(transform().position(), transform().rotation());
    transform().setParent(&helper.transform());
    helper.transform().setParent(&touchedTransform);
    hasHelper = true;
  }
}

// ---- The teleporter ----

void VROculusThrowTeleporter::describe(Describer<VROculusThrowTeleporter>& d) {
  d.summary("Throw a marker from a hand, then press again to teleport to where it lies");
  d.field("TeleportButton", &VROculusThrowTeleporter::TeleportButton)
      .doc("press: a marker appears in that hand, or, if one is out, the player teleports to it; release: throws it")
      .field("CancelButton", &VROculusThrowTeleporter::CancelButton)
      .doc("removes the marker of that hand")
      .field("fadeTeleport", &VROculusThrowTeleporter::fadeTeleport)
      .doc("teleport at once behind a flash of the screen fade; teleportTime is then not used")
      .field("teleportTime", &VROculusThrowTeleporter::teleportTime)
      .doc("seconds the rig glides to the marker when not fading; 0: at once")
      .field("TeleportThrower", &VROculusThrowTeleporter::TeleportThrower)
      .doc("the marker's template, with a TeleportThrower and a Rigidbody; required")
      .method("BumpMe", &VROculusThrowTeleporter::BumpMe);
}

void VROculusThrowTeleporter::onStart() {
  refSystem = getComponent<VRMovementOculus>();
  if (!refSystem) {
    engine().log().info("VRAltMove is not on VRMove object disabling");
    setEnabled(false);
  }
}

void VROculusThrowTeleporter::onFrame() {
  // While movement is off no button is read, so a marker can be neither made, thrown nor
  // cancelled.
  if (!refSystem->canMove) return;
  switch (refSystem->ControlsOn) {
    case eControllerType::Both:
      LeftThrower();
      RightThrower();
      break;
    case eControllerType::Right: RightThrower(); break;
    case eControllerType::Left: LeftThrower(); break;
  }
}

void VROculusThrowTeleporter::LeftThrower() { thrower(true); }
void VROculusThrowTeleporter::RightThrower() { thrower(false); }

// Handles one hand for one frame, in the order press, release, cancel. The type is written
// fernway::TeleportThrower because the template field of the same name hides it inside this class.
void VROculusThrowTeleporter::thrower(bool left) {
  VRMovementOculus& core = *refSystem;
  Ref<fernway::TeleportThrower>& porter = left ? leftPorter : rightPorter;
  const InputData down = core.InputReturnDown(TeleportButton);
  const InputData up = core.InputReturnUp(TeleportButton);
  if (left ? down.isLeft : down.isRight) {
    if (porter) {
      // The teleport comes first because it reads the marker's position; only then may the marker
      // be deleted.
      TeleportMe(porter->transform());
      porter->DeleteThrower();
      porter.reset();
    } else {
      if (!TeleportThrower)
        throw std::runtime_error("VROculusThrowTeleporter: TeleportThrower (the marker template) is not set");
      Transform& hand = *(left ? core.leftController : core.rightController);
      SceneObject& copy = engine().instantiate(TeleportThrower->root(), hand.position(),
                                               TeleportThrower->root().transform().rotation());
      fernway::TeleportThrower* made = copy.getComponent<fernway::TeleportThrower>();
      // The copy already exists in the scene at this point, so it is destroyed before the error is
      // raised.
      if (!made) {
        engine().destroy(copy);
        throw std::runtime_error("VROculusThrowTeleporter: the TeleportThrower template has no TeleportThrower");
      }
      porter = made;
      // Set before any contact can happen, since DoBehavior calls TeleportMe through this
      // reference.
      made->myTeleporter = *this;
      made->isSelected = true;
      copy.transform().setParent(&hand);
      PhysicsWorld& physics = engine().system<PhysicsWorld>();
      // Without this the marker would bump into the player's own rig while held or just after the
      // throw.
      for (Collider* c : copy.getComponentsInChildren<Collider>(true)) physics.ignoreCollision(*c, *core.yourRig);
    }
  }
  // The press that teleports has emptied porter, so letting go of that press throws nothing.
  if ((left ? up.isLeft : up.isRight) && porter) porter->Drop();
  const InputData cancel = core.InputReturnDown(CancelButton);
  if ((left ? cancel.isLeft : cancel.isRight) && porter) {
    engine().destroy(porter->object());
    porter.reset();
  }
}

// The target is copied out of the marker, so a glide goes on after the caller has deleted it. It
// lies GetHeight() above the marker: a marker at height 0 and a GetHeight() of 1 put the rig's
// origin at height 1.
void VROculusThrowTeleporter::TeleportMe(Transform& point) {
  VRMovementOculus& core = *refSystem;
  const Vec3 target = point.position() + Vec3(0.0f, core.GetHeight(), 0.0f);
  Transform& rig = core.yourRig->transform();
  const float frame = engine().time().deltaTime;
  if (fadeTeleport) {
    // The fade is optional: without a fader the rig still jumps.
    if (VRFadeScript* fader = core.myFade.get()) fader->startSequence(fader->FadeIn(core.fadeTime));
    rig.setPosition(target);
    schedule("BumpMe", frame, [this] { BumpMe(); });
  } else if (teleportTime != 0.0f) {
    engine().system<Tweens>().move(rig, target, teleportTime);
    // One frame longer than the glide, so that the bump does not fall into the tween: 0.5 s at a
    // frame of 0.01 s gives 0.51 s.
    schedule("BumpMe", teleportTime + frame, [this] { BumpMe(); });
  } else {
    rig.setPosition(target);
    schedule("BumpMe", frame, [this] { BumpMe(); });
  }
}

// The teleport writes the rig's transform directly; this move of 1 cm downwards goes through the
// rig's own move, and so through its collision handling, at the new place.
void VROculusThrowTeleporter::BumpMe() { refSystem->yourRig->move(Vec3(0.0f, -0.01f, 0.0f)); }

}  // namespace fernway
