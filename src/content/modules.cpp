/*
 * Keeps one table of component modules and runs every module-wide job as a loop over it.
 * Registration must come before scene files are read, since their component types are looked up in
 * the registry; the scene checks run on a scene already read.
 */
#include "content/modules.hpp"

#include "environment/environment.hpp"
#include "hands/hands.hpp"
#include "locomotion/locomotion.hpp"
#include "music/music.hpp"
#include "platform/anim/anim.hpp"
#include "platform/audio/audio.hpp"
#include "platform/flock/flock.hpp"
#include "platform/herd/herd.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vegetation/vegetation.hpp"
#include "platform/xr/xr.hpp"
#include "seeds/seeds.hpp"
#include "shell/shell.hpp"

namespace fernway {

namespace {

// Rows with two entries have no scene check. The order here is the order of registration and of
// the checks.
constexpr ComponentModule kModules[] = {
    {"audio", registerAudioComponents},
    {"physics", registerPhysicsComponents},
    {"render", registerRenderComponents},
    {"vegetation", registerVegetationComponents},
    {"ui", registerUiComponents},
    {"xr", registerXrComponents},
    {"shell", registerShellComponents, checkShellScene},
    {"locomotion", registerLocomotionComponents, checkLocomotionScene},
    {"anim", registerAnimComponents},
    {"flock", registerFlockComponents},
    {"environment", registerEnvironmentComponents, checkEnvironmentScene},
    {"seeds", registerSeedsComponents},
    {"hands", registerHandsComponents},
    {"environment", registerEnvironmentComponents},
    {"music", registerMusicComponents},
    {"herd", registerHerdComponents},
};

}  // namespace

// The span points into the static table, so it stays valid as long as the program runs.
std::span<const ComponentModule> componentModules() { return kModules; }

void registerAllComponents(ComponentRegistry& registry) {
  for (const ComponentModule& m : kModules) m.registerComponents(registry);
}

SceneFindings checkScene(const Scene& scene, const SceneList& list) {
  SceneFindings found;
  for (const ComponentModule& m : kModules) {
    // checkScene is optional, so it is tested before the call.
    if (m.checkScene) m.checkScene(scene, list, found);
  }
  return found;
}

}  // namespace fernway
