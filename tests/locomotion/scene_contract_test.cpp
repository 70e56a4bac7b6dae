/*
 * Pins down the names and numbers through which scene data reaches the locomotion components. The
 * tests read the type descriptions, the component registry and the enum descriptions directly,
 * with no engine or scene running. Field lists are compared whole, class names are looked up in a
 * registry filled on the spot, and enum members are sampled by name and value. A rename in the
 * code therefore fails here before a scene has to be loaded.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locomotion/locomotion.hpp"

namespace fernway {
namespace {

// Keeps the order of the description. Comparing the result with a literal list therefore checks
// spelling, order and count at once: a field that is added, dropped or moved fails as surely as a
// renamed one.
std::vector<std::string> fieldNames(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const FieldInfo& f : type.fields) names.push_back(f.name);
  return names;
}

// Scene files name these fields and members; a misspelt one would refuse every scene using it.
TEST(LocomotionSceneContract, FieldsAreDescribedByTheirSceneNamesInOrder) {
  EXPECT_EQ(fieldNames(typeInfoOf<VRMovementOculus>()),
            (std::vector<std::string>{
                "oculusType",          "defaultLeft",   "defaultRight",      "ControlsOn",      "ForwardButton",
                "BackwardButton",      "canMove",       "MovementMode",      "gravityInDebug",  "headIsForward",
                "moveSpeed",           "PlayerGravity", "basicAcceleration", "fadeTime",        "yourRig",
                "AutoAssignTheRest",   "headRig",       "leftController",    "rightController", "myFade",
                "mainMovementOverRide"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusRotate>()),
            (std::vector<std::string>{"canRotate", "RotateOnHand", "copyHandFromMain", "invertHand", "RotationMode",
                                      "RotateButton", "fadeRotate", "rotateDegrees", "rotateTime", "slowRotateSpeed",
                                      "doubleTapTime"}));
}

TEST(LocomotionSceneContract, TheSchemesDescribeEveryFieldByItsSceneName) {
  using Names = std::vector<std::string>;
  // Names are compared letter for letter, including case, so spellings such as TeleMinDstance,
  // multipler and AppogeePoint have to stay exactly as they are in both places. A new field
  // belongs in its list at the same position as in the type's description.
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusTeleport>()),
            (Names{"TeleportButton", "canTeleport", "TeleportMode", "useArcTeleporter", "myLayers", "fadeTeleport",
                   "TeleMinDstance", "TeleMaxDistance", "theTag", "teleportTime", "forwardForce", "gravityRatio",
                   "lineResolution", "teleportLine", "canTeleportColor", "canNotTeleportColor", "teleportPoint"}));
  EXPECT_EQ(fieldNames(typeInfoOf<LineArcSystem>()), (Names{"myLine", "curveOffset", "smoothness", "AppogeePoint",
                                                            "Alpha", "TestMode", "LineStart", "LineEnd", "TestColor"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusBlink>()),
            (Names{"BlinkButton", "canBlink", "BlinkMode", "blinkDistance", "blinkMoveTime", "blinkPoint", "myLine",
                   "blinkLineColor", "myMask", "blinkLineBad", "noBlinking"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusStrafe>()), (Names{"useController"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusDragMovement>()), (Names{"DragVisual", "multipler", "invertControls"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusRubberBand>()),
            (Names{"DragPointL", "DragPointR", "RubberBandLineL", "RubberBandLineR", "maxRadius", "showLines",
                   "invertDirection"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusThrusters>()), (Names{"brakeButton", "speedAdd", "maxSpeedMulti", "drag",
                                                                "brakePower", "inverted", "reduceVelocityOnContact"}));
  EXPECT_EQ(fieldNames(typeInfoOf<VROculusThrowTeleporter>()),
            (Names{"TeleportButton", "CancelButton", "fadeTeleport", "teleportTime", "TeleportThrower"}));
  EXPECT_EQ(fieldNames(typeInfoOf<TeleportThrower>()), (Names{"isSelected", "addedThrowForce", "stayKinematic",
                                                              "TeleportOnContact", "sticksToObjects", "myTeleporter"}));
  EXPECT_EQ(fieldNames(typeInfoOf<KOVA_LocomotionSwitch>()),
            (Names{"toggleButton", "MovementFree", "MovementTeleport"}));
  EXPECT_EQ(fieldNames(typeInfoOf<KOVA_TeleportCheckerMessage>()),
            (Names{"MovementTeleport", "teleportHelp", "pointer"}));
  EXPECT_EQ(fieldNames(typeInfoOf<SetCorrectCameraHeight>()),
            (Names{"m_TrackingSpace", "m_StationaryCameraYOffset", "m_CameraFloorOffsetObject"}));
  EXPECT_EQ(fieldNames(typeInfoOf<PlayerRespawnManager>()), (Names{"respawnArea"}));
  EXPECT_EQ(fieldNames(typeInfoOf<MovementSFX>()), (Names{"amount", "timeScale", "rotateSpeed", "ShouldRotate",
                                                          "RandomRotation", "randomTimeScale", "rotationDirection"}));
}

TEST(LocomotionSceneContract, ScenesKnowTheComponentsByClassName) {
  // A fresh registry holds nothing that another test put there, so a hit below can come only from
  // the registration call. The lookups compare addresses: the registry has to hand back the very
  // object that typeInfoOf returns, and an equal copy would not pass.
  ComponentRegistry registry;
  registerLocomotionComponents(registry);
  EXPECT_EQ(registry.find("VRMovementOculus"), &typeInfoOf<VRMovementOculus>());
  EXPECT_EQ(registry.find("VROculusRotate"), &typeInfoOf<VROculusRotate>());
  const std::vector<std::pair<const char*, const TypeInfo*>> schemes = {
      {"VROculusTeleport", &typeInfoOf<VROculusTeleport>()},
      {"LineArcSystem", &typeInfoOf<LineArcSystem>()},
      {"VROculusBlink", &typeInfoOf<VROculusBlink>()},
      {"VROculusStrafe", &typeInfoOf<VROculusStrafe>()},
      {"VROculusDragMovement", &typeInfoOf<VROculusDragMovement>()},
      {"VROculusRubberBand", &typeInfoOf<VROculusRubberBand>()},
      {"VROculusThrusters", &typeInfoOf<VROculusThrusters>()},
      {"VROculusThrowTeleporter", &typeInfoOf<VROculusThrowTeleporter>()},
      {"TeleportThrower", &typeInfoOf<TeleportThrower>()},
      {"KOVA_LocomotionSwitch", &typeInfoOf<KOVA_LocomotionSwitch>()},
      {"KOVA_TeleportCheckerMessage", &typeInfoOf<KOVA_TeleportCheckerMessage>()},
      {"SetCorrectCameraHeight", &typeInfoOf<SetCorrectCameraHeight>()},
      {"EscapeAndRecenter", &typeInfoOf<EscapeAndRecenter>()},
      {"PlayerRespawnManager", &typeInfoOf<PlayerRespawnManager>()},
      {"PlayerKillZones", &typeInfoOf<PlayerKillZones>()},
      {"MovementSFX", &typeInfoOf<MovementSFX>()},
  };
  // A wrong entry does not stop the loop, so one run reports each class name that fails.
  for (const auto& [name, type] : schemes) EXPECT_EQ(registry.find(name), type) << name;
}

TEST(LocomotionSceneContract, EnumMembersAreNamedWithTheirValues) {
  // The case keeps a reference to the enum's description and not a copy. This relies on
  // describeEnum returning an object that outlives the table, since the loop below reads it after
  // the table is built.
  struct Case {
    const EnumInfo& info;
    const char* member;
    int value;
  };
  // The typed null pointer only selects the description for that enum; there is no object behind
  // it to read. Late members such as Keyboard at 6 and None at 7 make good samples, because a
  // member inserted ahead of them without an explicit value would shift their numbers.
  const std::vector<Case> cases = {
      {describeEnum(static_cast<const eControllerType*>(nullptr)), "Both", 2},
      {describeEnum(static_cast<const eHMD*>(nullptr)), "Go", 1},
      {describeEnum(static_cast<const eMovementMode*>(nullptr)), "Controller", 5},
      {describeEnum(static_cast<const eMovementMode*>(nullptr)), "Keyboard", 6},
      {describeEnum(static_cast<const eRotationMode*>(nullptr)), "TouchPadSwipe", 6},
      {describeEnum(static_cast<const eRotationMode*>(nullptr)), "None", 7},
      {describeEnum(static_cast<const TeleportType*>(nullptr)), "Tag", 3},
      {describeEnum(static_cast<const eBlinkMode*>(nullptr)), "HoldRelease", 1},
      {describeEnum(static_cast<const TrackingSpace*>(nullptr)), "RoomScale", 1},
  };
  for (const Case& c : cases) {
    const auto* found = c.info.find(c.member);
    // Has to stop the test here, because the next line reads through the pointer, which is null
    // for an unknown name.
    ASSERT_NE(found, nullptr) << c.info.name << "." << c.member;
    EXPECT_EQ(found->second, c.value) << c.info.name << "." << c.member;
  }
}

}  // namespace
}  // namespace fernway
