/*
 * Joins the environment components to the engine: one function enters their types in the component
 * registry, the other searches a scene for creature calls without a caption and adds warnings to
 * the findings. The search leaves the scene unchanged and passes one set of reported clips through
 * all its calls of checkCalls, so a clip is reported once for the whole scene.
 */
#include "environment/environment.hpp"

#include <set>

#include <fmt/format.h>

#include "environment/ambient_motion.hpp"
#include "environment/ambient_sound.hpp"
#include "environment/facing.hpp"
#include "environment/time_of_day.hpp"
#include "environment/toggle_asset.hpp"
#include "environment/tree_sway.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene.hpp"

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

namespace {

void checkCalls(const Component& caller, const std::vector<AssetRef<AudioClip>>& calls,
                std::set<const AudioClip*>& reported, SceneFindings& found) {
  for (const AssetRef<AudioClip>& call : calls) {
    // The order matters: an empty reference is dropped before it is read, and captioned clips do
    // not enter the set. insert reports false for a clip already there, so one shared by five
    // creatures gives a single warning, naming the first caller found.
    if (!call || !call->caption.empty() || !reported.insert(call.get()).second) continue;
    found.warnings.push_back(
        fmt::format("'{}' ({}) calls with the sound '{}', which has no caption (give the clip a "
                    "caption in the assets)",
                    caller.object().path(), caller.typeInfo().name, call->name()));
  }
}

}  // namespace

void checkEnvironmentScene(const Scene& scene, const SceneList&, SceneFindings& found) {
  // Clips are told apart by address, so two different clips with the same name are both reported.
  std::set<const AudioClip*> reported;
  for (const Component* c : scene.components()) {
    // KOVA_RandomAudio plays clips too, but its list is not examined here.
    if (const auto* random = dynamic_cast<const KOVA_AnimalSoundRandom*>(c)) {
      checkCalls(*c, random->audioSources, reported, found);
    } else if (const auto* crow = dynamic_cast<const KOVA_Event_Crow*>(c)) {
      checkCalls(*c, crow->animalSounds, reported, found);
    }
  }
}

}  // namespace fernway
