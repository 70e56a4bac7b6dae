/*
 * Runs seeds that burst on a timer. Each component's onStart starts a sequence that waits, creates
 * the burst effect at the seed's position, does its own work and then destroys the seed. That work
 * is scattering copies, creating templates drawn from a list, or flipping a switch on a tagged
 * object. The position is read after the wait, so a seed that is still moving bursts where it has
 * got to. A missing template throws, and the steps after it in the sequence, the destruction
 * included, then do not run.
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

// Checks the template first, so an unset one throws before an offset is drawn. The offset is added
// to the burst point: from (10, 0, 5) an offset of (-1, 2, 3) puts the copy at (9, 2, 8).
void scatter(Engine& engine, const AssetRef<Template>& seed, const Vec3& at) {
  if (!seed) throw std::runtime_error("a seed template to scatter is not set");
  engine.instantiate(seed->root(), at + scatterOffset(engine), kUnrotated);
}

}  // namespace

// Separate statements fix the draw order, so the same random state gives the same offset. The
// range of y starts at 1, which keeps copies above the burst point.
Vec3 scatterOffset(Engine& engine) {
  Random& random = engine.random();
  const float x = random.range(-3.0f, 3.0f);
  const float y = random.range(1.0f, 4.0f);
  const float z = random.range(-3.0f, 3.0f);
  return {x, y, z};
}

void KOVA_SeedCountFlower::describe(Describer<KOVA_SeedCountFlower>& d) {
  d.summary(
       "A seed that bursts 0.5 s after its first frame: an effect, then 9 seeds scattered up to 3 m around and 1 to "
       "4 m above")
      .field("ExplodeEffect", &KOVA_SeedCountFlower::ExplodeEffect)
      .doc("burst effect, created world-aligned where the seed bursts; required")
      .field("SeedsSpawn", &KOVA_SeedCountFlower::SeedsSpawn)
      .doc("the seed scattered 9 times, each copy world-aligned at its own random offset; required");
}

void KOVA_SeedCountFlower::onStart() { startSequence(GrenadeStart()); }

Sequence KOVA_SeedCountFlower::GrenadeStart() {
  co_await waitSeconds(0.5f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // Each pass draws a new offset from the same burst point, so the copies spread around it and do
  // not drift away from one another's positions.
  for (int i = 0; i < 9; ++i) scatter(engine(), SeedsSpawn, at);
  engine().destroy(object());
}

void KOVA_SeedCountFruit::describe(Describer<KOVA_SeedCountFruit>& d) {
  d.summary(
       "A seed that bursts 0.5 s after its first frame: an effect, then its four seeds twice each, scattered up to "
       "3 m around and 1 to 4 m above")
      .field("ExplodeEffect", &KOVA_SeedCountFruit::ExplodeEffect)
      .doc("burst effect, created world-aligned where the seed bursts; required")
      .field("SeedsSpawnA", &KOVA_SeedCountFruit::SeedsSpawnA)
      .doc("first of the four seeds scattered, twice; required")
      .field("SeedsSpawnB", &KOVA_SeedCountFruit::SeedsSpawnB)
      .doc("second of the four seeds scattered, twice; required")
      .field("SeedsSpawnC", &KOVA_SeedCountFruit::SeedsSpawnC)
      .doc("third of the four seeds scattered, twice; required")
      .field("SeedsSpawnD", &KOVA_SeedCountFruit::SeedsSpawnD)
      .doc("fourth of the four seeds scattered, twice; required");
}

void KOVA_SeedCountFruit::onStart() { startSequence(GrenadeStart()); }

Sequence KOVA_SeedCountFruit::GrenadeStart() {
  co_await waitSeconds(0.5f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // The rounds form the outer loop, which gives A, B, C, D and then the same again. Swapping the
  // loops would give A, A, B, B and so on, and pair the seeds with different random offsets.
  for (int round = 0; round < 2; ++round) {
    // Pointers let one loop walk four separate fields without copying the references.
    for (const AssetRef<Template>* seed : {&SeedsSpawnA, &SeedsSpawnB, &SeedsSpawnC, &SeedsSpawnD}) {
      scatter(engine(), *seed, at);
    }
  }
  engine().destroy(object());
}

void KOVA_SeedCountShort::describe(Describer<KOVA_SeedCountShort>& d) {
  d.summary("A seed that bursts 0.4 s after its first frame into an effect and one of three objects, world-aligned")
      .field("SpawnObject", &KOVA_SeedCountShort::SpawnObject)
      .doc("what the burst creates; one of the first three is drawn, so it needs at least three")
      .field("ExplodeEffect", &KOVA_SeedCountShort::ExplodeEffect)
      .doc("burst effect, created world-aligned where the seed bursts; required");
}

void KOVA_SeedCountShort::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountShort::SpawnStart() {
  co_await waitSeconds(0.4f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // Draws index 0, 1 or 2 whatever the length of the list, so elements from index 3 on are not
  // used here.
  spawnAt(engine(), pickTemplate(engine(), SpawnObject, 3), at, Vec3(0.0f));
  engine().destroy(object());
}

void KOVA_SeedCountSimple::describe(Describer<KOVA_SeedCountSimple>& d) {
  d.summary(
       "A seed that bursts 0.8 to 2.0 s (drawn) after its first frame into an effect and one of three objects, "
       "turned to a random heading")
      .field("SpawnObject", &KOVA_SeedCountSimple::SpawnObject)
      .doc("what the burst creates; one of the first three is drawn, so it needs at least three")
      .field("ExplodeEffect", &KOVA_SeedCountSimple::ExplodeEffect)
      .doc("burst effect, created world-aligned where the seed bursts; required");
}

void KOVA_SeedCountSimple::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountSimple::SpawnStart() {
  // The delay is itself a random draw, so seeds created together can burst at different moments.
  co_await waitSeconds(engine().random().range(0.8f, 2.0f));
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // Picked in its own statement so that the template is drawn before the heading; as two arguments
  // of one call, their order would be unspecified.
  const Template& made = pickTemplate(engine(), SpawnObject, 3);
  spawnAt(engine(), made, at, Vec3(0.0f, randomHeading(engine()), 0.0f));
  engine().destroy(object());
}

void KOVA_SeedCountStar::describe(Describer<KOVA_SeedCountStar>& d) {
  d.summary(
       "A seed that bursts 2.5 s after its first frame into an effect, one of three extra effects and one of six "
       "objects, all world-aligned")
      .field("SpawnObject", &KOVA_SeedCountStar::SpawnObject)
      .doc("what the burst creates; one of the first six is drawn, so it needs at least six")
      .field("SpawnEffect", &KOVA_SeedCountStar::SpawnEffect)
      .doc("the extra effects; one of the first three is drawn, so it needs at least three")
      .field("ExplodeEffect", &KOVA_SeedCountStar::ExplodeEffect)
      .doc("burst effect, created world-aligned where the seed bursts; required");
}

void KOVA_SeedCountStar::onStart() { startSequence(SpawnStart()); }

Sequence KOVA_SeedCountStar::SpawnStart() {
  co_await waitSeconds(2.5f);
  const Vec3 at = transform().position();
  spawnEffect(engine(), ExplodeEffect, at);
  // The extra effect is drawn before the object, each from its own list: draws of 1 and 5 create
  // SpawnEffect[1] and SpawnObject[5].
  spawnAt(engine(), pickTemplate(engine(), SpawnEffect, 3), at, Vec3(0.0f));
  spawnAt(engine(), pickTemplate(engine(), SpawnObject, 6), at, Vec3(0.0f));
  engine().destroy(object());
}

// The sequence is started before the holder is looked up. This order works because seedCountDown
// waits before it first reads scriptHolder; a read placed ahead of that wait could see the old
// value.
template <class Self>
void WorldChangeSeed<Self>::onStart() {
  this->startSequence(seedCountDown());
  scriptHolder = this->scene().findWithTag("scriptHolder");
}

// Shared burst of the two world-changing seeds, with flip as the step each subclass supplies. flip
// is a virtual call on this component, so it comes before the seed's own destruction.
template <class Self>
Sequence WorldChangeSeed<Self>::seedCountDown() {
  co_await waitSeconds(0.6f);
  spawnEffect(this->engine(), explodeEffect, this->transform().position());
  flip(*scriptHolder);
  this->engine().destroy(this->object());
}

// The member bodies live in this source file, so a further world-changing seed has to be
// instantiated here as well.
template class WorldChangeSeed<KOVA_SeedCountTimeOfDay>;
template class WorldChangeSeed<KOVA_SeedCountWeather>;

void KOVA_SeedCountTimeOfDay::describe(Describer<KOVA_SeedCountTimeOfDay>& d) {
  describeSwitch(d.summary(
      "A seed that bursts 0.6 s after its first frame and flips day and night once, through the object tagged "
      "\"scriptHolder\""));
}

void KOVA_SeedCountWeather::describe(Describer<KOVA_SeedCountWeather>& d) {
  describeSwitch(
      d.summary("A seed that bursts 0.6 s after its first frame and flips the weather once, through the object tagged "
                "\"scriptHolder\""));
}

namespace {

// Finds the wanted switch component on the holder. When there is none it throws an error naming
// the holder's path and the switch type, so callers get a reference and need no null check.
template <class Switch>
Switch& switchOn(SceneObject& holder) {
  Switch* s = holder.getComponent<Switch>();
  if (!s) throw std::runtime_error(fmt::format("'{}' has no {}", holder.path(), Switch::kTypeName));
  return *s;
}

}  // namespace

// The two flip versions differ just in the switch type they look up and the method they call on
// it.
void KOVA_SeedCountTimeOfDay::flip(SceneObject& holder) { switchOn<KOVA_Toggle_TimeOfDay>(holder).timeOfDayChange(); }

void KOVA_SeedCountWeather::flip(SceneObject& holder) { switchOn<KOVA_Toggle_Weather>(holder).weatherChange(); }

}  // namespace fernway
