/*
 * Ends scene objects, either by counting frame time down or by reacting to a tagged collider. The
 * countdown template owns the timer and calls a hook just before it destroys its object, so a
 * subclass adds an effect by overriding that hook alone. The two zone components act directly
 * inside the physics callback. Effects are created before the destroy call, at the position the
 * object still has.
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
  killTimer -= this->engine().time().deltaTime;
  if (killTimer > 0.0f) return;
  beforeEnd();
  this->engine().destroy(this->object());
}

// onFrame is defined in this source file, so a new countdown type needs its own instantiation here
// to link.
template class Countdown<KOVA_KillTimer>;
template class Countdown<KillTimer>;
template class Countdown<KillTimerPlusEffect>;

void KillTimerPlusEffect::describe(Describer<KillTimerPlusEffect>& d) {
  d.summary("Destroys its object killDelay seconds after its first frame, leaving a copy of DestroyEffect there")
      .field("DestroyEffect", &KillTimerPlusEffect::DestroyEffect)
      .doc("effect created, world-aligned, where the object ends; required");
  describeDelay(d);
}

void KillTimerPlusEffect::beforeEnd() { spawnEffect(engine(), DestroyEffect, transform().position()); }

void KOVA_ObjectDestroy::describe(Describer<KOVA_ObjectDestroy>& d) {
  d.summary("Destroys its object when it collides with a solid collider tagged \"Killzone\"; triggers do not count");
}

void KOVA_ObjectDestroy::onCollisionEnter(const Collision& collision) {
  if (collision.object().compareTag("Killzone")) engine().destroy(object());
}

void KOVA_PlanetDestroy::describe(Describer<KOVA_PlanetDestroy>& d) {
  d.summary("Destroys its object when it enters a trigger tagged \"PlanetDestroyzone\", leaving two effects there")
      .field("EffectOnDestroyZone", &KOVA_PlanetDestroy::EffectOnDestroyZone)
      .doc("first effect created, world-aligned, where the object ends; required")
      .field("EffectOnDestroyZoneBurst", &KOVA_PlanetDestroy::EffectOnDestroyZoneBurst)
      .doc("second effect created there; required");
}

void KOVA_PlanetDestroy::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("PlanetDestroyzone")) return;
  // Read once so that both effects share one spot.
  const Vec3 at = transform().position();
  spawnEffect(engine(), EffectOnDestroyZone, at);
  spawnEffect(engine(), EffectOnDestroyZoneBurst, at);
  engine().destroy(object());
}

}  // namespace fernway
