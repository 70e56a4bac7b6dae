#pragma once
// Lifetimes and destroy zones: objects that remove themselves after a while, or when they reach
// a zone tagged "Killzone" (a solid collision) or "PlanetDestroyzone" (a trigger).

#include "platform/core/component.hpp"
#include "platform/core/template.hpp"

namespace fernway {

// Counts `killDelay` seconds of frame time down from the object's first frame, then destroys it.
template <class Self>
class Countdown : public Component {
 public:
  float killDelay = 10.0f;

  static void describeDelay(Describer<Self>& d) {
    d.field("killDelay", static_cast<float Self::*>(&Countdown::killDelay))
        .doc(
            "seconds of frame time (following the time scale) from the object's first frame to its end; 0 or less "
            "ends it on its first frame");
  }
  float timeLeft() const { return killTimer; }

  void onStart() override { killTimer = killDelay; }
  void onFrame() override;

 protected:
  virtual void beforeEnd() {}

 private:
  float killTimer = 0.0f;
};

class KOVA_KillTimer : public Countdown<KOVA_KillTimer> {
  FERNWAY_COMPONENT(KOVA_KillTimer)

 public:
  static void describe(Describer<KOVA_KillTimer>& d) {
    describeDelay(d.summary("Destroys its object killDelay seconds after its first frame"));
  }
};

class KillTimer : public Countdown<KillTimer> {
  FERNWAY_COMPONENT(KillTimer)

 public:
  static void describe(Describer<KillTimer>& d) {
    describeDelay(d.summary("Destroys its object killDelay seconds after its first frame, as KOVA_KillTimer does"));
  }
};

// A lifetime that leaves a copy of `DestroyEffect` where the object ends.
class KillTimerPlusEffect : public Countdown<KillTimerPlusEffect> {
  FERNWAY_COMPONENT(KillTimerPlusEffect)

 public:
  AssetRef<Template> DestroyEffect;

  static void describe(Describer<KillTimerPlusEffect>& d);

 protected:
  void beforeEnd() override;
};

// Destroyed by a solid collision with an object tagged "Killzone".
class KOVA_ObjectDestroy : public Component {
  FERNWAY_COMPONENT(KOVA_ObjectDestroy)

 public:
  static void describe(Describer<KOVA_ObjectDestroy>& d);
  void onCollisionEnter(const Collision& collision) override;
};

// Entering a trigger tagged "PlanetDestroyzone" leaves two effects and destroys the object.
class KOVA_PlanetDestroy : public Component {
  FERNWAY_COMPONENT(KOVA_PlanetDestroy)

 public:
  AssetRef<Template> EffectOnDestroyZone;
  AssetRef<Template> EffectOnDestroyZoneBurst;

  static void describe(Describer<KOVA_PlanetDestroy>& d);
  void onTriggerEnter(Collider& other) override;
};

}  // namespace fernway
