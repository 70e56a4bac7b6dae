#include "environment/environment.hpp"

#include "environment/ambient_motion.hpp"
#include "environment/ambient_sound.hpp"
#include "environment/facing.hpp"
#include "environment/time_of_day.hpp"
#include "environment/toggle_asset.hpp"
#include "environment/tree_sway.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

void registerEnvironmentComponents(ComponentRegistry& registry) {
  registry.add<KOVA_Toggle_TimeOfDay>();
  registry.add<KOVA_Toggle_Weather>();
  registry.add<TimeLord>();
  registry.add<KOVA_Waves>();
  registry.add<KOVA_LeafWave>();
  registry.add<KOVA_Caustics_Anim>();
  registry.add<KOVA_FadeObject>();
  registry.add<Animate>();
  registry.add<Waterfall_Scroll_Quest>();
  registry.add<StandardWater>();
  registry.add<SetColorRandom>();
  registry.add<KOVA_AnimalSoundRandom>();
  registry.add<KOVA_RandomAudio>();
  registry.add<KOVA_Event_Crow>();
  registry.add<KOVA_CameraFacing>();
  registry.add<Facing>();
  registry.add<FacingAsset>();
  registry.add<LookAtCamera>();
  registry.add<KOVA_CullLayer>();
  registry.add<ToggleObjects>();
  registry.add<ToggleAsset>();
  registry.add<TreeSway>();
}

}  // namespace fernway
