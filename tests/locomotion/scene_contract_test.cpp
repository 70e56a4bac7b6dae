#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locomotion/locomotion.hpp"

namespace fernway {
namespace {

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

TEST(LocomotionSceneContract, ScenesKnowTheComponentsByClassName) {
  ComponentRegistry registry;
  registerLocomotionComponents(registry);
  EXPECT_EQ(registry.find("VRMovementOculus"), &typeInfoOf<VRMovementOculus>());
  EXPECT_EQ(registry.find("VROculusRotate"), &typeInfoOf<VROculusRotate>());
}

TEST(LocomotionSceneContract, EnumMembersAreNamedWithTheirValues) {
  struct Case {
    const EnumInfo& info;
    const char* member;
    int value;
  };
  const std::vector<Case> cases = {
      {describeEnum(static_cast<const eControllerType*>(nullptr)), "Both", 2},
      {describeEnum(static_cast<const eHMD*>(nullptr)), "Go", 1},
      {describeEnum(static_cast<const eMovementMode*>(nullptr)), "Controller", 5},
      {describeEnum(static_cast<const eMovementMode*>(nullptr)), "Keyboard", 6},
      {describeEnum(static_cast<const eRotationMode*>(nullptr)), "TouchPadSwipe", 6},
      {describeEnum(static_cast<const eRotationMode*>(nullptr)), "None", 7},
  };
  for (const Case& c : cases) {
    const auto* found = c.info.find(c.member);
    ASSERT_NE(found, nullptr) << c.info.name << "." << c.member;
    EXPECT_EQ(found->second, c.value) << c.info.name << "." << c.member;
  }
}

}  // namespace
}  // namespace fernway
