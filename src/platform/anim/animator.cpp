/*
 * Turns parameter values into joint rotations. Layers, joints and parameters have to be added
 * before the motions that use them, because addMotion asserts that its indices exist. The setters
 * only store values; evaluate() does the posing, walking the motions once, one layer's run at a
 * time, mixing each layer into pose_ and writing to the transforms last. Ids are positions in the
 * vectors, which hold because entries are only appended there; motions have no id and are inserted
 * in layer order.
 */
#include "platform/anim/animator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/assert.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

void Animator::describe(Describer<Animator>& d) {
  d.summary("Poses its model's joints from named parameters and weighted layers");
}

int Animator::addParameter(std::string name, ParameterType type) {
  // A name already in use gives back its existing id and keeps its first type, even if `type`
  // differs.
  if (const int id = parameterId(name); id >= 0) return id;
  parameters_.push_back({std::move(name), type, 0.0f});
  return static_cast<int>(parameters_.size()) - 1;
}

int Animator::addLayer(std::string name) {
  if (const int id = layerIndex(name); id >= 0) return id;
  // The first layer starts at full weight; later ones start at 0 and stay invisible until
  // setLayerWeight raises them.
  layers_.push_back({std::move(name), layers_.empty() ? 1.0f : 0.0f});
  return static_cast<int>(layers_.size()) - 1;
}

int Animator::addJoint(Transform& joint) {
  joints_.push_back({Ref<Transform>(&joint), joint.localRotation()});
  // The scratch buffers grow with the joints, so evaluate() can index them by joint without
  // resizing.
  pose_.resize(joints_.size());
  layerPose_.resize(joints_.size());
  touched_.resize(joints_.size());
  return static_cast<int>(joints_.size()) - 1;
}

void Animator::addMotion(int layer, int joint, int floatParameter, std::vector<ClipKey> keys, int whenInt,
                         int whenValue) {
  FERNWAY_ASSERT(layer >= 0 && layer < static_cast<int>(layers_.size()));
  FERNWAY_ASSERT(joint >= 0 && joint < static_cast<int>(joints_.size()));
  FERNWAY_ASSERT(valid(floatParameter, ParameterType::Float));
  FERNWAY_ASSERT(whenInt < 0 || valid(whenInt, ParameterType::Int));
  std::sort(keys.begin(), keys.end(), [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
  Motion m{layer, joint, floatParameter, ClipCurve{ClipProperty::LocalRotation, std::move(keys)}, whenInt, whenValue};
  // Inserting after the layer's existing motions keeps the order of adding: with layers 0, 0, 1, a
  // new motion on layer 0 lands at index 2. evaluate() needs each layer's motions side by side.
  const auto at = std::upper_bound(motions_.begin(), motions_.end(), layer,
                                   [](int l, const Motion& other) { return l < other.layer; });
  motions_.insert(at, std::move(m));
}

int Animator::parameterId(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int Animator::layerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    if (layers_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Animator::valid(int id, ParameterType type) const {
  return id >= 0 && id < static_cast<int>(parameters_.size()) && parameters_[static_cast<std::size_t>(id)].type == type;
}

void Animator::setFloat(int id, float value) {
  // A non-finite value is dropped and the previous one stays, which keeps NaN out of the curve
  // lookup.
  if (valid(id, ParameterType::Float) && std::isfinite(value)) parameters_[static_cast<std::size_t>(id)].value = value;
}

void Animator::setInteger(int id, int value) {
  if (valid(id, ParameterType::Int)) parameters_[static_cast<std::size_t>(id)].value = static_cast<float>(value);
}

float Animator::getFloat(int id) const {
  return valid(id, ParameterType::Float) ? parameters_[static_cast<std::size_t>(id)].value : 0.0f;
}

int Animator::getInteger(int id) const {
  return valid(id, ParameterType::Int) ? static_cast<int>(parameters_[static_cast<std::size_t>(id)].value) : 0;
}

void Animator::setLayerWeight(int layer, float weight) {
  // Layer 0 is refused here as well as unknown layers, which is how the base keeps its weight of
  // 1.
  if (layer <= 0 || layer >= static_cast<int>(layers_.size()) || !std::isfinite(weight)) return;
  layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::layerWeight(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0.0f;
  return layers_[static_cast<std::size_t>(layer)].weight;
}

void Animator::evaluate() {
  // Starting from rest on each call stops partial blends from piling up frame after frame.
  for (std::size_t j = 0; j < joints_.size(); ++j) pose_[j] = joints_[j].rest;
  std::size_t m = 0;
  while (m < motions_.size()) {
    const int layer = motions_[m].layer;
    std::fill(touched_.begin(), touched_.end(), std::uint8_t{0});
    for (; m < motions_.size() && motions_[m].layer == layer; ++m) {
      const Motion& motion = motions_[m];
      // A skipped motion leaves its joint untouched, so the joint keeps the rotation the lower
      // layers gave it.
      if (motion.whenInt >= 0 && getInteger(motion.whenInt) != motion.whenValue) continue;
      const auto j = static_cast<std::size_t>(motion.joint);
      // When several active motions of one layer drive the same joint, the last one added wins;
      // they are not blended together.
      layerPose_[j] = fromEuler(motion.curve.sample(parameters_[static_cast<std::size_t>(motion.parameter)].value));
      touched_[j] = 1;
    }
    const float weight = layers_[static_cast<std::size_t>(layer)].weight;
    if (weight <= 0.0f) continue;
    for (std::size_t j = 0; j < joints_.size(); ++j) {
      // A weight of 0.25 turns the joint a quarter of the way from the lower layers' pose to this
      // layer's; 1 replaces that pose.
      if (touched_[j]) pose_[j] = glm::slerp(pose_[j], layerPose_[j], weight);
    }
  }
  for (std::size_t j = 0; j < joints_.size(); ++j) {
    if (Transform* t = joints_[j].transform.get()) t->setLocalRotation(pose_[j]);
  }
}

}  // namespace fernway
