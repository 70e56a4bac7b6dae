#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.hpp"
#include "platform/core/component.hpp"
#include "platform/core/transform.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// A parameterised animation controller over a set of joints (transforms it poses).
//
// Parameters are named floats and integers, set and read by id (the index found by name once).
// Layers are named and weighted 0..1; layer 0 is the base and always counts fully. A motion
// belongs to one layer and drives one joint's local rotation from one float parameter through a
// clip curve (the curve's key times are parameter values, its values Euler angles), optionally
// only while an integer parameter has a given value (a pose chosen by number).
//
// Each late frame the joints are posed layer by layer: a joint starts at its rest rotation, a
// layer with active motions on it replaces the joint's rotation by the motion's, blended by the
// layer's weight (slerp). Posing allocates nothing.
class Animator : public Component {
  FERNWAY_COMPONENT(Animator)

 public:
  enum class ParameterType : std::uint8_t { Float, Int };

  static void describe(Describer<Animator>& d);

  // Set-up, usually by the model that owns the joints. Ids are stable once given.
  int addParameter(std::string name, ParameterType type);
  int addLayer(std::string name);
  // Returns the joint's index; its current local rotation is its rest pose.
  int addJoint(Transform& joint);
  // `keys` are (parameter value, Euler degrees). `whenInt` < 0: always active.
  void addMotion(int layer, int joint, int floatParameter, std::vector<ClipKey> keys, int whenInt = -1,
                 int whenValue = 0);

  // -1 when there is none of that name.
  int parameterId(std::string_view name) const;
  int layerIndex(std::string_view name) const;
  std::size_t layerCount() const { return layers_.size(); }
  std::size_t jointCount() const { return joints_.size(); }

  // Unknown ids and wrong types are ignored (and read as 0).
  void setFloat(int id, float value);
  void setInteger(int id, int value);
  float getFloat(int id) const;
  int getInteger(int id) const;
  // Clamped into 0..1; the base layer keeps 1.
  void setLayerWeight(int layer, float weight);
  float layerWeight(int layer) const;

  // Poses the joints from the current parameters and weights (also run every late frame).
  void evaluate();
  void onLateFrame() override { evaluate(); }

 private:
  struct Parameter {
    std::string name;
    ParameterType type;
    float value = 0.0f;
  };
  struct Layer {
    std::string name;
    float weight = 0.0f;
  };
  struct Joint {
    Ref<Transform> transform;
    Quat rest;
  };
  struct Motion {
    int layer;
    int joint;
    int parameter;
    ClipCurve curve;
    int whenInt;
    int whenValue;
  };

  bool valid(int id, ParameterType type) const;

  std::vector<Parameter> parameters_;
  std::vector<Layer> layers_;
  std::vector<Joint> joints_;
  std::vector<Motion> motions_;  // sorted by layer as added
  std::vector<Quat> pose_;       // per joint, reused every evaluation
  std::vector<Quat> layerPose_;
  std::vector<std::uint8_t> touched_;
};

}  // namespace fernway
