#pragma once

#include <vector>

#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// A burst or stream of billboard particles that starts playing before its first frame. Each particle leaves its
// object within `radius`, moves at `speed` in a random direction (upwards by `upward` of it),
// falls with `gravity` and fades from `startColor` to `endColor` and from `startSize` to
// `endSize` over its life. A system that does not loop ends by itself once its last particle
// has died: it then destroys its object when `destroyWhenDone` is set.
class ParticleSystem : public Component {
  FERNWAY_COMPONENT(ParticleSystem)

 public:
  int burst = 30;          // particles at once when it starts playing
  float rate = 0.0f;       // particles per second after the burst, while emitting
  float duration = 1.0f;   // seconds of emission
  bool loop = false;       // emits for ever
  float lifetime = 1.0f;   // seconds
  float speed = 2.0f;      // metres per second
  float upward = 0.0f;     // 0: any direction; 1: straight up
  float radius = 0.0f;     // metres around the object where particles start
  float gravity = 0.0f;    // metres per second squared, downwards
  float startSize = 0.2f;  // metres
  float endSize = 0.0f;
  Color startColor = Color::white();
  Color endColor = Color::clear();
  bool additive = true;  // adds light; otherwise blended over what is behind by alpha
  bool destroyWhenDone = true;
  int maxParticles = 1000;
  // Metres over which a particle fades out as it nears an opaque surface behind it, so that
  // mist and glows meet the ground without a hard line; 0: no fade.
  float softFadeDistance = 0.0f;

  struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float age = 0.0f;
  };

  static void describe(Describer<ParticleSystem>& d);

  // Starts emitting anew (the burst included).
  void play();
  void stop() { emitting_ = false; }
  bool isEmitting() const { return emitting_; }
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle at its age.
  Color colorAt(float age) const;
  float sizeAt(float age) const;

  void onStart() override;
  void onFrame() override;

 private:
  void emit(int count);

  std::vector<Particle> particles_;
  float elapsed_ = 0.0f;
  float owed_ = 0.0f;  // fractional particles of the rate still to emit
  bool emitting_ = false;
};

}  // namespace fernway
