// The shipped scripts, played on the shipped content as the program plays them.
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"

#include "locomotion/arc_teleport.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/scene_object.hpp"
#include "shell/fader/screen_fader.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

// Each fixture test starts a scene with its script, steps the clock to chosen moments and compares
// the rig, the marker and the movement components with what was noted earlier. The last test
// instead hands whole command lines to runFernway and judges the exit code, the printed summary
// and the screenshot.
class ScriptedRun : public ShippedRunTest {
 protected:
  ScriptedRun() : ShippedRunTest(1) {}
  // Looks the rig up anew on each call and dereferences the result unchecked, so call it only
  // after start() has loaded a scene that has the tag.
  SceneObject& rig() { return *engine().scene().findWithTag("Player"); }
  // The meadow's walking and teleporting core, which the pause menu switches off.
  SceneObject& movement() { return *engine().scene().findPath("PlayerRig/Movement"); }
};

TEST_F(ScriptedRun, TheMeadowTeleportLandsTheRigOnTheMarkerBehindAFade) {
  ASSERT_TRUE(start("Meadow", "meadow-teleport.yaml"));
  // Noted before any frame runs, because the teleport moves the rig and the distance below is
  // measured from here.
  const Vec3 start = rig().transform().position();
  auto* teleport = movement().getComponent<VROculusTeleport>();
  ASSERT_NE(teleport, nullptr);
  runUntil(3.25);
  ASSERT_TRUE(teleport->aiming());
  Transform& marker = *teleport->teleportPoint;
  ASSERT_TRUE(marker.object().activeSelf()) << "the arc shows a valid spot on the meadow's mesh";
  // Copied while the player still aims, since the marker is switched off once the teleport is
  // done.
  const Vec3 landing = marker.position();
  EXPECT_GT(landing.z, start.z + 3.0f);

  runUntil(3.52);
  const auto* core = movement().getComponent<VRMovementOculus>();
  EXPECT_TRUE(core->myFade->fading());
  const Vec3 placed = rig().transform().position();
  EXPECT_NEAR(placed.x, landing.x, 0.05f);
  EXPECT_NEAR(placed.z, landing.z, 0.05f);
  // The rig stands GetHeight() above the marker, so only y carries an offset; x and z must match
  // within 5 cm.
  EXPECT_NEAR(placed.y, landing.y + core->GetHeight(), 0.05f);
  EXPECT_FALSE(marker.object().activeSelf());
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

TEST_F(ScriptedRun, TheMovementLabSwitchesFromWalkingToTeleportingAndJumps) {
  ASSERT_TRUE(start("MovementLab", "movement-lab-switch.yaml"));
  SceneObject* free = engine().scene().findPath("PlayerRig/FreeMovement");
  SceneObject* teleporting = engine().scene().findPath("PlayerRig/TeleportMovement");
  ASSERT_TRUE(free && teleporting);
  auto* teleport = teleporting->getComponent<VROculusTeleport>();
  ASSERT_NE(teleport, nullptr);
  const Vec3 start = rig().transform().position();
  // The switch falls between 0.9 s and 1.2 s, so the two stops see the components before and after
  // it.
  runUntil(0.9);
  EXPECT_TRUE(free->getComponent<VRMovementOculus>()->enabled());
  EXPECT_FALSE(teleport->enabled());

  runUntil(1.2);
  EXPECT_FALSE(free->getComponent<VRMovementOculus>()->enabled());
  EXPECT_FALSE(free->getComponent<VROculusRotate>()->enabled());
  EXPECT_TRUE(teleporting->getComponent<VRMovementOculus>()->enabled());
  EXPECT_TRUE(teleport->enabled());

  runUntil(2.25);
  ASSERT_TRUE(teleport->teleportPoint->object().activeSelf());
  // Read 0.27 s before the landing check, while the marker is still shown and the rig has not yet
  // moved.
  const Vec3 landing = teleport->teleportPoint->position();
  runUntil(2.52);
  EXPECT_NEAR(rig().transform().position().z, landing.z, 0.05f);
  EXPECT_GT(rig().transform().position().z, start.z + 3.0f);
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

// The README's two commands, as the program runs them.
TEST(ScriptedRunCommands, TheReadmesMovementCommandsRunCleanly) {
  namespace fs = std::filesystem;
  const fs::path shot = fs::temp_directory_path() / ("fernway-aim-" + std::to_string(getpid()) + ".png");
  // A picture left by an earlier process with the same id would satisfy the exists check even if
  // this run wrote none.
  fs::remove(shot);
  const std::string dir = FERNWAY_SOURCE_DIR;
  const std::vector<std::vector<std::string>> commands = {
      {"fernway", "--scene", "Meadow", "--headless", "--script", dir + "/content/scripts/meadow-teleport.yaml",
       "--screenshot", shot.string(), "--seconds", "3.3"},
      {"fernway", "--scene", "MovementLab", "--headless", "--script",
       dir + "/content/scripts/movement-lab-switch.yaml"},
  };
  for (const auto& args : commands) {
    // The pointers refer to the strings in args, which outlive the call; argv has no closing null,
    // so its size is what bounds it.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(runFernway(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("0 warnings, 0 errors"));
    // args[2] is the scene name in both commands, and only the Meadow one asks for a picture.
    // Where the output reports no OpenGL context, none is expected.
    if (out.str().find("No OpenGL context") == std::string::npos && args[2] == "Meadow") {
      EXPECT_TRUE(fs::exists(shot));
    }
  }
  fs::remove(shot);
}

}  // namespace
}  // namespace fernway::testing
