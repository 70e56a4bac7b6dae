#include "hands/hand_model.hpp"

#include <string>

#include "hands/grab_object.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

struct FingerShape {
  const char* name;
  Vec3 base;     // knuckle, right hand, metres at size 1
  float yaw;     // degrees, right hand
  float length;  // of the three pieces together
  float width;
};
constexpr FingerShape kFingers[5] = {
    {"Thumb", {-0.040f, -0.004f, -0.020f}, -45.0f, 0.075f, 0.022f},
    {"Index", {-0.030f, 0.000f, 0.045f}, -3.0f, 0.085f, 0.019f},
    {"Middle", {-0.010f, 0.000f, 0.047f}, 0.0f, 0.092f, 0.019f},
    {"Ring", {0.010f, 0.000f, 0.045f}, 3.0f, 0.085f, 0.018f},
    {"Little", {0.029f, -0.002f, 0.040f}, 8.0f, 0.068f, 0.016f},
};
constexpr float kPieceShare[3] = {0.45f, 0.30f, 0.25f};
constexpr int kThumb = 0, kIndex = 1;
constexpr int kPoseCount = 4;

// Per pose: curl (degrees per joint) of the lower fingers with Flex at 0 and 1, of the index
// with Pinch at 0 and 1, and of the thumb with Flex at 0 and 1.
struct PoseShape {
  float lowerOpen, lowerClosed, indexOpen, indexClosed, thumbOpen, thumbClosed;
};
constexpr PoseShape kPoses[kPoseCount] = {
    {8.0f, 80.0f, 6.0f, 75.0f, 5.0f, 35.0f},     // Default: open hand to fist
    {35.0f, 65.0f, 30.0f, 60.0f, 25.0f, 40.0f},  // Generic: wrapped round a handle
    {15.0f, 70.0f, 30.0f, 45.0f, 30.0f, 40.0f},  // PingPongBall: a ball between index and thumb
    {30.0f, 55.0f, 20.0f, 50.0f, 10.0f, 20.0f},  // Controller: round the grip, thumb on top
};

}  // namespace

void HandModel::describe(Describer<HandModel>& d) {
  d.summary("A jointed low-poly hand whose fingers its Animator poses");
  d.field("isLeft", &HandModel::isLeft)
      .doc("a left hand: the hand is built mirrored")
      .field("size", &HandModel::size)
      .range(0.1, 5)
      .doc("scale of the hand: 1 is a palm about 8.5 cm across")
      .field("boneMesh", &HandModel::boneMesh)
      .doc("a unit-sized mesh (a box, or a rounded box for rounded fingers): finger pieces are scaled copies")
      .field("palmMesh", &HandModel::palmMesh)
      .doc("a unit-sized mesh scaled to the palm; none: the bone mesh")
      .field("skin", &HandModel::skin)
      .doc("the material of the hand");
}

void HandModel::onCreate() {
  animator_ = object().getComponent<Animator>();
  if (!animator_) animator_ = &object().addComponent<Animator>();
  Animator& a = *animator_;
  const float mirror = isLeft ? -1.0f : 1.0f;
  Scene& s = scene();
  const auto piece = [&](const std::string& name, Transform& parent, const Vec3& at, const Vec3& scale) {
    SceneObject& o = s.createObject(name, &parent);
    o.transform().setLocalPosition(at);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshFilter>().sharedMesh = name == "Palm" && palmMesh ? palmMesh : boneMesh;
    o.addComponent<MeshRenderer>().sharedMaterial = skin;
  };
  piece("Palm", transform(), Vec3(0.0f, 0.0f, 0.01f) * size, Vec3(0.085f, 0.026f, 0.085f) * size);

  const int flex = a.addParameter("Flex", Animator::ParameterType::Float);
  const int pinch = a.addParameter("Pinch", Animator::ParameterType::Float);
  const int pose = a.addParameter("Pose", Animator::ParameterType::Int);
  const int base = a.addLayer("Base Layer");
  const int point = a.addLayer("Point Layer");
  const int thumbUp = a.addLayer("Thumb Layer");
  (void)pinch;

  for (int f = 0; f < 5; ++f) {
    const FingerShape& shape = kFingers[f];
    Transform* parent = &transform();
    Vec3 at = Vec3(shape.base.x * mirror, shape.base.y, shape.base.z) * size;
    for (int j = 0; j < 3; ++j) {
      SceneObject& joint = s.createObject(std::string(shape.name) + std::to_string(j + 1), parent);
      joint.transform().setLocalPosition(at);
      if (j == 0) joint.transform().setLocalRotation(fromEuler(Vec3(0.0f, shape.yaw * mirror, 0.0f)));
      const float len = shape.length * kPieceShare[j] * size;
      const float w = shape.width * (1.0f - 0.1f * static_cast<float>(j)) * size;
      piece("Bone", joint.transform(), Vec3(0.0f, 0.0f, len * 0.5f), Vec3(w, w * 0.85f, len * 0.95f));
      joints_[static_cast<std::size_t>(f)][static_cast<std::size_t>(j)] = &joint.transform();
      parent = &joint.transform();
      at = Vec3(0.0f, 0.0f, len);
    }
  }

  // Curling is a turn about each joint's own x axis (positive closes towards the palm); the
  // thumb's first joint also swings it in across the palm.
  for (int f = 0; f < 5; ++f) {
    const FingerShape& shape = kFingers[f];
    for (int j = 0; j < 3; ++j) {
      const int joint = f * 3 + j;
      FERNWAY_ASSERT(a.jointCount() == static_cast<std::size_t>(joint));
      a.addJoint(*joints_[static_cast<std::size_t>(f)][static_cast<std::size_t>(j)]);
      const float yaw = j == 0 ? shape.yaw * mirror : 0.0f;
      for (int p = 0; p < kPoseCount; ++p) {
        const PoseShape& ps = kPoses[p];
        const bool lower = f > kIndex;
        const float open = f == kThumb ? ps.thumbOpen : (lower ? ps.lowerOpen : ps.indexOpen);
        const float closed = f == kThumb ? ps.thumbClosed : (lower ? ps.lowerClosed : ps.indexClosed);
        const int driver = f == kIndex ? pinch : flex;
        const float swing = f == kThumb && j == 0 ? 20.0f * mirror : 0.0f;
        a.addMotion(base, joint, driver,
                    {{0.0f, Vec3(open, yaw + swing * 0.3f, 0.0f)}, {1.0f, Vec3(closed, yaw + swing, 0.0f)}}, pose, p);
      }
      if (f == kIndex) a.addMotion(point, joint, flex, {{0.0f, Vec3(0.0f, yaw, 0.0f)}});
      if (f == kThumb) {
        // Thumb up: the first joint turns the thumb to point up and out, the others straighten.
        const Vec3 up = j == 0 ? Vec3(-70.0f, -10.0f * mirror, 0.0f) : Vec3(0.0f);
        a.addMotion(thumbUp, joint, flex, {{0.0f, up}});
      }
    }
  }
  a.evaluate();
}

namespace {

// The tracked joints that turn the model's three joints of each finger, thumb first.
constexpr HandJoint kFollowed[5][3] = {
    {HandJoint::ThumbMetacarpal, HandJoint::ThumbProximal, HandJoint::ThumbDistal},
    {HandJoint::IndexProximal, HandJoint::IndexIntermediate, HandJoint::IndexDistal},
    {HandJoint::MiddleProximal, HandJoint::MiddleIntermediate, HandJoint::MiddleDistal},
    {HandJoint::RingProximal, HandJoint::RingIntermediate, HandJoint::RingDistal},
    {HandJoint::LittleProximal, HandJoint::LittleIntermediate, HandJoint::LittleDistal},
};

}  // namespace

void HandModel::onLateFrame() {
  const DeviceState& device = engine().system<Headset>().state();
  const TrackedHand& hand = device.hands[isLeft ? 0 : 1];
  Transform* anchor = transform().parent();
  const bool follow = hand.usable() && anchor;
  if (follow != following_) {
    if (animator_) animator_->setEnabled(!follow);
    if (follow) {
      restPosition_ = transform().localPosition();
      restRotation_ = transform().localRotation();
    } else {
      transform().setLocalPosition(restPosition_);
      transform().setLocalRotation(restRotation_);
    }
    following_ = follow;
  }
  if (!follow) return;
  // The anchor stands where the hand's controller slot is; the joints are in tracking space.
  const ControllerState& slot = device.controllers[isLeft ? 0 : 1];
  const Quat toAnchor = glm::inverse(slot.rotation);
  const Quat palm = hand.rotation(HandJoint::Palm);
  transform().setLocalPosition(toAnchor * (hand.position(HandJoint::Palm) - slot.position));
  transform().setLocalRotation(glm::normalize(toAnchor * palm));
  for (std::size_t f = 0; f < 5; ++f) {
    Quat parent = palm;
    for (std::size_t j = 0; j < 3; ++j) {
      const Quat joint = hand.rotation(kFollowed[f][j]);
      if (Transform* t = joints_[f][j]) t->setLocalRotation(glm::normalize(glm::inverse(parent) * joint));
      parent = joint;
    }
  }
}

}  // namespace fernway
