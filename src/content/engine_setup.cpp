/*
 * Installs the platform services in an engine and then registers the component classes. It has to
 * run before loadContent, which asks the engine for its AssetLibrary and hands the registry to the
 * scene reader.
 */
#include "content/engine_setup.hpp"

#include "content/asset_library.hpp"
#include "content/modules.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/herd/herd.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/render/overlay.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/headset.hpp"
#include "shell/load_failure_notice.hpp"
#include "shell/store_notice.hpp"

namespace fernway {

void setUpEngine(Engine& engine) {
  engine.install<Headset>();
  engine.install<PhysicsWorld>();
  engine.install<NavMesh>();
  engine.install<Herd>();
  engine.install<Tweens>();
  engine.install<WorldPointer>();
  engine.install<Overlay>();
  engine.install<AudioSystem>().keepHistory(false);
  engine.install<AssetLibrary>();
  engine.install<LoadFailureNotice>();
  engine.install<Preferences>();
  engine.install<Analytics>();
  engine.install<StoreNotice>();
  engine.install<WorldMotion>();
  // Scene files are read against this registry, so a class that is not registered by the time a
  // scene loads cannot be found by name.
  registerAllComponents(engine.registry());
}

}  // namespace fernway
