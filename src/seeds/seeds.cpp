/*
 * Hands the component types of the seed headers to the registry in a single call. The add lines
 * share nothing but the registry passed in, and a new seed component takes part in this
 * registration only once it has a line of its own here.
 */
#include "seeds/seeds.hpp"

#include "platform/core/reflection.hpp"
#include "seeds/grabbable_seeds.hpp"
#include "seeds/growth.hpp"
#include "seeds/lifetimes.hpp"
#include "seeds/seed_bursts.hpp"
#include "seeds/seed_choice.hpp"
#include "seeds/seed_landing.hpp"

namespace fernway {

void registerSeedsComponents(ComponentRegistry& registry) {
  registry.add<KOVAGO_SelectSeed>();
  registry.add<KOVAGO_SelectSeedIcon>();
  registry.add<KOVA_DisableIcon>();
  registry.add<KOVA_GO_FireSeed>();
  registry.add<KOVA_AudioSeedFire>();
  registry.add<KOVA_SeedSpawn>();
  // This type and KOVA_VisDropSeed share the DelayedGrowSeed template, whose out-of-line members
  // are instantiated in seed_landing.cpp for these two alone. Another variant needs an
  // instantiation there as well as an add line here.
  registry.add<KOVA_VisSeed>();
  registry.add<KOVA_VisDropSeed>();
  registry.add<KOVA_DropSeed>();
  registry.add<KOVA_DropSeedFruit>();
  registry.add<SpawningManager>();
  registry.add<KOVA_LimitLarge>();
  registry.add<KOVA_LimitMedium>();
  registry.add<KOVA_LimitSmall>();
  registry.add<KOVA_LimitSpecial>();
  registry.add<KOVA_GrowObject>();
  registry.add<KOVA_GrowObject_Large>();
  registry.add<KOVA_GrowObject_Medium>();
  registry.add<KOVA_GrowObject_Small>();
  registry.add<KOVA_ObjectCountLarge>();
  registry.add<KOVA_ObjectCountMedium>();
  registry.add<KOVA_ObjectCountSmall>();
  registry.add<KOVA_ObjectCountSpecial>();
  registry.add<KOVA_SeedObjectScaleAnim>();
  registry.add<KOVA_SeedCountFlower>();
  registry.add<KOVA_SeedCountFruit>();
  registry.add<KOVA_SeedCountShort>();
  registry.add<KOVA_SeedCountSimple>();
  registry.add<KOVA_SeedCountStar>();
  registry.add<KOVA_SeedCountTimeOfDay>();
  registry.add<KOVA_SeedCountWeather>();
  registry.add<KOVA_KillTimer>();
  registry.add<KillTimer>();
  registry.add<KillTimerPlusEffect>();
  registry.add<KOVA_ObjectDestroy>();
  registry.add<KOVA_PlanetDestroy>();
  registry.add<SeedScript>();
  registry.add<SimpleSeed>();
  registry.add<SpawnedObjectSystem>();
  registry.add<SpawnedObject>();
  registry.add<ClusterSpawner>();
}

}  // namespace fernway
