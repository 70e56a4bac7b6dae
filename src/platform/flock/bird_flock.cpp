/*
 * Moves birds through four states and lets landing spots borrow single birds. Each step files
 * every bird in the grid, then moves them one at a time in index order, refiling and posing each
 * before the next, so later birds react to earlier ones within the same step. What ties a bird to
 * a spot is its plain spot pointer: callBird sets it, releaseBird clears it, and step reads it
 * while the bird approaches or sits. A spot keeps its own call flags and timer, and repeats an
 * unanswered call on later frames.
 */
#include "platform/flock/bird_flock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

namespace {

constexpr float kSitDistance = 0.03f;
constexpr float kTakeOffTime = 1.0f;
constexpr float kFoldedWing = 75.0f;  // degrees: wings swept back along the body
constexpr float kTwoPi = 6.28318531f;

// Rescales without turning: length 5 with limits 1.5 and 3.5 is multiplied by 0.7. A vector near
// zero has no direction to keep and would divide by almost nothing, so it becomes `lo` along +z.
Vec3 clampLength(const Vec3& v, float lo, float hi) {
  const float len = glm::length(v);
  if (len < 1e-6f) return Vec3(0.0f, 0.0f, lo);
  return v * (std::clamp(len, lo, hi) / len);
}

}  // namespace

void BirdFlock::describe(Describer<BirdFlock>& d) {
  d.summary("Birds that flock about a home area and land on called landing spots");
  d.field("count", &BirdFlock::count)
      .range(0, 2000)
      .doc("how many birds the flock has, made at start")
      .field("homeRadius", &BirdFlock::homeRadius)
      .range(0.5, 500)
      .doc("metres around the flock's object, across the ground, that the birds are drawn back inside")
      .field("minHeight", &BirdFlock::minHeight)
      .doc("metres above the flock's object below which flying birds are pushed up")
      .field("maxHeight", &BirdFlock::maxHeight)
      .doc("metres above the flock's object above which flying birds are pushed down")
      .field("minSpeed", &BirdFlock::minSpeed)
      .range(0, 50)
      .doc("slowest flying speed, m/s; also the speed of a take-off")
      .field("maxSpeed", &BirdFlock::maxSpeed)
      .range(0, 50)
      .doc("fastest flying speed, m/s")
      .field("approachSpeed", &BirdFlock::approachSpeed)
      .range(0.1, 50)
      .doc("m/s of a bird flying to its landing spot; it slows down over the last metre")
      .field("neighbourRadius", &BirdFlock::neighbourRadius)
      .range(0, 50)
      .doc("metres within which other flying birds count as neighbours to align with and gather towards")
      .field("separationDistance", &BirdFlock::separationDistance)
      .range(0, 50)
      .doc("metres within which a bird steers away from a neighbour")
      .field("separationWeight", &BirdFlock::separationWeight)
      .doc("strength of steering away from close neighbours (0: none)")
      .field("alignmentWeight", &BirdFlock::alignmentWeight)
      .doc("strength of matching the neighbours' mean velocity (0: none)")
      .field("cohesionWeight", &BirdFlock::cohesionWeight)
      .doc("strength of steering to the neighbours' mean position (0: none)")
      .field("homeWeight", &BirdFlock::homeWeight)
      .doc("strength of the pull back inside the home radius and height band (0: none)")
      .field("flapRate", &BirdFlock::flapRate)
      .range(0, 50)
      .doc("wing beats per second in flight; one and a half times that while approaching or taking off")
      .field("birdSize", &BirdFlock::birdSize)
      .range(0.01, 2)
      .doc("metres: the scale of each bird's body, head and wings")
      .field("birdMesh", &BirdFlock::birdMesh)
      .doc(
          "without a wing mesh, the mesh every piece of a bird is a scaled copy of (a unit box suits); with "
          "one, the bird's body, head and tail, a metre long")
      .field("wingMesh", &BirdFlock::wingMesh)
      .doc(
          "a right wing reaching out along +x from its shoulder, a metre long; the left is it turned over. "
          "None: the wings are flat copies of the bird mesh")
      .field("birdMaterial", &BirdFlock::birdMaterial)
      .doc("the material of the birds")
      .field("seed", &BirdFlock::seed)
      .doc("the flock's own random seed; 0 takes one from the engine's generator");
}

void BirdFlock::onStart() {
  // The cast through 32 unsigned bits stops a negative seed from being sign-extended: -1 becomes
  // 4294967295. The engine's generator is drawn from only when the seed is 0.
  random_.reseed(seed != 0 ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) : engine().random().next());
  // A negative count makes an empty flock. The vector gets its full size before makeBird takes
  // references into it.
  birds_.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < birds_.size(); ++i) makeBird(i);
}

// The order of the random draws (place, height, heading, speed, wing phase) is part of what a seed
// means; reordering or adding one changes every later bird of the same seed. If a maximum lies
// below its minimum, the minimum is used for both.
void BirdFlock::makeBird(std::size_t index) {
  Random& random = random_;
  Bird& bird = birds_[index];
  const Vec3 home = transform().position();
  const Vec2 around = random.insideUnitCircle() * homeRadius;
  bird.position = home + Vec3(around.x, random.range(minHeight, std::max(minHeight, maxHeight)), around.y);
  const float heading = static_cast<float>(random.range(0, 360));
  bird.velocity =
      fromEuler(Vec3(0.0f, heading, 0.0f)) * kForward * random.range(minSpeed, std::max(minSpeed, maxSpeed));
  bird.flapPhase = random.value();

  // This object carries only the pose and stays unscaled. The pieces below it hold their own
  // scales, so the body's stretch never reaches the wings.
  SceneObject& body = scene().createObject("Bird", &transform());
  body.transform().setPosition(bird.position);
  const auto addLook = [&](SceneObject& o, const AssetRef<Mesh>& mesh) {
    o.addComponent<MeshFilter>().sharedMesh = mesh;
    o.addComponent<MeshRenderer>().sharedMaterial = birdMaterial;
  };
  const bool modelled = static_cast<bool>(wingMesh);
  SceneObject& shape = scene().createObject("Body", &body.transform());
  if (modelled) {
    shape.transform().setLocalScale(Vec3(birdSize));
  } else {
    shape.transform().setLocalPosition(Vec3(0.0f, 0.15f, 0.0f) * birdSize);  // sits on the spot, not in it
    shape.transform().setLocalScale(Vec3(0.35f, 0.3f, 1.0f) * birdSize);
    SceneObject& head = scene().createObject("Head", &body.transform());
    head.transform().setLocalPosition(Vec3(0.0f, 0.3f, 0.5f) * birdSize);
    head.transform().setLocalScale(Vec3(0.25f) * birdSize);
    addLook(head, birdMesh);
  }
  addLook(shape, birdMesh);
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    // An unscaled hinge sits at the shoulder and is what pose() turns; the visible wing hangs
    // below it, so the wing swings about its root and not its middle.
    SceneObject& hinge = scene().createObject(side == 0 ? "LeftWing" : "RightWing", &body.transform());
    hinge.transform().setLocalPosition(Vec3(0.15f * s, 0.25f, 0.05f) * birdSize);
    SceneObject& wing = scene().createObject("Feathers", &hinge.transform());
    if (modelled) {
      // The left wing is the right one turned over about the body's length.
      if (side == 0) wing.transform().setLocalRotation(fromEuler(Vec3(0.0f, 0.0f, 180.0f)));
      wing.transform().setLocalScale(Vec3(birdSize));
      addLook(wing, wingMesh);
    } else {
      // Half the 0.9 span, so a unit box has its inner edge exactly on the hinge: 0.45 - 0.9 / 2 =
      // 0.
      wing.transform().setLocalPosition(Vec3(0.45f * s, 0.0f, 0.0f) * birdSize);
      wing.transform().setLocalScale(Vec3(0.9f, 0.04f, 0.5f) * birdSize);
      addLook(wing, birdMesh);
    }
    (side == 0 ? bird.leftWing : bird.rightWing) = Ref<Transform>(&hinge.transform());
  }
  bird.body = Ref<Transform>(&body.transform());
}

int BirdFlock::birdOf(const LandingSpot& spot) const {
  for (std::size_t i = 0; i < birds_.size(); ++i) {
    if (birds_[i].spot == &spot) return static_cast<int>(i);
  }
  return -1;
}

// Calling again for a spot that already has a bird changes nothing and returns true. Birds still
// taking off are passed over, and of two equally near birds the lower index wins.
bool BirdFlock::callBird(LandingSpot& spot) {
  if (birdOf(spot) >= 0) return true;
  const Vec3 target = spot.transform().position();
  int best = -1;
  float bestDistance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < birds_.size(); ++i) {
    const Bird& b = birds_[i];
    if (b.spot || b.state != State::Flying) continue;
    const float d = glm::length(b.position - target);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return false;
  Bird& bird = birds_[static_cast<std::size_t>(best)];
  bird.spot = &spot;
  bird.state = State::Approaching;
  bird.stateTime = 0.0f;
  return true;
}

void BirdFlock::releaseBird(LandingSpot& spot) {
  const int index = birdOf(spot);
  if (index < 0) return;
  Bird& bird = birds_[static_cast<std::size_t>(index)];
  // Cleared before the state changes, since step() follows this pointer in the approaching and
  // sitting states and expects it to be set there.
  bird.spot = nullptr;
  if (bird.state == State::Sitting) {
    const Vec3 away = spot.transform().forward();
    // With a level forward and a minSpeed of 1.5 this is 1.5 m/s ahead and 1.5 m/s up. The floor
    // of 1 lets a bird rise even when minSpeed is 0.
    bird.velocity = Vec3(away.x, 0.0f, away.z) * minSpeed + Vec3(0.0f, std::max(minSpeed, 1.0f), 0.0f);
    bird.state = State::TakingOff;
  } else {
    // A bird released in mid-approach was never on the spot, so it rejoins the flock at once with
    // the velocity it has.
    bird.state = State::Flying;
  }
  bird.stateTime = 0.0f;
}

// Returns an acceleration, which step() multiplies by dt. It reads the positions and velocities as
// they stand in the middle of the step, and uses near_ as scratch space, so calls must not
// overlap.
Vec3 BirdFlock::flockSteering(std::size_t index) {
  const Bird& self = birds_[index];
  Vec3 separation(0.0f), meanVelocity(0.0f), meanPosition(0.0f);
  int neighbours = 0;
  const float r2 = neighbourRadius * neighbourRadius;
  const float s2 = separationDistance * separationDistance;
  near_.clear();
  grid_.forEachWithin(self.position, r2, [&](std::size_t j) {
    if (j != index) near_.push_back(j);
  });
  // In the birds' order, so that the sums are the same to the last bit whatever the cells.
  std::sort(near_.begin(), near_.end());
  for (const std::size_t j : near_) {
    const Bird& other = birds_[j];
    const Vec3 offset = self.position - other.position;
    const float d2 = glm::dot(offset, offset);
    ++neighbours;
    meanVelocity += other.velocity;
    meanPosition += other.position;
    // Dividing the offset by its squared length gives a push of 1 / distance: 2 at 0.5 m, 4 at
    // 0.25 m. Birds at the same point have no direction to part in and are skipped, which also
    // avoids dividing by zero.
    if (d2 < s2 && d2 > 1e-8f) separation += offset / d2;
  }
  Vec3 steer = separation * separationWeight;
  if (neighbours > 0) {
    const float n = static_cast<float>(neighbours);
    steer += (meanVelocity / n - self.velocity) * alignmentWeight;
    steer += (meanPosition / n - self.position) * cohesionWeight;
  }
  const Vec3 home = transform().position();
  const Vec3 fromHome = self.position - home;
  const float flat = std::sqrt(fromHome.x * fromHome.x + fromHome.z * fromHome.z);
  // The pull grows with the overshoot: 10 m out with a radius of 8 and weight 1 gives 2 towards
  // home, and nothing at the edge itself. Height is handled apart below, at twice the strength.
  if (flat > homeRadius) steer -= Vec3(fromHome.x, 0.0f, fromHome.z) / flat * (flat - homeRadius) * homeWeight;
  if (fromHome.y < minHeight) steer.y += (minHeight - fromHome.y) * homeWeight * 2.0f;
  if (fromHome.y > maxHeight) steer.y -= (fromHome.y - maxHeight) * homeWeight * 2.0f;
  return steer;
}

void BirdFlock::step(float dt) {
  // A paused frame (0) ends here too, leaving positions, timers and wings untouched.
  if (dt <= 0.0f || !std::isfinite(dt)) return;
  grid_.reset(neighbourRadius, birds_.size());
  // All birds must be filed before the first one steers, or it would miss those with higher
  // indices. Only flying birds are marked as counted.
  for (std::size_t i = 0; i < birds_.size(); ++i) grid_.place(i, birds_[i].position, birds_[i].state == State::Flying);
  for (std::size_t i = 0; i < birds_.size(); ++i) {
    Bird& bird = birds_[i];
    bird.stateTime += dt;
    switch (bird.state) {
      case State::Flying: {
        bird.velocity = clampLength(bird.velocity + flockSteering(i) * dt, minSpeed, maxSpeed);
        bird.position += bird.velocity * dt;
        break;
      }
      case State::TakingOff:
        bird.position += bird.velocity * dt;
        // Until this time is up the bird keeps its release velocity, without steering or speed
        // limits.
        if (bird.stateTime >= kTakeOffTime) {
          bird.state = State::Flying;
          bird.stateTime = 0.0f;
        }
        break;
      case State::Approaching: {
        const Vec3 target = bird.spot->transform().position();
        const Vec3 to = target - bird.position;
        const float distance = glm::length(to);
        // The distance in metres serves as the slowing factor: at 0.5 m an approachSpeed of 3
        // becomes 1.5. The floor of 0.15 (0.45 m/s here) keeps the last centimetres from taking
        // forever.
        const float speed = approachSpeed * std::clamp(distance, 0.15f, 1.0f);
        // Landing as soon as one step could cover the rest prevents overshooting on long frames. A
        // distance of 0 also ends here, so the division below never sees it.
        if (distance <= std::max(kSitDistance, speed * dt)) {
          bird.position = target;
          bird.velocity = Vec3(0.0f);
          bird.state = State::Sitting;
          bird.stateTime = 0.0f;
        } else {
          bird.velocity = to / distance * speed;
          bird.position += bird.velocity * dt;
        }
        break;
      }
      // Copied every step, so a sitting bird stays on a moving spot.
      case State::Sitting: bird.position = bird.spot->transform().position(); break;
    }
    // The birds after this one steer by where it is now.
    grid_.place(i, bird.position, bird.state == State::Flying);
    pose(bird, dt);
  }
}

// Writes the simulated state to the scene objects. A missing body skips the bird's whole pose, and
// a missing wing just that wing, while the simulation goes on.
void BirdFlock::pose(Bird& bird, float dt) {
  Transform* body = bird.body.get();
  if (!body) return;
  Quat facing = body->rotation();
  if (bird.state == State::Sitting) {
    const Vec3 f = bird.spot->transform().forward();
    // Only the level part of the spot's forward is used, so the bird sits upright. If the spot
    // points almost straight up or down, the bird keeps the facing it had.
    if (std::abs(f.x) + std::abs(f.z) > 1e-4f) facing = lookRotation(Vec3(f.x, 0.0f, f.z));
  } else if (glm::dot(bird.velocity, bird.velocity) > 1e-6f) {
    facing = lookRotation(bird.velocity);
  }
  body->setPositionAndRotation(bird.position, facing);
  Quat left = angleAxis(-kFoldedWing, kUp), right = angleAxis(kFoldedWing, kUp);
  if (bird.state != State::Sitting) {
    const float rate = bird.state == State::Flying ? flapRate : flapRate * 1.5f;
    // The phase counts beats and wraps below 1; 0.25 gives the full 35 degrees. It stands still
    // while the bird sits and goes on from there at take-off.
    bird.flapPhase = std::fmod(bird.flapPhase + rate * dt, 1.0f);
    const float wing = 35.0f * std::sin(bird.flapPhase * kTwoPi);
    // Opposite signs make the two wings rise and fall together.
    left = angleAxis(-wing, kForward);
    right = angleAxis(wing, kForward);
  }
  if (Transform* l = bird.leftWing.get()) l->setLocalRotation(left);
  if (Transform* r = bird.rightWing.get()) r->setLocalRotation(right);
}

// Scaling the time slows flight, landing and wings alike: at 0.35 a 0.02 s frame steps 0.007 s,
// and at 0 the birds hang still.
void BirdFlock::onFrame() { step(engine().time().deltaTime * worldMotionScale(engine())); }

void LandingSpot::describe(Describer<LandingSpot>& d) {
  d.summary("A place a bird of the flock lands on when called, and leaves when released");
  d.field("flock", &LandingSpot::flock)
      .doc("the flock its birds come from; the scene's first BirdFlock when not set")
      .field("visitTime", &LandingSpot::visitTime)
      .range(0.0f, 600.0f)
      .doc("seconds: a bird comes by itself after a wait in this range and stays as long; 0: only when called")
      .method("CallBird", &LandingSpot::CallBird)
      .method("ReleaseBird", &LandingSpot::ReleaseBird);
}

BirdFlock* LandingSpot::findFlock() {
  // The search result is kept in the field, and the search is repeated on later calls while the
  // scene has no flock.
  if (!flock) flock = Ref<BirdFlock>(scene().findFirst<BirdFlock>());
  return flock.get();
}

void LandingSpot::onStart() {
  findFlock();
  // Spots that start with a wait of their own do not all fill at once.
  if (visitTime.y > 0.0f) visitLeft_ = drawVisit();
}

float LandingSpot::drawVisit() {
  // The two ends may come in either order, and a negative lower end counts as 0: (8, 3) draws
  // between 3 and 8.
  const float lo = std::max(0.0f, std::min(visitTime.x, visitTime.y));
  return engine().random().range(lo, std::max(visitTime.x, visitTime.y));
}

// One timer serves both halves of the cycle, redrawn at each change. It stands still while a
// called bird is still on its way or none is free. After a CallBird from outside, what was left of
// the wait becomes the stay.
void LandingSpot::visit(float dt) {
  if (!called_) {
    visitLeft_ -= dt;
    if (visitLeft_ <= 0.0f) {
      CallBird();
      visitLeft_ = drawVisit();
    }
  } else if (occupied()) {
    // The stay counts from the landing, not from the call.
    visitLeft_ -= dt;
    if (visitLeft_ <= 0.0f) {
      ReleaseBird();
      visitLeft_ = drawVisit();
    }
  }
}

void LandingSpot::CallBird() {
  called_ = true;
  // False when no bird is free; onFrame then asks again for as long as called_ holds.
  if (BirdFlock* f = findFlock()) served_ = f->callBird(*this);
}

void LandingSpot::ReleaseBird() {
  called_ = false;
  served_ = false;
  // Uses the known flock without searching, as a bird can only have come from one already found.
  if (BirdFlock* f = flock.get()) f->releaseBird(*this);
}

bool LandingSpot::occupied() const {
  const BirdFlock* f = flock.get();
  if (!f) return false;
  const int bird = f->birdOf(*this);
  // A bird still approaching has this spot too, so the state must be checked as well.
  return bird >= 0 && f->state(static_cast<std::size_t>(bird)) == BirdFlock::State::Sitting;
}

// A spot called while every bird was busy keeps asking.
void LandingSpot::onFrame() {
  if (called_ && !served_) {
    if (BirdFlock* f = findFlock()) served_ = f->callBird(*this);
  }
  // The longer time alone switches visits on, so (5, 0) means none. This timer runs on plain frame
  // time, without the world-motion scale that slows the birds.
  if (visitTime.y > 0.0f) visit(engine().time().deltaTime);
}

// The bird holds a plain pointer to this spot and would follow it on the next step, so it must be
// let go first.
void LandingSpot::onDestroy() {
  if (BirdFlock* f = flock.get()) f->releaseBird(*this);
}

}  // namespace fernway
