/*
 * Grows plants from seeds that touch tagged ground, and supplies the helpers for drawing a
 * template, creating it and leaving an effect. A trigger callback checks the tag, then a template
 * and a heading are drawn, the plant is created at the seed's position and the seed is destroyed.
 * Some seeds do this in a sequence that waits a frame before destroying; the drop seeds do it all
 * inside the callback. The random draws come from the engine's shared generator, so their order
 * affects later results.
 */
#include "seeds/seed_landing.hpp"

#include <stdexcept>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"

namespace fernway {

namespace {

constexpr const char* kGrowTag = "growcol";
constexpr const char* kLostTag = "Destroyzone";
constexpr const char* kDelayedGrowth =
    "A seed that grows one of three plants, turned to a random heading, where it touches ground tagged \"growcol\"; "
    "it goes a frame later";

}  // namespace

// Draws from the first choices entries and not from the whole list: with five templates and
// choices of 3, indices 3 and 4 are not reached. With two templates and choices of 3, draws of 0
// and 1 succeed and a draw of 2 throws, so a list that is too short shows up only on some draws.
// An unset entry throws in the same way.
const Template& pickTemplate(Engine& engine, const std::vector<AssetRef<Template>>& list, int choices) {
  const int index = engine.random().range(0, choices);
  if (index >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(index)]) {
    throw std::runtime_error(
        fmt::format("template {} of {} is missing: the list needs {} templates", index, list.size(), choices));
  }
  return *list[static_cast<std::size_t>(index)];
}

// Takes the rotation as Euler angles in degrees, so a plain heading is passed as (0, heading, 0).
SceneObject& spawnAt(Engine& engine, const Template& original, const Vec3& position, const Vec3& degrees) {
  return engine.instantiate(original.root(), position, fromEuler(degrees));
}

// Uses the identity rotation, so the effect ignores how the ending object was turned. An unset
// template throws before anything is created.
SceneObject& spawnEffect(Engine& engine, const AssetRef<Template>& effect, const Vec3& position) {
  if (!effect) throw std::runtime_error("an effect template is not set");
  return engine.instantiate(effect->root(), position, Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Draws a whole number of degrees from 0 to 359; 360 is left out because it would repeat 0.
float randomHeading(Engine& engine) { return static_cast<float>(engine.random().range(0, 360)); }

void KOVA_SeedSpawn::describe(Describer<KOVA_SeedSpawn>& d) {
  d.summary(
       "A seed that grows one of three plants where it touches ground tagged \"growcol\", or leaves an effect in a "
       "\"Destroyzone\"; it goes a frame later")
      .field("SpawnObject", &KOVA_SeedSpawn::SpawnObject)
      .doc("plant templates; one of the first three is drawn, so it needs at least three")
      .field("EffectOnDestroyZone", &KOVA_SeedSpawn::EffectOnDestroyZone)
      .doc("effect left, world-aligned, where the seed is lost in a \"Destroyzone\"; required");
}

// Triggers with neither tag are ignored, and the seed carries on.
void KOVA_SeedSpawn::onTriggerEnter(Collider& other) {
  if (other.object().compareTag(kGrowTag)) {
    startSequence(WaitForSpawn());
  } else if (other.object().compareTag(kLostTag)) {
    startSequence(DestroyZone());
  }
}

// The plant is created before the wait, at the point of contact, and the seed stays for one more
// frame. If the pick throws, neither the plant nor the destruction follows.
Sequence KOVA_SeedSpawn::WaitForSpawn() {
  const Template& plant = pickTemplate(engine(), SpawnObject, 3);
  spawnAt(engine(), plant, transform().position(), Vec3(0.0f, randomHeading(engine()), 0.0f));
  co_await waitSeconds(0.0f);
  engine().destroy(object());
}

Sequence KOVA_SeedSpawn::DestroyZone() {
  spawnEffect(engine(), EffectOnDestroyZone, transform().position());
  co_await waitSeconds(0.0f);
  engine().destroy(object());
}

// Unlike KOVA_SeedSpawn, this reacts to growing ground alone, so a \"Destroyzone\" has no effect
// on these seeds here.
template <class Self>
void DelayedGrowSeed<Self>::onTriggerEnter(Collider& other) {
  if (other.object().compareTag(kGrowTag)) this->startSequence(WaitForSpawn());
}

template <class Self>
Sequence DelayedGrowSeed<Self>::WaitForSpawn() {
  Engine& e = this->engine();
  // Picking in a separate statement keeps the template draw ahead of the heading draw.
  const Template& plant = pickTemplate(e, SpawnGrowObject, 3);
  spawnAt(e, plant, this->transform().position(), Vec3(0.0f, randomHeading(e), 0.0f));
  co_await waitSeconds(0.0f);
  this->engine().destroy(this->object());
}

// Both seed types share the bodies above, which are visible in this source file alone, so each
// type is instantiated here.
template class DelayedGrowSeed<KOVA_VisSeed>;
template class DelayedGrowSeed<KOVA_VisDropSeed>;

void KOVA_VisSeed::describe(Describer<KOVA_VisSeed>& d) { describeGrowth(d.summary(kDelayedGrowth)); }

void KOVA_VisDropSeed::describe(Describer<KOVA_VisDropSeed>& d) { describeGrowth(d.summary(kDelayedGrowth)); }

void KOVA_DropSeed::describe(Describer<KOVA_DropSeed>& d) {
  d.summary(
       "A seed that grows one of three plants, turned to a random heading, where it touches ground tagged "
       "\"growcol\"; it goes at once")
      .field("SpawnGrowObject", &KOVA_DropSeed::SpawnGrowObject)
      .doc("plant templates; one of the first three is drawn, so it needs at least three");
}

// Runs without a sequence, so the plant is created and the seed's destruction requested in the
// same callback. The seed's position is read before that request.
void KOVA_DropSeed::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag(kGrowTag)) return;
  const Template& plant = pickTemplate(engine(), SpawnGrowObject, 3);
  spawnAt(engine(), plant, transform().position(), Vec3(0.0f, randomHeading(engine()), 0.0f));
  engine().destroy(object());
}

void KOVA_DropSeedFruit::describe(Describer<KOVA_DropSeedFruit>& d) {
  d.summary(
       "A seed that grows one of four plants, turned to a random heading and tilted 0 to 44 degrees about X and Z, "
       "where it touches ground tagged \"growcol\"; it goes at once")
      .field("SpawnGrowObject", &KOVA_DropSeedFruit::SpawnGrowObject)
      .doc("plant templates; one of the first four is drawn, so it needs at least four");
}

void KOVA_DropSeedFruit::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag(kGrowTag)) return;
  const Template& plant = pickTemplate(engine(), SpawnGrowObject, 4);
  Random& random = engine().random();
  // The three angles are drawn in the order X tilt, heading, Z tilt, each in its own statement
  // because the order of constructor arguments in parentheses is unspecified. Draws of 10, 200 and
  // 44 give a rotation of (10, 200, 44) degrees. The tilts are whole degrees and not negative, so
  // plants do not lean the opposite way about either axis.
  const auto tiltX = static_cast<float>(random.range(0, 45));
  const float heading = randomHeading(engine());
  const auto tiltZ = static_cast<float>(random.range(0, 45));
  spawnAt(engine(), plant, transform().position(), Vec3(tiltX, heading, tiltZ));
  engine().destroy(object());
}

}  // namespace fernway
