/*
 * Connects the locomotion components to the rest of the program: one function enters their types
 * in the registry, the other looks through a scene for teleports that lack a reference they need.
 */
#include "locomotion/locomotion.hpp"

#include <fmt/format.h>

#include "platform/core/reflection.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

void registerLocomotionComponents(ComponentRegistry& registry) {
  registry.add<VRMovementOculus>();
  registry.add<VROculusRotate>();
  registry.add<LineArcSystem>();
  registry.add<VROculusTeleport>();
  registry.add<VROculusBlink>();
  registry.add<VROculusStrafe>();
  registry.add<VROculusDragMovement>();
  registry.add<VROculusRubberBand>();
  registry.add<VROculusThrusters>();
  registry.add<VROculusThrowTeleporter>();
  registry.add<TeleportThrower>();
  registry.add<KOVA_LocomotionSwitch>();
  registry.add<KOVA_TeleportCheckerMessage>();
  registry.add<SetCorrectCameraHeight>();
  registry.add<EscapeAndRecenter>();
  registry.add<PlayerRespawnManager>();
  registry.add<PlayerKillZones>();
  registry.add<MovementSFX>();
  registry.add<ComfortVignette>();
}

// Asks each teleport itself through unassignedReference, so the rule for what is required stays in
// one place. It only adds warnings and changes nothing in the scene.
void checkLocomotionScene(const Scene& scene, const SceneList&, SceneFindings& found) {
  for (const Component* c : scene.components()) {
    const auto* teleport = dynamic_cast<const VROculusTeleport*>(c);
    if (!teleport) continue;
    // The answer names a single field, so a teleport adds at most one warning however many
    // references it lacks.
    if (const auto missing = teleport->unassignedReference()) {
      found.warnings.push_back(
          fmt::format("'{}' (VROculusTeleport.{}): {}", teleport->object().path(), missing->field, missing->line));
    }
  }
}

}  // namespace fernway
