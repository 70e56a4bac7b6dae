#pragma once

#include <vector>

#include "platform/audio/sound_cue.hpp"
#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway {

class VRSimpleGrabSystem;

// Something a hand (or a pocket) can pick up: attaches to the holder, turns its body kinematic
// while held, follows rigidly, at a tool grip, or as a handle that steers `attachedTo` by
// velocity, samples its motion while held and is thrown with it on release.
class VRGrabObject : public Component {
  FERNWAY_COMPONENT(VRGrabObject)
 public:
  bool teleportToHand = false;
  bool alwaysKinematic = false;
  bool isSticky = false;
  bool isLocked = false;
  bool isTool = false;
  Vec3 rotationOverride{0.0f};
  bool flipInLeftHand = false;
  Vec3 positionOverride{0.0f};
  bool isHandle = false;
  float breakDistance = 0.5f;
  Ref<Rigidbody> attachedTo;
  bool canBeThrown = true;
  float throwForceMultiplier = 1.0f;
  Callbacks<> GrabE;  // every pick-up
  Callbacks<> DropE;  // every drop, the immediate one included
  Event<> uGrabEvent;
  Event<> uDropEvent;
  AssetRef<SoundCue> grabSound;
  AssetRef<SoundCue> dropSound;

  // State.
  bool isSelected = false;
  bool isGrabbed = false;
  Ref<VRSimpleGrabSystem> grabScript;
  Ref<Rigidbody> yourBody;
  bool noRange = false;

  static void describe(Describer<VRGrabObject>& d);

  void PickUp(Transform& chg);
  void Drop();
  void InstantDrop();
  void Throw();
  void AddForce();
  // Metres per physics step.
  Vec3 GetWorldVelocity() const;
  void TrackVelocity();
  void SoftAttachMove();
  void AdjustScale(bool restore);
  void GrabbingAltFunction();
  void DroppingAltFunction();

  const std::vector<Vec3>& samples() const { return positions; }
  Transform* holder() const { return whoHasMe.get(); }

  void onCreate() override;
  void onPhysicsStep() override;

 private:
  static constexpr int sampleCount = 8;

  Ref<Transform> yourParent;
  Ref<Transform> whoHasMe;
  std::vector<Vec3> positions;
  Vec3 yourScale{1.0f};
  Vec3 lastpos{0.0f};

  // Held things pass through the body of the player holding them (the character controller the
  // holder rides on), or the rig would stand on them; once let go they stay apart from it until
  // they have left it.
  void passThroughBodyOf(Transform& holder);
  void collideWithPlayerBody();
  bool insidePlayerBody() const;
  Ref<CharacterController> playerBody;
  std::vector<Ref<Collider>> passingThrough;  // its solid colliders that ignore playerBody
};

// Which hand pose the hand animation shows while the object it sits on is held.
enum class HandPoseId { Default = 0, Generic = 1, PingPongBall = 2, Controller = 3 };
FERNWAY_ENUM(HandPoseId, Default, Generic, PingPongBall, Controller)

class VRGrabHandPose : public Component {
  FERNWAY_COMPONENT(VRGrabHandPose)
 public:
  HandPoseId m_poseId = HandPoseId::Default;
  bool m_allowPointing = false;
  bool m_allowThumbsUp = false;

  static void describe(Describer<VRGrabHandPose>& d);

  HandPoseId PoseId() const { return m_poseId; }
  bool AllowPointing() const { return m_allowPointing; }
  bool AllowThumbsUp() const { return m_allowThumbsUp; }
};

}  // namespace fernway
