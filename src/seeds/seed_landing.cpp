/*
 * Turns a seed's trigger contact into a plant: the tag of the touched object selects the reaction,
 * pickTemplate draws a plant, spawnAt places it where the seed is, and the seed then destroys
 * itself. KOVA_SeedSpawn and the DelayedGrowSeed types run this as a sequence that waits once
 * between the spawn and the destroy, while KOVA_DropSeed and KOVA_DropSeedFruit do both inside the
 * trigger call. The spawn comes first in each of them, because it reads the transform of the
 * object that is about to go.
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

}  // namespace

const Template& pickTemplate(Engine& engine, const std::vector<AssetRef<Template>>& list, int choices) {
  const int index = engine.random().range(0, choices);
  // The test is on the drawn index, not on the list's length beforehand: with two entries and
  // `choices` of 3, draws of 0 and 1 succeed and a draw of 2 throws. Entries from index `choices`
  // onward are never drawn.
  if (index >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(index)]) {
    throw std::runtime_error(
        fmt::format("template {} of {} is missing: the list needs {} templates", index, list.size(), choices));
  }
  return *list[static_cast<std::size_t>(index)];
}

SceneObject& spawnAt(Engine& engine, const Template& original, const Vec3& position, const Vec3& degrees) {
  return engine.instantiate(original.root(), position, fromEuler(degrees));
}

SceneObject& spawnEffect(Engine& engine, const AssetRef<Template>& effect, const Vec3& position) {
  if (!effect) throw std::runtime_error("an effect template is not set");
  // Quat takes w first, so this is the identity rotation.
  return engine.instantiate(effect->root(), position, Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

float randomHeading(Engine& engine) { return static_cast<float>(engine.random().range(0, 360)); }

void KOVA_SeedSpawn::describe(Describer<KOVA_SeedSpawn>& d) {
  d.field("SpawnObject", &KOVA_SeedSpawn::SpawnObject)
      .field("EffectOnDestroyZone", &KOVA_SeedSpawn::EffectOnDestroyZone);
}

void KOVA_SeedSpawn::onTriggerEnter(Collider& other) {
  if (other.object().compareTag(kGrowTag)) {
    startSequence(WaitForSpawn());
  } else if (other.object().compareTag(kLostTag)) {
    startSequence(DestroyZone());
  }
}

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

template <class Self>
void DelayedGrowSeed<Self>::onTriggerEnter(Collider& other) {
  if (other.object().compareTag(kGrowTag)) this->startSequence(WaitForSpawn());
}

template <class Self>
Sequence DelayedGrowSeed<Self>::WaitForSpawn() {
  Engine& e = this->engine();
  const Template& plant = pickTemplate(e, SpawnGrowObject, 3);
  spawnAt(e, plant, this->transform().position(), Vec3(0.0f, randomHeading(e), 0.0f));
  co_await waitSeconds(0.0f);
  this->engine().destroy(this->object());
}

// The member bodies live in this source file, so each Self needs an explicit instantiation here; a
// further seed type without one would compile against the header and then fail to link.
template class DelayedGrowSeed<KOVA_VisSeed>;
template class DelayedGrowSeed<KOVA_VisDropSeed>;

void KOVA_DropSeed::describe(Describer<KOVA_DropSeed>& d) {
  d.field("SpawnGrowObject", &KOVA_DropSeed::SpawnGrowObject);
}

void KOVA_DropSeed::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag(kGrowTag)) return;
  const Template& plant = pickTemplate(engine(), SpawnGrowObject, 3);
  spawnAt(engine(), plant, transform().position(), Vec3(0.0f, randomHeading(engine()), 0.0f));
  engine().destroy(object());
}

void KOVA_DropSeedFruit::describe(Describer<KOVA_DropSeedFruit>& d) {
  d.field("SpawnGrowObject", &KOVA_DropSeedFruit::SpawnGrowObject);
}

void KOVA_DropSeedFruit::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag(kGrowTag)) return;
  const Template& plant = pickTemplate(engine(), SpawnGrowObject, 4);
  Random& random = engine().random();
  // Separate locals fix the order of the draws as X, heading, Z. C++ doesn't fix the order in
  // which call arguments are evaluated, so drawing inside the Vec3 call could give the same random
  // sequence to different axes.
  const auto tiltX = static_cast<float>(random.range(0, 45));
  const float heading = randomHeading(engine());
  const auto tiltZ = static_cast<float>(random.range(0, 45));
  spawnAt(engine(), plant, transform().position(), Vec3(tiltX, heading, tiltZ));
  engine().destroy(object());
}

}  // namespace fernway
