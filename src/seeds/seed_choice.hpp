#pragma once
// Choosing and firing seeds on the one-touchpad controller: a click on the lower half of the
// touchpad moves the choice on, a click on the upper half fires.

#include <optional>
#include <vector>

#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/template.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

class Headset;

// The summed vertical touchpad position of the two controllers when a touchpad click began on
// either this frame; nothing otherwise. A controller that is not present adds nothing.
std::optional<float> touchpadClick(const Headset& headset, Controller right, Controller left);

// Keeps exactly one element of `objList` active and moves on by one on each downward click.
// KOVAGO_SelectSeed cycles the launchers, KOVAGO_SelectSeedIcon their icons; each keeps its own
// index, and they stay in step because they see the same clicks.
template <class Self>
class SeedSelector : public Component {
 public:
  Controller controllerR = Controller::RightPad;
  Controller controllerL = Controller::LeftPad;
  std::vector<Ref<SceneObject>> objList;

  static void describeSelector(Describer<Self>& d, const char* listMeaning) {
    d.field("controllerR", static_cast<Controller Self::*>(&SeedSelector::controllerR))
        .doc("the controller read as the right one; the touchpad heights of both add up and a click on either counts")
        .field("controllerL", static_cast<Controller Self::*>(&SeedSelector::controllerL))
        .doc("the controller read as the left one")
        .field("objList", static_cast<std::vector<Ref<SceneObject>> Self::*>(&SeedSelector::objList))
        .doc(listMeaning)
        .method("btnClick", static_cast<void (Self::*)()>(&SeedSelector::btnClick));
  }

  void btnClick();
  int index() const { return noClick; }
  void onFrame() override;

 private:
  int noClick = 0;
};

class KOVAGO_SelectSeed : public SeedSelector<KOVAGO_SelectSeed> {
  FERNWAY_COMPONENT(KOVAGO_SelectSeed)

 public:
  static void describe(Describer<KOVAGO_SelectSeed>& d);
};

class KOVAGO_SelectSeedIcon : public SeedSelector<KOVAGO_SelectSeedIcon> {
  FERNWAY_COMPONENT(KOVAGO_SelectSeedIcon)

 public:
  static void describe(Describer<KOVAGO_SelectSeedIcon>& d);
};

// Hides its object one second after each time it is shown.
class KOVA_DisableIcon : public Component {
  FERNWAY_COMPONENT(KOVA_DisableIcon)

 public:
  static void describe(Describer<KOVA_DisableIcon>& d);
  void onEnable() override;

 private:
  Sequence iconOff();
};

// A seed kind's launcher: on an upward click, a copy of `prefabBall` leaves the launch point
// along its forward axis, pushed by a force of 1000 for one physics step.
class KOVA_GO_FireSeed : public Component {
  FERNWAY_COMPONENT(KOVA_GO_FireSeed)

 public:
  static constexpr float kLaunchForce = 1000.0f;

  Controller controllerR = Controller::RightPad;
  Controller controllerL = Controller::LeftPad;
  AssetRef<Template> prefabBall;
  Ref<SceneObject> spawn;

  static void describe(Describer<KOVA_GO_FireSeed>& d);

  void btnFireSeed();
  void onStart() override;
  void onFrame() override;

 private:
  Ref<Transform> spawnTransform;
};

// On a seed: plays one of its launch sounds, chosen at random, when the seed is created.
class KOVA_AudioSeedFire : public Component {
  FERNWAY_COMPONENT(KOVA_AudioSeedFire)

 public:
  Ref<AudioSource> randomShoot;
  std::vector<AssetRef<AudioClip>> audioSources;

  static void describe(Describer<KOVA_AudioSeedFire>& d);

  void onStart() override;
};

// Plays one clip of `clips`, chosen uniformly, on `source` (nothing when there is none).
void playRandomClip(Engine& engine, AudioSource& source, const std::vector<AssetRef<AudioClip>>& clips);

}  // namespace fernway
