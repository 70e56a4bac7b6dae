/*
 * Checks components that turn objects towards or away from the main camera, along with the
 * cull-distance and toggle-key helpers. The fixture places a tagged camera before each test body
 * runs; tests then move it or add objects, run frames, and measure the angle between an object's
 * forward axis and a point. Instant facers are judged after two frames, tweened and smoothed ones
 * after a couple of seconds.
 */
#include "environment/facing.hpp"

#include "environment/environment_fixture.hpp"

namespace fernway::testing {
namespace {

class FacingTest : public EnvironmentTest {
 protected:
  // Initialised by a call that needs scene(), which works because the base fixture is fully built
  // before this member.
  SceneObject& camera = makeCamera();

  SceneObject& makeCamera() {
    SceneObject& o = scene().createObject("Head");
    o.setTag("MainCamera");
    o.transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    o.addComponent<Camera>();
    return o;
  }

  // Degrees between the forward axis and the direction to the point: 0 when looking straight at
  // it, 180 when turned away. The point must differ from the object's position, or normalize
  // divides by zero. The clamp is needed because rounding can push the dot product just past 1,
  // where acos returns NaN.
  static float angleTo(const Transform& t, const Vec3& point) {
    const Vec3 to = glm::normalize(point - t.position());
    return glm::degrees(std::acos(std::clamp(glm::dot(t.forward(), to), -1.0f, 1.0f)));
  }
};

TEST_F(FacingTest, EachInstantFacerPointsAtTheCameraAsItMoves) {
  SceneObject& sign = scene().createObject("Sign");
  sign.transform().setPosition(Vec3(5.0f, 0.0f, 5.0f));
  sign.addComponent<KOVA_CameraFacing>();
  SceneObject& tree = scene().createObject("Tree");
  tree.transform().setPosition(Vec3(-4.0f, 0.0f, 2.0f));
  tree.addComponent<LookAtCamera>();
  SceneObject& rock = scene().createObject("Rock");
  rock.transform().setPosition(Vec3(0.0f, 0.0f, -6.0f));
  rock.addComponent<FacingAsset>().alwaysFace = true;
  // The second position shows that the facers follow the camera instead of turning once at the
  // start.
  for (const Vec3& p : {Vec3(0.0f, 1.6f, 0.0f), Vec3(3.0f, 1.6f, -2.0f)}) {
    camera.transform().setPosition(p);
    runFrames(2);
    for (SceneObject* o : {&sign, &tree, &rock}) EXPECT_NEAR(angleTo(o->transform(), p), 0.0f, 0.1f) << o->name();
  }
}

TEST_F(FacingTest, YawOnlyFacingTurnsItsBackToTheCameraAboutTheVerticalSmoothly) {
  SceneObject& board = scene().createObject("Board");
  board.transform().setPosition(Vec3(0.0f, 0.0f, 10.0f));
  auto& f = board.addComponent<FacingAsset>();
  f.alwaysFace = true;
  f.limitX = true;
  runFrames(1);
  // The point lies behind the board as seen from the camera, so a small angle here means the back
  // is turned to the camera.
  const float early = angleTo(board.transform(), Vec3(0.0f, 0.0f, 20.0f));
  runFor(2.0);
  // Facing away from the camera, level: forward is +z.
  const Vec3 forward = board.transform().forward();
  EXPECT_NEAR(forward.z, 1.0f, 1e-3f);
  // The camera is 1.6 above the board, so a full turn away from it would tilt forward downwards; a
  // level axis shows that the pitch is left out.
  EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
  EXPECT_LE(angleTo(board.transform(), Vec3(0.0f, 0.0f, 20.0f)), early);
}

TEST_F(FacingTest, FacingWithFacePlayerFollowsTheCameraNotItsOwnTarget) {
  SceneObject& elsewhere = scene().createObject("Elsewhere");
  elsewhere.transform().setPosition(Vec3(-20.0f, 0.0f, 0.0f));
  SceneObject& owl = scene().createObject("Owl");
  owl.transform().setPosition(Vec3(0.0f, 1.6f, 8.0f));
  auto& f = owl.addComponent<Facing>();
  f.faceTo = &elsewhere;
  f.facePlayer = true;
  f.isFacing = true;
  runFor(2.5);
  // The component overwrites the target set above, so a caller's faceTo is lost once facePlayer is
  // on.
  EXPECT_EQ(f.faceTo.get(), &camera);
  // It started with its back to the camera; the overlapping tweens bring it most of the way.
  EXPECT_LT(angleTo(owl.transform(), camera.transform().position()), 5.0f);
  EXPECT_GT(tweens.activeCount(), 100u) << "one tween is started per frame while facing";
  f.isFacing = false;
  // Clearing the flag stops new tweens but leaves the running ones to finish; all are gone within
  // 2.1 s.
  runFor(2.1);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(FacingTest, CullLayerShortensOnlyItsLayer) {
  camera.getComponent<Camera>()->layerCullDistances[3] = 7.0f;  // replaced
  camera.addComponent<KOVA_CullLayer>();
  runFrames(1);
  const Camera& c = *camera.getComponent<Camera>();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // Layer 3 must also read the far plane, which shows that the 7 set above did not survive.
    EXPECT_EQ(c.cullDistance(layer), layer == 10 ? 20.0f : c.farClipPlane) << "layer " << layer;
  }
}

TEST_F(FacingTest, CullLayerOutsideTheLayersIsReportedAndChangesNothing) {
  ExpectLog expect(engine.log(), LogLevel::Error, "is not a layer");
  auto& cull = camera.addComponent<KOVA_CullLayer>();
  // Set after the component is added, so the value has to be read when the first frame runs, not
  // at construction.
  cull.cullLayer = 32;
  runFrames(1);
  EXPECT_EQ(camera.getComponent<Camera>()->cullDistance(10), camera.getComponent<Camera>()->farClipPlane);
}

TEST_F(FacingTest, ToggleKeyHidesThenShowsItsObjects) {
  SceneObject& a = scene().createObject("Lamp A");
  SceneObject& b = scene().createObject("Lamp B");
  SceneObject& holder = scene().createObject("Dev");
  auto& toggle = holder.addComponent<ToggleObjects>();
  toggle.myKey = Key::L;
  toggle.ThingsToToggle = {&a, &b};
  toggle.isOn = false;
  runFrames(2);
  // The flag was set to false above, yet the component has turned it on by itself before any key
  // is pressed.
  EXPECT_TRUE(toggle.isOn);
  EXPECT_TRUE(a.activeSelf() && b.activeSelf());
  for (const bool shown : {false, true}) {
    engine.keyboard().setHeld(Key::L, true);
    runFrames(3);  // held: one press
    // Without the release, the second round would be the same long press and nothing would toggle.
    engine.keyboard().setHeld(Key::L, false);
    runFrames(1);
    EXPECT_EQ(a.activeSelf(), shown);
    EXPECT_EQ(b.activeSelf(), shown);
  }
}

}  // namespace
}  // namespace fernway::testing
