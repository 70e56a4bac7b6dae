#pragma once

#include <array>

#include "platform/anim/animator.hpp"
#include "platform/core/component.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

// A low-poly hand: a palm and five fingers of three joints each (the thumb's first joint turns
// it across the palm), pieces of one unit mesh scaled to size (a rounded box gives rounded
// fingers; the palm may have a mesh of its own), built under its object before the first frame.
// The joints are plain transforms, so a tracked hand can pose them as well as the Animator. The palm faces down (-y),
// the fingers point forward (+z); `isLeft` mirrors it.
//
// It sets up the Animator on its object with the contract the hand animation drives: float
// parameters "Flex" (curls the middle, ring and little fingers), "Pinch" (curls the index),
// integer "Pose" (the held-object pose, `HandPoseId`: how far the fingers close and where the
// thumb rests), and the layers "Point Layer" (straightens the index) and "Thumb Layer" (lifts
// the thumb).
class HandModel : public Component {
  FERNWAY_COMPONENT(HandModel)

 public:
  bool isLeft = false;
  float size = 1.0f;  // 1: an adult hand, about 18 cm from wrist to fingertip
  AssetRef<Mesh> boneMesh;
  AssetRef<Mesh> palmMesh;  // none: the bone mesh
  AssetRef<Material> skin;

  static void describe(Describer<HandModel>& d);

  Animator& animator() const { return *animator_; }
  // The fingers' joints, thumb first, each from the palm outwards.
  const std::array<std::array<Transform*, 3>, 5>& joints() const { return joints_; }

  // Whether the fingers follow a tracked hand's joints this frame (see onLateFrame).
  bool followsTrackedHand() const { return following_; }

  void onCreate() override;
  // While the headset tracks this side's hand without a controller, the palm goes to the tracked
  // palm and each finger joint turns as its tracked joint does (the model keeps its own bone
  // lengths); the Animator rests meanwhile. The model's parent is its hand anchor.
  void onLateFrame() override;

 private:
  Animator* animator_ = nullptr;
  bool following_ = false;
  Vec3 restPosition_{0.0f};  // the model's own place under the anchor, back when tracking ends
  Quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::array<std::array<Transform*, 3>, 5> joints_{};
};

}  // namespace fernway
