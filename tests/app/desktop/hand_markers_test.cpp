/*
 * Draws a scene with and without the hand marker pass and reads the centre pixel to tell whether a
 * hand was marked there. The headset system is installed before a rig is added, because addRig
 * sets the simulated hand poses through it.
 */
#include <gmock/gmock.h>

#include "app/desktop/hand_markers.hpp"
#include "gl/gl_fixture.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"

namespace fernway::testing {
namespace {

class HandMarkersTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    engine.install<Headset>();
  }
  // The right hand just ahead of the camera, the left one behind it.
  CameraRig& addRig() {
    CameraRig& rig = scene().createObject("Rig").addComponent<CameraRig>();
    SimulatedHeadset& device = engine.system<Headset>().simulated();
    device.setHandPose(Controller::RightTouch, {0, 0, 0.5f}, Quat(1, 0, 0, 0));
    device.setHandPose(Controller::LeftTouch, {0, 0, -5.0f}, Quat(1, 0, 0, 0));
    device.setConnected(Controller::Touch);
    return rig;
  }
};

TEST_F(HandMarkersTest, HandsAreDrawnAtTheRigsHandAnchorsOnceThePassIsAdded) {
  addCamera();
  CameraRig& rig = addRig();
  ASSERT_TRUE(rig.rightHandAnchor);
  frame();
  // Black without the pass shows that the red measured below comes from the markers and not from
  // the rig itself.
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
  renderer->addPass(gl::PassStage::Opaque, std::make_unique<desktop::HandMarkers>());
  frame();
  EXPECT_GT(centre()[0], 40);
}

TEST_F(HandMarkersTest, TheRigIsFoundAgainInANewScene) {
  renderer->addPass(gl::PassStage::Opaque, std::make_unique<desktop::HandMarkers>());
  addCamera();
  frame();  // no rig yet: nothing to mark
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
  // The reset drops the camera along with the scene, so a new one is added. The pass is not added
  // again: the same HandMarkers object, which found no rig before, must find this one.
  engine.resetScene();
  addCamera();
  addRig();
  frame();
  EXPECT_GT(centre()[0], 40);
}

}  // namespace
}  // namespace fernway::testing
