/*
 * Adds each locomotion component type to the registry it is given, in one call and without
 * creating any component. A new component type needs its own line here, or this call will not make
 * it known to the registry.
 */
#include "locomotion/locomotion.hpp"

#include "platform/core/reflection.hpp"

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
}

}  // namespace fernway
