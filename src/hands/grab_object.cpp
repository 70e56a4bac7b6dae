/*
 * Carries an object from pick-up to release. PickUp() ties it to a holder, and Drop() or
 * InstantDrop() undoes that; isGrabbed, which they set and clear, decides what onPhysicsStep()
 * does. A plain object is parented to the holder and its positions are sampled for the throw,
 * while a handle stays where it is and drives the velocity of attachedTo. Collisions with the
 * holder's body are off from pick-up until, after the release, the two no longer overlap.
 */
#include "hands/grab_object.hpp"

#include <algorithm>

#include "hands/grab_system.hpp"
#include "hands/haptic_helper.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {

namespace {

// Moves `from` towards `to` by at most `maxDelta`.
Vec3 moveTowards(const Vec3& from, const Vec3& to, float maxDelta) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  // Lands exactly on the target instead of overshooting, and keeps a zero length out of the
  // division. With maxDelta 10, a gap of 4 is closed at once and a gap of 40 shrinks to 30.
  if (length <= maxDelta || length == 0.0f) return to;
  return from + d / length * maxDelta;
}

}  // namespace

void VRGrabObject::describe(Describer<VRGrabObject>& d) {
  d.summary("An object the hands can pick up, hold, throw, or pull as a handle");
  d.field("teleportToHand", &VRGrabObject::teleportToHand)
      .doc("on pick-up it jumps to the hand (or the ray's grab point) instead of keeping its offset")
      .field("alwaysKinematic", &VRGrabObject::alwaysKinematic)
      .doc("its body stays kinematic after a drop: it hangs where it was let go and is not thrown")
      .field("isSticky", &VRGrabObject::isSticky)
      .doc("stays held when the grab button is released; the next press lets it go")
      .field("isLocked", &VRGrabObject::isLocked)
      .doc("cannot be picked up")
      .field("isTool", &VRGrabObject::isTool)
      .doc("grabbed in the hand (not at range, not a handle), it is held at positionOverride and rotationOverride")
      .field("rotationOverride", &VRGrabObject::rotationOverride)
      .doc("a tool's grip rotation in the hand, degrees about x, y and z")
      .field("flipInLeftHand", &VRGrabObject::flipInLeftHand)
      .doc("a tool turns 180 degrees about its y axis in the left Touch controller")
      .field("positionOverride", &VRGrabObject::positionOverride)
      .doc("a tool's grip position, metres from the hand in its own axes")
      .field("isHandle", &VRGrabObject::isHandle)
      .doc("a handle stays where it is and pulls the attachedTo body towards the hand")
      .field("breakDistance", &VRGrabObject::breakDistance)
      .doc("metres: a held handle is let go when the hand gets this far from it")
      .field("attachedTo", &VRGrabObject::attachedTo)
      .doc("the body a handle moves (a door, a lid); required for a handle")
      .field("canBeThrown", &VRGrabObject::canBeThrown)
      .doc("a drop throws it with the hand's motion of the last physics steps")
      .field("throwForceMultiplier", &VRGrabObject::throwForceMultiplier)
      .doc("throw gain on the hand's speed; 0 counts as 1")
      .field("uGrabEvent", &VRGrabObject::uGrabEvent)
      .doc("called on every pick-up")
      .field("uDropEvent", &VRGrabObject::uDropEvent)
      .doc("called on a normal drop (not when let go at once: taken by another hand, or a handle pulled too far)")
      .field("grabSound", &VRGrabObject::grabSound)
      .doc("played at the object on pick-up")
      .field("dropSound", &VRGrabObject::dropSound)
      .doc("played at the object when dropped")
      .field("noRange", &VRGrabObject::noRange)
      .doc("a hand's selection ray passes it by: it is grabbed by touch only")
      .method("Drop", &VRGrabObject::Drop)
      .method("InstantDrop", &VRGrabObject::InstantDrop)
      .method("AdjustScale", &VRGrabObject::AdjustScale);
}

void VRGrabObject::onCreate() {
  yourBody = getComponent<Rigidbody>();
  // Taken once, at creation: a drop returns the object to this parent, not to the one it had just
  // before the pick-up.
  yourParent = transform().parent();
  yourScale = transform().localScale();
  positions.reserve(sampleCount);  // the window never grows past this
}

// Does not set grabScript, yet the collision and haptic steps below read it, so a hand has to set
// it before calling. A pocket leaves it empty. A locked object returns at once, with no event
// raised.
void VRGrabObject::PickUp(Transform& chg) {
  if (isLocked) return;
  if (!isHandle) {
    transform().setParent(&chg);
    if (teleportToHand) transform().setLocalPosition(Vec3(0.0f));
  }
  whoHasMe = chg;
  isGrabbed = true;
  passThroughBodyOf(chg);
  // The holder moves the object through its parent, so physics must not move it too. A handle's
  // body is left alone.
  if (yourBody && !isHandle) yourBody->isKinematic = true;
  GrabE.raise();
  GrabbingAltFunction();
}

void VRGrabObject::Drop() {
  // Sound and uDropEvent come first, while the object is still grabbed and attached to its holder;
  // DropE follows after the release.
  DroppingAltFunction();
  isGrabbed = false;
  if (isHandle) {
    // Stops the door or lid, which would otherwise keep the speed of the last pull.
    attachedTo->setVelocity(Vec3(0.0f));
  } else {
    transform().setParent(yourParent.get());
  }
  if (yourBody) {
    if (!alwaysKinematic) yourBody->isKinematic = false;
    if (canBeThrown) AddForce();
    // A second push, one frame's time after the first. With canBeThrown off no positions are
    // sampled, so it adds nothing.
    schedule("Throw", engine().time().deltaTime, [this] { Throw(); });
  }
  DropE.raise();
  // Cleared after DropE, so that its subscribers can still see which hand let go.
  grabScript.reset();
}

// Lets go without sound, uDropEvent or throw, and tells the hand through DropImmediate().
// isKinematic stays as it is: PickUp() did not change a handle's, and a hand taking the object
// over sets it again.
void VRGrabObject::InstantDrop() {
  isGrabbed = false;
  if (isHandle) {
    attachedTo->setVelocity(Vec3(0.0f));
  } else {
    transform().setParent(yourParent.get());
  }
  if (grabScript) {
    grabScript->DropImmediate();
    grabScript.reset();
  }
  DropE.raise();
}

void VRGrabObject::Throw() { AddForce(); }

void VRGrabObject::AddForce() {
  if (!yourBody) return;
  Vec3 v = GetWorldVelocity();
  if (throwForceMultiplier != 0.0f) v *= throwForceMultiplier;
  // Turns metres per step into metres per second: 0.05 m a step at 0.02 s is 2.5 m/s. As an
  // impulse it gives a heavier body less speed.
  yourBody->addForce(v / engine().time().fixedDeltaTime, ForceMode::Impulse);
}

Vec3 VRGrabObject::GetWorldVelocity() const {
  Vec3 sum(0.0f);
  // Starts at the second sample, so one or none gives zero. The divisor below is fixed, so a hold
  // too short to fill the window throws more weakly.
  for (std::size_t i = 1; i < positions.size(); ++i) sum += positions[i] - positions[i - 1];
  return sum / static_cast<float>(sampleCount - 1);
}

void VRGrabObject::TrackVelocity() {
  // In a pocket there is no hand, so nothing is sampled.
  if (!grabScript) return;
  // A hand without a rig stands still: no displacement to add.
  const CharacterController* rig = grabScript->charController.get();
  const Vec3 r = rig ? rig->transform().position() : lastpos;
  // Adds the rig's movement since the last step: if the rig went from x = 1.0 to 1.1 and the
  // object is at 1.5, 1.6 is stored.
  positions.push_back(transform().position() - (lastpos - r));
  // The oldest sample goes as soon as the window reaches sampleCount, which keeps them in time
  // order.
  if (positions.size() >= static_cast<std::size_t>(sampleCount)) positions.erase(positions.begin());
  lastpos = r;
}

void VRGrabObject::SoftAttachMove() {
  const Vec3 handle = transform().position();
  const Vec3 hand = whoHasMe->position();
  // The test includes equality, so a breakDistance of 0 lets go on the first step.
  if (glm::distance(handle, hand) >= breakDistance) {
    InstantDrop();
    return;
  }
  Rigidbody& body = *attachedTo;
  body.maxAngularVelocity = 100.0f;
  // Aims at ten times the gap per second, changing by at most 10 m/s a step: a hand 0.3 m away
  // asks for 3 m/s, which a resting body gets in one step.
  body.setVelocity(moveTowards(body.velocity(), (hand - handle) * 10.0f, 10.0f));
}

void VRGrabObject::onPhysicsStep() {
  if (isGrabbed && canBeThrown) TrackVelocity();
  if (isHandle && isGrabbed) SoftAttachMove();
  // Colliding again while still overlapping would make physics push the two apart.
  // SoftAttachMove() may just have let go, in which case this runs in the same step.
  if (!isGrabbed && playerBody && !insidePlayerBody()) collideWithPlayerBody();
}

void VRGrabObject::passThroughBodyOf(Transform& holder) {
  // A hand names its rig; a pocket rides on it.
  CharacterController* body = grabScript && grabScript->charController
                                  ? grabScript->charController.get()
                                  : holder.object().getComponentInParent<CharacterController>();
  // Picked up again by the same rig, the pairs are already ignored. For another rig, the old pairs
  // are restored first.
  if (body == playerBody.get()) return;
  collideWithPlayerBody();
  if (!body || !body->isActiveAndEnabled()) return;
  playerBody = body;
  PhysicsWorld& physics = engine().system<PhysicsWorld>();
  for (Collider* c : object().getComponentsInChildren<Collider>()) {
    // Triggers and disabled colliders do not push the body, so they need no pair.
    if (c->isTrigger || !c->enabled()) continue;
    physics.ignoreCollision(*c, *body);
    passingThrough.emplace_back(c);
  }
}

void VRGrabObject::collideWithPlayerBody() {
  PhysicsWorld& physics = engine().system<PhysicsWorld>();
  // A pair with a collider that left the world is forgotten there already.
  if (playerBody && playerBody->isActiveAndEnabled()) {
    for (const Ref<Collider>& c : passingThrough) {
      if (c && c->isActiveAndEnabled()) physics.ignoreCollision(*c, *playerBody, false);
    }
  }
  passingThrough.clear();
  // An empty playerBody is what ends the test in onPhysicsStep().
  playerBody.reset();
}

bool VRGrabObject::insidePlayerBody() const {
  const PhysicsWorld& physics = engine().system<PhysicsWorld>();
  // Needs playerBody set, which onPhysicsStep() checks first. An object with no listed colliders
  // counts as outside at once.
  return std::any_of(passingThrough.begin(), passingThrough.end(),
                     [&](const Ref<Collider>& c) { return c && physics.overlapping(*c, *playerBody); });
}

// Ignores its argument: both values restore the local scale saved in onCreate().
void VRGrabObject::AdjustScale(bool) { transform().setLocalScale(yourScale); }

void VRGrabObject::GrabbingAltFunction() {
  // Only a hand gets the haptic tone; the sound and uGrabEvent also come when a pocket takes the
  // object.
  if (grabScript) {
    if (HapticHelper* haptics = HapticHelper::instance.get()) haptics->ProceduralTone(grabScript->isLeft, 150, 50);
  }
  if (grabSound) playCue(engine(), grabSound, transform().position());
  uGrabEvent.invoke();
}

void VRGrabObject::DroppingAltFunction() {
  if (dropSound) playCue(engine(), dropSound, transform().position());
  uDropEvent.invoke();
}

void VRGrabHandPose::describe(Describer<VRGrabHandPose>& d) {
  d.summary("The pose a hand takes while it holds this object");
  d.field("m_poseId", &VRGrabHandPose::m_poseId)
      .doc("the hand's pose while it holds the object: Default, Generic, PingPongBall or Controller")
      .field("m_allowPointing", &VRGrabHandPose::m_allowPointing)
      .doc("the index finger may still point while it is held")
      .field("m_allowThumbsUp", &VRGrabHandPose::m_allowThumbsUp)
      .doc("the thumb may still lift while it is held");
}

}  // namespace fernway
