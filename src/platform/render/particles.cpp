/*
 * Simulates particles on the CPU and works out their colour and size from their age. play resets
 * the emission state and makes the burst; each onFrame then moves and ages what exists, drops the
 * expired and makes what the rate owes. Both ways of making particles go through emit, which
 * enforces the cap. Once emission has stopped and the list is empty, onFrame destroys the object
 * if destroyWhenDone is set.
 */
#include "platform/render/particles.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/world_motion.hpp"

namespace fernway {

void ParticleSystem::describe(Describer<ParticleSystem>& d) {
  d.summary("Glows, mist, sparks and pollen: particles that leave its object, drift and fade");
  d.field("burst", &ParticleSystem::burst)
      .doc("particles made at once when it starts playing")
      .field("rate", &ParticleSystem::rate)
      .doc("particles per second after the burst, while it emits")
      .field("duration", &ParticleSystem::duration)
      .doc("seconds it emits for (unless it loops)")
      .field("loop", &ParticleSystem::loop)
      .doc("emits for ever")
      .field("lifetime", &ParticleSystem::lifetime)
      .doc("seconds each particle lives")
      .field("speed", &ParticleSystem::speed)
      .doc("metres per second at which a particle leaves")
      .field("upward", &ParticleSystem::upward)
      .doc("how much particles leave upwards: 0 any direction, 1 straight up")
      .field("radius", &ParticleSystem::radius)
      .doc("metres around the object within which particles start")
      .field("gravity", &ParticleSystem::gravity)
      .doc("metres per second squared that pull particles down (0: they float)")
      .field("startSize", &ParticleSystem::startSize)
      .doc("metres across a new particle")
      .field("endSize", &ParticleSystem::endSize)
      .doc("metres across a particle at the end of its life")
      .field("startColor", &ParticleSystem::startColor)
      .doc("the colour of a new particle")
      .field("endColor", &ParticleSystem::endColor)
      .doc("the colour at the end of its life (alpha 0: it fades out)")
      .field("additive", &ParticleSystem::additive)
      .doc("adds light (glows); otherwise blends over what is behind by alpha (mist)")
      .field("destroyWhenDone", &ParticleSystem::destroyWhenDone)
      .doc("a burst that does not loop removes its object once its last particle is gone")
      .field("maxParticles", &ParticleSystem::maxParticles)
      .doc("the most particles alive at once; more are not made")
      .field("softFadeDistance", &ParticleSystem::softFadeDistance)
      .range(0, 100)
      .doc("metres over which particles fade as they near an opaque surface behind them; 0: a hard edge")
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
}

void ParticleSystem::onStart() { play(); }

void ParticleSystem::play() {
  emitting_ = true;
  elapsed_ = 0.0f;
  owed_ = 0.0f;
  // Particles still alive from an earlier play stay and use up part of the cap, so a replay may
  // make a smaller burst.
  emit(burst);
}

void ParticleSystem::emit(int count) {
  Random& random = engine().random();
  const Vec3 origin = transform().position();
  const float up = std::clamp(upward, 0.0f, 1.0f);
  // Negative when maxParticles was lowered below the live count, and the loop then makes none.
  // With 990 alive, a cap of 1000 and a count of 30, ten are made.
  const auto room = static_cast<int>(std::max(maxParticles, 0)) - static_cast<int>(particles_.size());
  for (int i = 0; i < std::min(count, room); ++i) {
    Vec3 direction = random.insideUnitSphere();
    direction = glm::length(direction) > 1e-4f ? glm::normalize(direction) : kUp;
    // With up at 0.5, a direction straight down mixes with kUp to zero length; the small y offset
    // keeps normalize from dividing by zero.
    direction = glm::normalize(glm::mix(direction, kUp, up) + Vec3(0.0f, 1e-4f, 0.0f));
    const Vec3 start = origin + random.insideUnitSphere() * std::max(radius, 0.0f);
    particles_.push_back({start, direction * speed, 0.0f});
  }
}

Color ParticleSystem::colorAt(float age) const {
  return lerp(startColor, endColor, lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f);
}

float ParticleSystem::sizeAt(float age) const {
  const float t = lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f;
  return std::max(startSize + (endSize - startSize) * t, 0.0f);
}

void ParticleSystem::onFrame() {
  // What loops is the world's own weather and air (rain, mist, pollen): reduced motion slows it
  // and thins it. Bursts answer the player and keep their pace.
  const float calm = loop ? worldMotionScale(engine()) : 1.0f;
  const float dt = engine().time().deltaTime * calm;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  // Expiry comes before emission, so the dead free their room under the cap, and new particles are
  // first moved and aged next frame.
  std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
  if (emitting_) {
    elapsed_ += dt;
    // dt already carries calm, so the rate is scaled twice: at calm 0.5 a quarter as many are made
    // per second, but each lasts twice as long, leaving about half as many in the air.
    owed_ += std::max(rate, 0.0f) * calm * dt;
    // Only whole particles are made and the fraction is carried: 25 per second at 0.1 s owes 2.5,
    // makes 2, and the next such frame makes 3. What the cap refuses is not owed again.
    const int due = static_cast<int>(owed_);
    owed_ -= static_cast<float>(due);
    emit(due);
    if (!loop && elapsed_ >= duration) emitting_ = false;
  }
  if (!isAlive() && destroyWhenDone) engine().destroy(object());
}

}  // namespace fernway
