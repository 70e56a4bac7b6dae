/*
 * Simulates particles on the CPU, in a list that a renderer can read. Starting calls play, which
 * emits the burst; each frame then moves the living particles, removes the expired ones and emits
 * what the rate calls for. Burst and rate share emit, which keeps to maxParticles. Colour and size
 * are not stored per particle but worked out from its age.
 */
#include "platform/render/particles.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

void ParticleSystem::describe(Describer<ParticleSystem>& d) {
  d.field("burst", &ParticleSystem::burst)
      .field("rate", &ParticleSystem::rate)
      .field("duration", &ParticleSystem::duration)
      .field("loop", &ParticleSystem::loop)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("upward", &ParticleSystem::upward)
      .field("radius", &ParticleSystem::radius)
      .field("gravity", &ParticleSystem::gravity)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("additive", &ParticleSystem::additive)
      .field("destroyWhenDone", &ParticleSystem::destroyWhenDone)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("softFadeDistance", &ParticleSystem::softFadeDistance)
      .range(0, 100)
      .doc("metres over which particles fade as they near an opaque surface behind them; 0: a hard edge")
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
}

void ParticleSystem::onStart() { play(); }

// Particles still alive from an earlier play stay, and count towards maxParticles when the burst
// is emitted.
void ParticleSystem::play() {
  emitting_ = true;
  elapsed_ = 0.0f;
  owed_ = 0.0f;
  emit(burst);
}

void ParticleSystem::emit(int count) {
  Random& random = engine().random();
  const Vec3 origin = transform().position();
  const float up = std::clamp(upward, 0.0f, 1.0f);
  // With 990 of 1000 alive, a burst of 30 adds 10. Room can be negative if maxParticles was
  // lowered, and the loop then adds none.
  const auto room = static_cast<int>(std::max(maxParticles, 0)) - static_cast<int>(particles_.size());
  for (int i = 0; i < std::min(count, room); ++i) {
    Vec3 direction = random.insideUnitSphere();
    direction = glm::length(direction) > 1e-4f ? glm::normalize(direction) : kUp;
    // The small upward nudge keeps the sum from being zero when a straight-down direction is mixed
    // half and half with up, which normalize could not handle.
    direction = glm::normalize(glm::mix(direction, kUp, up) + Vec3(0.0f, 1e-4f, 0.0f));
    const Vec3 start = origin + random.insideUnitSphere() * std::max(radius, 0.0f);
    particles_.push_back({start, direction * speed, 0.0f});
  }
}

Color ParticleSystem::colorAt(float age) const {
  // A lifetime of zero or less counts as the end of life, which avoids the division.
  return lerp(startColor, endColor, lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f);
}

float ParticleSystem::sizeAt(float age) const {
  const float t = lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f;
  return std::max(startSize + (endSize - startSize) * t, 0.0f);
}

void ParticleSystem::onFrame() {
  const float dt = engine().time().deltaTime;
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so this frame's gravity already counts in this frame's
    // move.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  // Runs before emission, so expired particles free their room and new ones are seen first at age
  // 0.
  std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
  if (emitting_) {
    elapsed_ += dt;
    owed_ += std::max(rate, 0.0f) * dt;
    // Carries the fraction over between frames: at 20 a second and 0.03 s frames, 0.6 gives none,
    // then 1.2 gives one and leaves 0.2. Particles that emit has no room for are dropped, not
    // owed.
    const int due = static_cast<int>(owed_);
    owed_ -= static_cast<float>(due);
    emit(due);
    if (!loop && elapsed_ >= duration) emitting_ = false;
  }
  // Checked after emission, so a stopped system lasts until its last particle has gone.
  if (!isAlive() && destroyWhenDone) engine().destroy(object());
}

}  // namespace fernway
