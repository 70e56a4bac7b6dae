#pragma once

#include <memory>
#include <vector>

#include "locomotion/movement_core.hpp"
#include "platform/core/template.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway {

class VROculusThrowTeleporter;

// The thrown teleport marker: it follows the hand while held, samples its own motion, is thrown
// with it, and may teleport the user on its first contact or stick to what it hits.
class TeleportThrower : public Component {
  FERNWAY_COMPONENT(TeleportThrower)

 public:
  bool isSelected = false;
  float addedThrowForce = 1.0f;
  bool stayKinematic = false;
  bool TeleportOnContact = false;
  bool sticksToObjects = false;
  Ref<VROculusThrowTeleporter> myTeleporter;

  static constexpr int MAX_COUNT = 10;

  static void describe(Describer<TeleportThrower>& d);

  void PickUp();
  void TrackVelocity();
  // Metres per physics step.
  Vec3 GetWorldVelocity() const;
  void AddForce();
  void Throw();
  void Drop();
  void UnlockObject();
  void DeleteThrower();
  void DoBehavior(Transform& touched);

  std::size_t sampleCount() const { return positions.size(); }

  void onStart() override;
  void onPhysicsStep() override;
  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  void touched(Transform& other);

  Ref<Rigidbody> yourBody;
  std::vector<Vec3> positions;
  bool hasHelper = false;
};

// Teleporting by throwing a marker: the first press makes one in that hand, releasing throws it,
// the next press jumps to it and removes it, and the cancel button removes it.
class VROculusThrowTeleporter : public Component {
  FERNWAY_COMPONENT(VROculusThrowTeleporter)

 public:
  Button TeleportButton = Button::PrimaryHandTrigger;
  Button CancelButton = Button::One;
  bool fadeTeleport = true;
  float teleportTime = 0.0f;
  std::shared_ptr<Template> TeleportThrower;

  static void describe(Describer<VROculusThrowTeleporter>& d);

  void LeftThrower();
  void RightThrower();
  void TeleportMe(Transform& point);
  void BumpMe();

  fernway::TeleportThrower* marker(bool left) const { return (left ? leftPorter : rightPorter).get(); }

  void onStart() override;
  void onFrame() override;

 private:
  void thrower(bool left);

  Ref<fernway::TeleportThrower> leftPorter;
  Ref<fernway::TeleportThrower> rightPorter;
  Ref<VRMovementOculus> refSystem;
};

}  // namespace fernway
