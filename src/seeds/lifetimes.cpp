/*
 * Ends objects by a countdown or on contact with a tagged zone. The countdown runs a hook just
 * before it destroys its object, which lets a derived class leave an effect behind; the zone
 * classes compare the other object's tag and ignore the rest.
 */
#include "seeds/lifetimes.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "seeds/seed_landing.hpp"

namespace fernway {

template <class Self>
void Countdown<Self>::onFrame() {
  // Frame time is subtracted before the test, so a delay of zero ends the object on its first
  // counted frame.
  killTimer -= this->engine().time().deltaTime;
  if (killTimer > 0.0f) return;
  // Must come before the destroy, because the hook may still read the object's transform.
  beforeEnd();
  this->engine().destroy(this->object());
}

// The body of `onFrame` is visible only here, so a new countdown class needs its own instantiation
// line.
template class Countdown<KOVA_KillTimer>;
template class Countdown<KillTimer>;
template class Countdown<KillTimerPlusEffect>;

void KillTimerPlusEffect::describe(Describer<KillTimerPlusEffect>& d) {
  d.field("DestroyEffect", &KillTimerPlusEffect::DestroyEffect);
  describeDelay(d);
}

void KillTimerPlusEffect::beforeEnd() { spawnEffect(engine(), DestroyEffect, transform().position()); }

void KOVA_ObjectDestroy::onCollisionEnter(const Collision& collision) {
  if (collision.object().compareTag("Killzone")) engine().destroy(object());
}

void KOVA_PlanetDestroy::describe(Describer<KOVA_PlanetDestroy>& d) {
  d.field("EffectOnDestroyZone", &KOVA_PlanetDestroy::EffectOnDestroyZone)
      .field("EffectOnDestroyZoneBurst", &KOVA_PlanetDestroy::EffectOnDestroyZoneBurst);
}

void KOVA_PlanetDestroy::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("PlanetDestroyzone")) return;
  const Vec3 at = transform().position();
  spawnEffect(engine(), EffectOnDestroyZone, at);
  spawnEffect(engine(), EffectOnDestroyZoneBurst, at);
  engine().destroy(object());
}

}  // namespace fernway
