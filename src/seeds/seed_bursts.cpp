/*
 * Runs the delayed bursts of seeds. Each `onStart` starts a sequence that waits, reads the seed's
 * position, shows the explosion effect, creates its objects or flips a world switch, and destroys
 * the seed last. The position is read after the wait, so a seed still in flight bursts where it
 * has got to. Random draws are kept in separate statements where their order matters.
 */
#include "seeds/seed_bursts.hpp"

#include <stdexcept>

#include "environment/time_of_day.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "seeds/seed_landing.hpp"

namespace fernway {

namespace {

const Quat kUnrotated{1.0f, 0.0f, 0.0f, 0.0f};

// An unset template throws instead of being skipped. Each call draws its own offset, so repeated
// calls with the same `at` spread the copies out.
void scatter(Engine& engine, const AssetRef<Template>& seed, const Vec3& at) {
  if (!seed) throw std::runtime_error("a seed template to scatter is not set");
  engine.instantiate(seed->root(), at + scatterOffset(engine), kUnrotated);
}

}  // namespace

// The named locals fix the order of the draws, so the same random state gives the same offset. For
// a burst at (10, 0, 5) a copy appears with x from 7 to 13, y from 1 to 4 and z from 2 to 8.
Vec3 scatterOffset(Engine& engine) {
  Random& random = engine.random();
  const float x = random.range(-3.0f, 3.0f);
  const float y = random.range(1.0f, 4.0f);
  const float z = random.range(-3.0f, 3.0f);
  return {x, y, z};
}

void KOVA_SeedCountFlower::describe(Describer<KOVA_SeedCountFlower>& d) {
  d.field("ExplodeEffect", &KOVA_SeedCountFlower::ExplodeEffect).field("SeedsSpawn", &KOVA_SeedCountFlower::SeedsSpawn);
}

void KOVA_SeedCountFlower::onStart() { startSequence(GrenadeStart()); }

Sequence KOVA_SeedCountFlower::GrenadeStart() {
  co_await waitSeconds(0.5f);
  // Read once, so the effect and all nine seeds share one centre even though each seed gets its
  // own offset.
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  for (int i = 0; i < 9; ++i) scatter(engine(), SeedsSpawn, at);
  engine().destroy(object());
}

void KOVA_SeedCountFruit::describe(Describer<KOVA_SeedCountFruit>& d) {
  d.field("ExplodeEffect", &KOVA_SeedCountFruit::ExplodeEffect)
      .field("SeedsSpawnA", &KOVA_SeedCountFruit::SeedsSpawnA)
      .field("SeedsSpawnB", &KOVA_SeedCountFruit::SeedsSpawnB)
      .field("SeedsSpawnC", &KOVA_SeedCountFruit::SeedsSpawnC)
      .field("SeedsSpawnD", &KOVA_SeedCountFruit::SeedsSpawnD);
}

void KOVA_SeedCountFruit::onStart() { startSequence(GrenadeStart()); }

Sequence KOVA_SeedCountFruit::GrenadeStart() {
  co_await waitSeconds(0.5f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  for (int round = 0; round < 2; ++round) {
    // The list holds pointers because an initializer list would otherwise copy the four
    // references. Two rounds of four make eight seeds.
    for (const AssetRef<Template>* seed : {&SeedsSpawnA, &SeedsSpawnB, &SeedsSpawnC, &SeedsSpawnD}) {
      scatter(engine(), *seed, at);
    }
  }
  engine().destroy(object());
}

void KOVA_SeedCountShort::describe(Describer<KOVA_SeedCountShort>& d) {
  d.field("SpawnObject", &KOVA_SeedCountShort::SpawnObject).field("ExplodeEffect", &KOVA_SeedCountShort::ExplodeEffect);
}

void KOVA_SeedCountShort::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountShort::SpawnStart() {
  co_await waitSeconds(0.4f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  spawnAt(engine(), pickTemplate(engine(), SpawnObject, 3), at, Vec3(0.0f));
  engine().destroy(object());
}

void KOVA_SeedCountSimple::describe(Describer<KOVA_SeedCountSimple>& d) {
  d.field("SpawnObject", &KOVA_SeedCountSimple::SpawnObject)
      .field("ExplodeEffect", &KOVA_SeedCountSimple::ExplodeEffect);
}

void KOVA_SeedCountSimple::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountSimple::SpawnStart() {
  // Drawn once per seed, so seeds that start on the same frame burst at different times.
  co_await waitSeconds(engine().random().range(0.8f, 2.0f));
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // Picked in its own statement: as arguments of one call, the template and heading draws could
  // run in either order.
  const Template& made = pickTemplate(engine(), SpawnObject, 3);
  // Only the y angle is set, so the object turns about the vertical axis and stays upright.
  spawnAt(engine(), made, at, Vec3(0.0f, randomHeading(engine()), 0.0f));
  engine().destroy(object());
}

void KOVA_SeedCountStar::describe(Describer<KOVA_SeedCountStar>& d) {
  d.field("SpawnObject", &KOVA_SeedCountStar::SpawnObject)
      .field("SpawnEffect", &KOVA_SeedCountStar::SpawnEffect)
      .field("ExplodeEffect", &KOVA_SeedCountStar::ExplodeEffect);
}

void KOVA_SeedCountStar::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountStar::SpawnStart() {
  co_await waitSeconds(2.5f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // The effect is drawn before the object, each from its own list, so swapping these two lines
  // changes what a given random state produces.
  spawnAt(engine(), pickTemplate(engine(), SpawnEffect, 3), at, Vec3(0.0f));
  spawnAt(engine(), pickTemplate(engine(), SpawnObject, 6), at, Vec3(0.0f));
  engine().destroy(object());
}

template <class Self>
void WorldChangeSeed<Self>::onStart() {
  // Starting the sequence before the lookup below works only because the sequence waits before it
  // uses `scriptHolder`. Without that wait the lookup would have to come first.
  this->startSequence(seedCountDown());
  scriptHolder = this->scene().findWithTag("scriptHolder");
}

template <class Self>
Sequence WorldChangeSeed<Self>::seedCountDown() {
  co_await waitSeconds(0.6f);
  spawnEffect(this->engine(), explodeEffect, this->transform().position());
  // The derived class decides which switch is flipped. This runs before the destroy, while the
  // seed still exists to make the call.
  flip(*scriptHolder);
  this->engine().destroy(this->object());
}

template class WorldChangeSeed<KOVA_SeedCountTimeOfDay>;
template class WorldChangeSeed<KOVA_SeedCountWeather>;

namespace {

// Returns a reference, so callers need no null check: a holder without the wanted switch throws
// with the holder's path and the switch's type name.
template <class Switch>
Switch& switchOn(SceneObject& holder) {
  Switch* s = holder.getComponent<Switch>();
  if (!s) throw std::runtime_error(fmt::format("'{}' has no {}", holder.path(), Switch::kTypeName));
  return *s;
}

}  // namespace

// This and the weather version differ only in the component they ask for, so one holder object can
// carry both switches.
void KOVA_SeedCountTimeOfDay::flip(SceneObject& holder) { switchOn<KOVA_Toggle_TimeOfDay>(holder).timeOfDayChange(); }

void KOVA_SeedCountWeather::flip(SceneObject& holder) { switchOn<KOVA_Toggle_Weather>(holder).weatherChange(); }

}  // namespace fernway
