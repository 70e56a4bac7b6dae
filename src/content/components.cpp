/*
 * Fills a registry with the component classes of the engine and the shell, then hands it to
 * registerLocomotionComponents for the rest. Each class is passed as a template argument, so its
 * full header has to be included here.
 */
#include "content/components.hpp"

#include "content/world_button.hpp"
#include "locomotion/locomotion.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/configurable_joint.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/screen_fader.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

// The catalogue lists whatever its registry holds, so adding or removing a line here changes its
// output, and docs/components.md then has to be generated again.
void registerAllComponents(ComponentRegistry& registry) {
  // Engine layer.
  registry.add<AudioListener>();
  registry.add<AudioSource>();
  registry.add<BoxCollider>();
  registry.add<Camera>();
  registry.add<CameraRig>();
  registry.add<Canvas>();
  registry.add<ColorGrading>();
  registry.add<CapsuleCollider>();
  registry.add<CharacterController>();
  registry.add<ConfigurableJoint>();
  registry.add<Light>();
  registry.add<LineRenderer>();
  registry.add<MeshCollider>();
  registry.add<MeshFilter>();
  registry.add<MeshRenderer>();
  registry.add<RenderSettings>();
  registry.add<Rigidbody>();
  registry.add<ScreenFade>();
  registry.add<SphereCollider>();
  registry.add<Text>();
  // Declared in the content folder, not under platform, although it is registered with the engine
  // classes.
  registry.add<WorldButton>();
  // Application shell.
  registry.add<KOVA_UI_LoadLevel>();
  registry.add<VRFadeScript>();
  // Locomotion.
  registerLocomotionComponents(registry);
}

}  // namespace fernway
