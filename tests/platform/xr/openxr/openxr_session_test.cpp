/*
 * Runs an OpenXrSession against a scripted test runtime that the OpenXR loader loads, with a
 * surfaceless EGL context for its graphics. A test first scripts poses, inputs, states or formats
 * by frame number, then creates the session and runs frames. Input is checked on the engine's
 * side, through Headset and the camera rig's anchors; output such as views, image rects and
 * vibrations is read back from what the runtime recorded. Profile and format choices have to be
 * made before the session is created.
 */
#include "platform/xr/openxr/openxr_session.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/openxr/openxr_bindings.hpp"
#include "runtime_control.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

// Debian's OpenXR loader 1.0.20 keeps a few of its own allocations per instance past
// xrDestroyInstance; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libopenxr_loader.so"; }

namespace fernway {
namespace {

constexpr int kSessionStateVisible = 4;  // XR_SESSION_STATE_VISIBLE
constexpr int kSessionStateFocused = 5;  // XR_SESSION_STATE_FOCUSED

// A surfaceless EGL context with desktop OpenGL 3.3, as the renderer makes one.
struct EglContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;

  // Each early return leaves `context` at EGL_NO_CONTEXT, which SetUp asserts on and the
  // destructor takes as nothing to undo.
  EglContext() {
    // This is an extension entry point, so it is looked up at run time; when the lookup gives
    // null, the default display is used instead.
    auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display = platformDisplay ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    // EGL creates OpenGL ES contexts unless told otherwise, so the API has to be bound before
    // eglCreateContext for version 3.3 to mean desktop OpenGL.
    if (!eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return;
    // EGL_SURFACE_TYPE defaults to window support when left out, which a surfaceless display need
    // not offer; asking for pbuffers avoids that, though no pbuffer is made.
    const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is checked as well as the
    // result.
    if (!eglChooseConfig(display, want, &config, 1, &count) || count == 0) return;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  }
  ~EglContext() {
    if (context == EGL_NO_CONTEXT) return;
    // A context that is still current is only marked for deletion, so it is released first to let
    // the destroy take effect at once.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
  static void* lookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  // Passes on the raw handles without giving up ownership: this object still destroys the context,
  // so it has to outlive the session made from the binding.
  EglBinding binding() const { return {display, config, context, lookup}; }
};

void expectNear(const Vec3& actual, const Vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

void expectSameRotation(const Quat& actual, const Quat& expected) {
  // q and -q are the same rotation and their dot product is -1, so the absolute value is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-4f);
}

class OpenXrSessionTest : public testing::EngineFixture {
 protected:
  // A fatal failure here makes gtest skip the test body. The level head pose is only a starting
  // value: tests script the head again for frame 0 and rely on the later call winning.
  void SetUp() override {
    ASSERT_TRUE(runtime.begin()) << "the test runtime cannot be opened";
    ASSERT_NE(gl.context, EGL_NO_CONTEXT) << "no EGL context";
    const float head[3] = {0.0f, 1.6f, 0.0f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    runtime.script_pose(0, "/user/head", head, level);
  }
  // The loader reads this variable to find its runtime, so it is cleared to keep one test's choice
  // from reaching the next. gtest calls TearDown before the fixture's members are destroyed, so
  // the session still exists at this point.
  void TearDown() override { unsetenv("XR_RUNTIME_JSON"); }

  // Creates the session on demand, not in SetUp, so that a test can choose the profile and fill in
  // the scripts first. Handing the device to the headset is what lets the engine's frames see the
  // runtime's poses and input.
  void start() {
    auto made = OpenXrSession::create(gl.binding());
    ASSERT_TRUE(made) << made.error();
    session = std::move(made.value());
    headset.setDevice(session->device());
  }
  // One frame as the app runs it: the session's frame around the engine's.
  void frame() {
    ASSERT_TRUE(session->beginFrame());
    runFrames(1);
    session->endFrame();
  }

  // Members are destroyed in reverse order: the session goes first, while the EGL context it was
  // bound to and the runtime are still there. Keep `session` below both.
  testing::TestRuntime runtime;
  EglContext gl;
  Headset& headset = engine.install<Headset>();
  std::unique_ptr<OpenXrSession> session;
};

TEST_F(OpenXrSessionTest, HeadAndHandPosesReachTheRigsAnchorsInOurAxes) {
  SceneObject& player = scene().createObject("Player");
  CameraRig& rig = player.addComponent<CameraRig>();
  // OpenXR looks down -Z; a quarter turn to the left about +Y there is one to the left here too.
  const float head[3] = {0.1f, 1.7f, -0.4f};
  // A quaternion holds half the angle: 0.3927 radians is 22.5 degrees, which gives the 45 degree
  // turn.
  const float turned[4] = {0.0f, std::sin(0.3927f), 0.0f, std::cos(0.3927f)};  // 45 degrees about +Y
  const float hand[3] = {0.25f, 1.1f, -0.3f}, level[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  runtime.script_pose(0, "/user/head", head, turned);
  runtime.script_pose(0, "/user/hand/right", hand, level);
  start();
  for (int i = 0; i < 3; ++i) frame();

  // Only z changes sign between the two sets of axes: the scripted -0.4 arrives as 0.4, while x
  // and y pass through.
  expectNear(rig.centerEyeAnchor->localPosition(), Vec3(0.1f, 1.7f, 0.4f));
  expectNear(rig.rightHandAnchor->localPosition(), Vec3(0.25f, 1.1f, 0.3f));
  // Turned left, the head's forward (+Z here) points to -X.
  const Vec3 forward = rig.centerEyeAnchor->localRotation() * Vec3(0.0f, 0.0f, 1.0f);
  // The rotation has to be mirrored along with the position. OpenXR's forward (0, 0, -1) turned 45
  // degrees about +Y is (-0.7071, 0, -0.7071), and flipping z gives the vector expected here. An
  // unconverted quaternion would send +Z towards +X instead.
  expectNear(forward, Vec3(-std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
  expectSameRotation(rig.rightHandAnchor->localRotation(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

struct BindingCase {
  std::string name;
  const char* profile;
  const char* path;
  // Clicks and touches use x alone, with 1 for pressed; sticks and trackpads use both.
  float x, y;
  Controller controller;
  Button button;  // None: an axis or sensor is checked instead
  // Selects which Headset query checks the input. Stick and Touchpad check `button` too, as the
  // direction the axis is pushed in.
  enum class Read { Button, Trigger, Grip, Stick, Touchpad, TriggerTouch, ThumbTouch } read = Read::Button;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class BindingTest : public OpenXrSessionTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(BindingTest, ReachesItsControllerAndMask) {
  const BindingCase& c = GetParam();
  runtime.use_profile(c.profile);
  // The string conversion makes this compare text; two const char pointers would compare
  // addresses.
  const bool touch = c.profile == std::string(kTouchProfile);
  // The one-touchpad controller is one device, in the right hand here.
  if (!touch) runtime.hold("/user/hand/left", 0);
  // Scripted from frame 0 with no later change, so the input is still held when the checks run
  // after three frames.
  runtime.script_input(0, c.path, c.x, c.y);
  start();
  for (int i = 0; i < 3; ++i) frame();

  using Read = BindingCase::Read;
  // The opposite hand within the same family: RightTouch gives LeftTouch, and LeftPad gives
  // RightPad. The checks against it catch input that reaches the wrong hand.
  const Controller other = any(c.controller, Controller::LeftTouch | Controller::LeftPad)
                               ? (c.controller == Controller::LeftTouch ? Controller::RightTouch : Controller::RightPad)
                               : (c.controller == Controller::RightTouch ? Controller::LeftTouch : Controller::LeftPad);
  // With the touch profile both hands stay connected and show as the combined mask; otherwise the
  // left hand was let go above and only the case's own controller remains.
  EXPECT_EQ(headset.connectedControllers(), touch ? Controller::Touch : c.controller);
  switch (c.read) {
    case Read::Button:
      EXPECT_TRUE(headset.get(c.button, c.controller));
      EXPECT_FALSE(headset.get(c.button, other));
      break;
    // The analog value must arrive unchanged and also count as a press, so 0.75 has to lie above
    // the press threshold. The touchpad controller's trigger is only a click, and its 1 must read
    // as a full axis of 1.0.
    case Read::Trigger:
      EXPECT_FLOAT_EQ(headset.axis(Axis1D::PrimaryIndexTrigger, c.controller), c.x);
      EXPECT_TRUE(headset.get(Button::PrimaryIndexTrigger, c.controller));
      EXPECT_FLOAT_EQ(headset.axis(Axis1D::PrimaryIndexTrigger, other), 0.0f);
      break;
    case Read::Grip:
      EXPECT_FLOAT_EQ(headset.axis(Axis1D::PrimaryHandTrigger, c.controller), c.x);
      EXPECT_TRUE(headset.get(Button::PrimaryHandTrigger, c.controller));
      break;
    case Read::Stick:
      // Exact equality: a dead zone that rescaled the value would fail, since 0.9 has to stay 0.9.
      // The same push must also set the direction button, here PrimaryThumbstickUp.
      EXPECT_EQ(headset.axis(Axis2D::PrimaryThumbstick, c.controller), Vec2(c.x, c.y));
      EXPECT_EQ(headset.axis(Axis2D::PrimaryThumbstick, other), Vec2(0.0f));
      EXPECT_TRUE(headset.get(c.button, c.controller));
      break;
    case Read::Touchpad:
      EXPECT_EQ(headset.axis(Axis2D::PrimaryTouchpad, c.controller), Vec2(c.x, c.y));
      EXPECT_TRUE(headset.get(c.button, c.controller));
      break;
    case Read::TriggerTouch:
      EXPECT_TRUE(headset.nearTouch(NearTouch::PrimaryIndexTrigger, c.controller));
      EXPECT_FALSE(headset.nearTouch(NearTouch::PrimaryIndexTrigger, other));
      break;
    // Different surfaces share this one sensor: a finger on the Y button and one on the trackpad
    // both read as PrimaryThumbButtons.
    case Read::ThumbTouch:
      EXPECT_TRUE(headset.nearTouch(NearTouch::PrimaryThumbButtons, c.controller));
      EXPECT_FALSE(headset.nearTouch(NearTouch::PrimaryThumbButtons, other));
      break;
  }
}

using Read = BindingCase::Read;
// Buttons are named relative to the controller asked about: A on the right and X on the left are
// both One, and B and Y are both Two. The input path and the controller mask therefore have to
// name the same hand.
INSTANTIATE_TEST_SUITE_P(
    OpenXr, BindingTest,
    ::testing::Values(
        BindingCase{"TouchA", kTouchProfile, "/user/hand/right/input/a/click", 1, 0, Controller::RightTouch,
                    Button::One},
        BindingCase{"TouchB", kTouchProfile, "/user/hand/right/input/b/click", 1, 0, Controller::RightTouch,
                    Button::Two},
        BindingCase{"TouchX", kTouchProfile, "/user/hand/left/input/x/click", 1, 0, Controller::LeftTouch, Button::One},
        BindingCase{"TouchY", kTouchProfile, "/user/hand/left/input/y/click", 1, 0, Controller::LeftTouch, Button::Two},
        BindingCase{"TouchMenu", kTouchProfile, "/user/hand/left/input/menu/click", 1, 0, Controller::LeftTouch,
                    Button::Start},
        BindingCase{"TouchRightStickClick", kTouchProfile, "/user/hand/right/input/thumbstick/click", 1, 0,
                    Controller::RightTouch, Button::PrimaryThumbstick},
        BindingCase{"TouchRightTrigger", kTouchProfile, "/user/hand/right/input/trigger/value", 0.75f, 0,
                    Controller::RightTouch, Button::None, Read::Trigger},
        BindingCase{"TouchLeftSqueeze", kTouchProfile, "/user/hand/left/input/squeeze/value", 0.6f, 0,
                    Controller::LeftTouch, Button::None, Read::Grip},
        BindingCase{"TouchLeftStickUp", kTouchProfile, "/user/hand/left/input/thumbstick", 0.0f, 0.9f,
                    Controller::LeftTouch, Button::PrimaryThumbstickUp, Read::Stick},
        BindingCase{"TouchRightTriggerTouch", kTouchProfile, "/user/hand/right/input/trigger/touch", 1, 0,
                    Controller::RightTouch, Button::None, Read::TriggerTouch},
        BindingCase{"TouchLeftThumbOnY", kTouchProfile, "/user/hand/left/input/y/touch", 1, 0, Controller::LeftTouch,
                    Button::None, Read::ThumbTouch},
        BindingCase{"PadRightTrackpadRight", kTouchpadProfile, "/user/hand/right/input/trackpad", 0.8f, 0.0f,
                    Controller::RightPad, Button::Right, Read::Touchpad},
        BindingCase{"PadRightTrackpadClick", kTouchpadProfile, "/user/hand/right/input/trackpad/click", 1, 0,
                    Controller::RightPad, Button::PrimaryTouchpad},
        BindingCase{"PadRightTrigger", kTouchpadProfile, "/user/hand/right/input/trigger/click", 1, 0,
                    Controller::RightPad, Button::None, Read::Trigger},
        BindingCase{"PadRightBack", kTouchpadProfile, "/user/hand/right/input/back/click", 1, 0, Controller::RightPad,
                    Button::Back},
        BindingCase{"PadRightTrackpadTouch", kTouchpadProfile, "/user/hand/right/input/trackpad/touch", 1, 0,
                    Controller::RightPad, Button::None, Read::ThumbTouch}),
    testing::byName);

// Counts the service's focus notifications.
struct FocusListener {
  int lost = 0, acquired = 0;
  void onLost() { ++lost; }
  void onAcquired() { ++acquired; }
};

// The scripted changes fall inside the later loops: counting waits from 0, the three loops cover
// frames 0 to 2, 3 to 6 and 7 to 10, so focus goes at 4 and returns at 8.
TEST_F(OpenXrSessionTest, FocusLossAndReturnReachTheNotifications) {
  FocusListener listener;
  headset.inputFocusLost.subscribe(&listener, &FocusListener::onLost);
  headset.inputFocusAcquired.subscribe(&listener, &FocusListener::onAcquired);
  runtime.script_state(4, kSessionStateVisible);
  runtime.script_state(8, kSessionStateFocused);
  start();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(headset.hasInputFocus());
  // The listener is subscribed before the session starts, so gaining focus at startup may already
  // have been counted; only the increase from here on is checked.
  const int acquiredAtStart = listener.acquired;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_FALSE(headset.hasInputFocus());
  EXPECT_EQ(listener.lost, 1);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_TRUE(headset.hasInputFocus());
  EXPECT_EQ(listener.acquired, acquiredAtStart + 1);
}

TEST_F(OpenXrSessionTest, HapticSamplesReachTheRuntimeAsAmplitudeAndDuration) {
  runtime.use_profile(kTouchProfile);
  start();
  frame();
  // Three frames of a clip on the right hand's channel: frames of 1/64 s play five samples each
  // at 320 a second.
  HapticsClip clip;
  // Five samples for each of the three frames: all full, a ramp, then all at 51.
  clip.samples = {255, 255, 255, 255, 255, 0, 64, 128, 192, 255, 51, 51, 51, 51, 51};
  headset.haptics(false).preempt(clip);
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_EQ(runtime.haptic_count("/user/hand/right"), 3);
  EXPECT_EQ(runtime.haptic_count("/user/hand/left"), 0);
  // Each frame's amplitude is the mean of its samples over 255. The ramp sums to 639, so its mean
  // is 127.8 and the amplitude about 0.501; 51 / 255 gives 0.2.
  const float expected[] = {1.0f, 639.0f / 5.0f / 255.0f, 0.2f};
  for (int i = 0; i < 3; ++i) {
    float amplitude = 0.0f;
    std::int64_t duration = 0;
    ASSERT_TRUE(runtime.haptic("/user/hand/right", i, &amplitude, &duration));
    EXPECT_NEAR(amplitude, expected[i], 1e-5f) << "vibration " << i;
    // Five samples at 320 a second last 1/64 s, which is 15,625,000 ns, so each vibration fills
    // exactly its own frame.
    EXPECT_EQ(duration, 15'625'000) << "vibration " << i;
  }
}

TEST_F(OpenXrSessionTest, TwoViewsAreSubmittedEachFrameWithTheRuntimesEyePoses) {
  const float head[3] = {0.3f, 1.5f, -0.2f};
  // Half of a 0.5 radian turn, as the quaternion form needs.
  const float turned[4] = {0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
  runtime.script_pose(0, "/user/head", head, turned);
  start();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(session->beginFrame());
    runFrames(1);
    // An eye is acquired and released inside the begin and end of the frame, and the first is
    // released before the second is acquired.
    for (int eye = 0; eye < OpenXrSession::kEyes; ++eye) {
      const EyeTarget target = session->acquireEye(eye);
      EXPECT_NE(target.texture, 0u);
      session->releaseEye(eye);
    }
    session->endFrame();
    ASSERT_EQ(runtime.last_view_count(), 2) << "frame " << i;
  }
  // Each wait must be paired with an end, or the frame loop would drift out of step with the
  // runtime.
  EXPECT_EQ(runtime.frames_ended(), runtime.frames_waited());
  // 13,888,889 ns is one display period at 72 Hz.
  EXPECT_NEAR(session->frameInterval(), 13'888'889e-9, 1e-9) << "the world moves on by the runtime's display times";
  for (int eye = 0; eye < 2; ++eye) {
    float pose[7], fov[4], given[7];
    ASSERT_TRUE(runtime.last_view(eye, pose, fov, given));
    // Both poses are in OpenXR's axes and compared value by value, so the submitted pose has to
    // match the runtime's own for that frame. Even a negated quaternion, though the same rotation,
    // would fail.
    for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(pose[k], given[k]) << "eye " << eye << " value " << k;
    // Angles come as left, right, up, down, so a view that spans its own axis has a negative left
    // and a positive right.
    EXPECT_LT(fov[0], 0.0f);
    EXPECT_GT(fov[1], 0.0f);
  }
  float left[7], right[7], fov[4];
  runtime.last_view(0, left, fov, nullptr);
  runtime.last_view(1, right, fov, nullptr);
  // The turned head spreads the eye distance over x and z, so both go into the length; the turn is
  // about the vertical axis and leaves y out of it.
  EXPECT_GT(std::hypot(right[0] - left[0], right[2] - left[2]), 0.05f) << "the eyes sit apart";
}

TEST_F(OpenXrSessionTest, ASkippedDisplayIsSeenAndThePartDrawnIsThePartShown) {
  runtime.miss_displays(3);
  start();
  std::vector<bool> missed;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(session->beginFrame());
    missed.push_back(session->missedDisplay());
    // Set before the eyes are acquired, so that this frame's targets already have the reduced
    // size.
    session->setRenderScale(0.5f);
    runFrames(1);
    for (int eye = 0; eye < OpenXrSession::kEyes; ++eye) {
      const EyeTarget target = session->acquireEye(eye);
      // The half size rounds up: an odd width of 1001 would give 501.
      EXPECT_EQ(target.width, (session->eyeWidth() + 1) / 2);
      EXPECT_EQ(target.height, (session->eyeHeight() + 1) / 2);
      session->releaseEye(eye);
    }
    session->endFrame();
  }
  // The third and sixth waits skip a display; the frame then lasts two periods.
  EXPECT_EQ(missed, (std::vector<bool>{false, false, true, false, false, true}));
  // The loop ends on a skipped display, so the last interval is the long one, about 27.8 ms.
  EXPECT_NEAR(session->frameInterval(), 2 * 13'888'889e-9, 1e-9);
  int rect[4] = {};
  ASSERT_TRUE(runtime.last_rect(1, rect));
  // The submitted rect has to match the part drawn; with the full image size the view would also
  // take in pixels outside it.
  EXPECT_EQ(rect[2], (session->eyeWidth() + 1) / 2);
  EXPECT_EQ(rect[3], (session->eyeHeight() + 1) / 2);
}

struct FormatCase {
  std::string name;
  std::vector<std::int64_t> offered;  // most preferred first
  std::int64_t chosen;                // 0: no session
};

class EyeFormatTest : public OpenXrSessionTest, public ::testing::WithParamInterface<FormatCase> {};

// The runtime's order decides among the formats the session can draw to, and others are passed
// over: with RGBA16F first and SRGB8 second, SRGB8 is taken.
TEST_P(EyeFormatTest, TheRuntimesFirstDrawableFormatIsTaken) {
  const FormatCase& c = GetParam();
  runtime.offer_formats(c.offered.data(), static_cast<int>(c.offered.size()));
  // Calls create directly because start() asserts success, and one case expects an error.
  auto made = OpenXrSession::create(gl.binding());
  if (c.chosen == 0) {
    ASSERT_FALSE(made);
    EXPECT_THAT(made.error(), ::testing::HasSubstr("offers no eye image format"));
    return;
  }
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(runtime.swapchain_format(), c.chosen);
}

// The OpenGL internal formats GL_RGBA8, GL_SRGB8_ALPHA8, GL_SRGB8 and GL_RGBA16F, the form in
// which an OpenGL session's swapchain formats are given.
constexpr std::int64_t kRgba8 = 0x8058, kSrgb8Alpha8 = 0x8C43, kSrgb8 = 0x8C41, kRgba16f = 0x881A;

INSTANTIATE_TEST_SUITE_P(Formats, EyeFormatTest,
                         ::testing::Values(FormatCase{"RgbaOnly", {kRgba8}, kRgba8},
                                           FormatCase{"SrgbPreferred", {kSrgb8Alpha8, kRgba8}, kSrgb8Alpha8},
                                           FormatCase{"RgbaPreferred", {kRgba8, kSrgb8Alpha8}, kRgba8},
                                           FormatCase{"SrgbWithoutAlphaAfterAFloatFormat", {kRgba16f, kSrgb8}, kSrgb8},
                                           FormatCase{"OnlyFloat", {kRgba16f}, 0}),
                         testing::byName);

TEST_F(OpenXrSessionTest, AnExitRequestEndsTheFrameLoop) {
  runtime.script_state(3, 7);  // XR_SESSION_STATE_STOPPING
  start();
  int frames = 0;
  // The cap keeps a session that misses the stop from looping forever; it would then fail on the
  // count.
  while (session->beginFrame() && frames < 20) {
    runFrames(1);
    session->endFrame();
    ++frames;
  }
  // The frame at which the stop is scripted still completes: waits 0 to 3 make four frames, and
  // the next beginFrame returns false.
  EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace fernway
