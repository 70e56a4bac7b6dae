#pragma once

#include <cstdint>
#include <memory>

#include "platform/physics/collider.hpp"

class btCapsuleShape;

namespace fernway {

// Where the last CharacterController::move touched something; a bitmask.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
// True when `flags` has any of the bits of `bits`.
constexpr bool hasAny(CollisionFlags flags, CollisionFlags bits) { return (flags & bits) != CollisionFlags::None; }

// An upright capsule moved only by move(): it slides along what it meets, climbs steps up to
// stepOffset and slopes up to slopeLimit, and keeps skinWidth of air between itself and the
// world. The transform is the truth: move() changes it directly, and a transform moved by other
// code is simply where the next move starts. Triggers see it and rays hit it; dynamic bodies
// bump into it but never push it.
class CharacterController : public Collider {
  FERNWAY_COMPONENT(CharacterController)
 public:
  float height = 2.0f;  // whole height, end caps included
  float radius = 0.5f;
  Vec3 center{0.0f};
  float skinWidth = 0.08f;
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees; steeper surfaces are walls

  CharacterController();
  ~CharacterController() override;
  static void describe(Describer<CharacterController>& d);
  bool containsLocal(const Vec3& point) const override;

  // Moves by `motion` (world metres), sliding along what is in the way.
  CollisionFlags move(const Vec3& motion);
  bool isGrounded() const { return hasAny(flags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return flags_; }
  // The last move's displacement over the frame (or fixed) time it was made in.
  Vec3 velocity() const { return velocity_; }
  // What all of the moves in frame `frame` (a frameCount, this one or the one before) carried
  // it, in world metres; moves of the transform by other code (a teleport) are not moves.
  Vec3 movedInFrame(std::uint64_t frame) const;

  void onEnable() override;
  void onDisable() override;

 protected:
  btCollisionShape& buildShape(const Vec3& scale) override;
  Vec3 shapeCenter() const override { return center; }
  bool canJoinBody() const override { return false; }

 private:
  friend class PhysicsWorld;
  struct Sweep;

  // The capsule's centre in the world (it never tilts with the object).
  Vec3 capsuleCentre() const;
  // Puts the collision object at the capsule's centre, rebuilding the shape when its size changed.
  void sync();
  void recoverFromPenetration(Vec3& centre);
  bool onWalkableEdge(const Vec3& point, const Vec3& centre, float walkable) const;
  // Moves `centre` along `motion` with up to `iterations` slides; returns the flags it met.
  CollisionFlags slide(Vec3& centre, Vec3 motion, int iterations, bool vertical);

  std::unique_ptr<btCapsuleShape> capsule_;
  float builtRadius_ = -1.0f;
  float builtHalfSegment_ = -1.0f;
  float stepTop_ = 0.0f;
  bool badPose_ =
      false;  // the transform is not finite (warned once)  // during a move: the highest ground it may step onto
  CollisionFlags flags_ = CollisionFlags::None;
  Vec3 velocity_{0.0f};
  Vec3 moved_{0.0f}, movedBefore_{0.0f};
  std::uint64_t movedFrame_ = 0, movedBeforeFrame_ = 0;  // the frames they add up
};

}  // namespace fernway
