#pragma once

#include <vector>

#include "platform/audio/sound_cue.hpp"
#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/flock/bird_flock.hpp"

namespace fernway {

class VRGrabObject;

// A grabbable branch that birds come to: every pick-up sends "BranchGrabbedLevel<build index>"
// and calls a bird to each landing spot; every drop releases them. The first pick-up also plays
// `myCue` and hides the `turnOff` objects.
class BranchGrabInfo : public Component {
  FERNWAY_COMPONENT(BranchGrabInfo)

 public:
  AssetRef<SoundCue> myCue;
  std::vector<Ref<SceneObject>> turnOff;
  std::vector<Ref<LandingSpot>> myLandingSpots;

  static void describe(Describer<BranchGrabInfo>& d);

  void GrabOneShot();
  void BranchGrab();
  void BranchDrop();
  void TurnOff();

  void onStart() override;
  void onDestroy() override;

 private:
  Ref<VRGrabObject> grabObject;
};

}  // namespace fernway
