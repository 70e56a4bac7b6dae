// The window's pointer on the shipped content: with the cursor over a control, as the renderer's
// own projection draws it, the mouse's hand ray hovers that control, whatever the window's size,
// the head's turn or --stereo.
#include <gmock/gmock.h>

#include "app/desktop/desktop_controls.hpp"
#include "app/desktop/eye_views.hpp"
#include "app/desktop/sdl_events.hpp"
#include "app/frame_driver.hpp"
#include "content/content.hpp"
#include "gl/frame.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/controls.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

struct PointCase {
  const char* name;
  const char* scene;
  const char* target;  // the control the cursor is put on
  Vec2 within;         // where on it: −1..1 across its rect
  int width, height;
  Vec2 turn;           // pixels of right-button drag before the cursor is placed (0.25° each)
  int eye;             // −1: a single view; 0, 1: the eye of --stereo whose half the cursor is in
  bool hovers = true;  // false: the point is in a gap beside the control, and nothing is hovered
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PointingTest : public ::testing::TestWithParam<PointCase> {
 protected:
  PointingTest() : driver(3, 72, nullptr) {}

  Engine& engine() { return driver.engine(); }
  void frame() {
    controls->apply();
    driver.run([](FrameDriver&) { return true; });
  }
  void send(const SDL_Event& e) {
    controls->handle(e);
    frame();
  }
  // The window pixel (from the top left) where the renderer draws `world`.
  Vec2 drawnAt(const Vec3& world, const PointCase& c) {
    const Camera* camera = gl::GlRenderer::viewCamera(engine().scene());
    gl::FrameState view;
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    float left = 0.0f, imageWidth = w;
    if (c.eye < 0) {
      view.update(engine().scene(), *camera, w / h);
    } else {
      imageWidth = std::floor(w / 2.0f);
      left = c.eye == 0 ? 0.0f : w - imageWidth;
      view.aimAt(camera->transform(), simulatedEye(c.eye, imageWidth / h), camera->nearClipPlane, camera->farClipPlane);
    }
    const glm::vec4 clip = view.viewProjection * glm::vec4(world, 1.0f);
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {left + (ndc.x * 0.5f + 0.5f) * imageWidth, (0.5f - ndc.y * 0.5f) * h};
  }

  std::vector<std::string> hovered() {
    std::vector<std::string> out;
    for (UiControl* control : engine().scene().findAll<UiControl>()) {
      if (control->hovered()) out.push_back(control->object().path());
    }
    return out;
  }

  FrameDriver driver;
  std::optional<desktop::DesktopControls> controls;
};

TEST_P(PointingTest, TheControlDrawnUnderTheCursorIsTheOneHovered) {
  const PointCase& c = GetParam();
  LogCheck check(engine().log());
  engine().system<Headset>().simulated().setConnected(Controller::Touch);
  ASSERT_TRUE(loadContent(engine(), FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(engine().loadSceneNow(c.scene));
  controls.emplace(engine(), eHMD::Rift, c.eye >= 0);
  controls->setViewSize(c.width, c.height);
  for (int i = 0; i < 72; ++i) frame();  // the world fades in
  send(mouseButton(SDL_BUTTON_RIGHT, true));
  send(mouseMotion({0.0f, 0.0f}, c.turn));
  send(mouseButton(SDL_BUTTON_RIGHT, false));
  if (std::string(c.scene) != "Menu") {  // the pause panel opens where the head looks
    send(key(SDL_SCANCODE_2, true));
    send(key(SDL_SCANCODE_2, false));
    for (int i = 0; i < 3; ++i) frame();
  }
  SceneObject* target = engine().scene().findPath(c.target);
  ASSERT_NE(target, nullptr) << c.target;
  const auto* control = target->getComponent<UiControl>();
  ASSERT_NE(control, nullptr);
  const Vec3 point = target->transform().transformPoint(Vec3(c.within * glm::abs(control->size) * 0.5f, 0.0f));
  const Vec2 pixel = drawnAt(point, c);
  ASSERT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < c.width && pixel.y < c.height)
      << "the point is drawn outside the window, at " << pixel.x << ", " << pixel.y;
  send(mouseMotion(pixel, {0.0f, 0.0f}));
  frame();
  if (c.hovers) {
    EXPECT_THAT(hovered(), ::testing::ElementsAre(c.target)) << "cursor at " << pixel.x << ", " << pixel.y;
  } else {
    EXPECT_THAT(hovered(), ::testing::IsEmpty()) << "cursor at " << pixel.x << ", " << pixel.y;
  }
}

// The picture itself: the pointer's marker lies on the cursor's pixel, over the word "Meadow",
// whichever hand the mouse drives; the left hand's trigger presses the button under it.
struct PictureCase {
  const char* name;
  bool leftHand;  // H: the mouse drives the left hand
  bool press;     // the left mouse button held: the index trigger
};

class PointingPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PointingPictureTest, TheMenuDrawsTheRayAndItsMarkerUnderTheCursor) {
  const PictureCase& c = GetParam();
  constexpr int kWidth = 1280, kHeight = 720;
  auto offscreen = gl::HeadlessSurface::create(kWidth, kHeight);
  if (!offscreen) GTEST_SKIP() << "no OpenGL context can be made here: " << offscreen.error();
  std::unique_ptr<gl::Surface> surface = std::move(offscreen.value());
  FrameDriver driver(3, 72, nullptr);
  Engine& engine = driver.engine();
  LogCheck check(engine.log());
  auto made = gl::GlRenderer::create(*surface);
  ASSERT_TRUE(made) << made.error();
  engine.install(std::move(made.value()));
  engine.system<Headset>().simulated().setConnected(Controller::Touch);
  ASSERT_TRUE(loadContent(engine, FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  desktop::DesktopControls controls(engine, eHMD::Rift);
  controls.setViewSize(kWidth, kHeight);
  // The middle of the word, as the renderer projects it.
  const Camera* camera = gl::GlRenderer::viewCamera(engine.scene());
  gl::FrameState view;
  view.update(engine.scene(), *camera, static_cast<float>(kWidth) / kHeight);
  const Vec3 word = engine.scene().findPath("Panel/Canvas/MeadowButton/Label")->transform().position();
  const glm::vec4 clip = view.viewProjection * glm::vec4(word, 1.0f);
  const Vec2 ndc = Vec2(clip) / clip.w;
  const int x = static_cast<int>(std::lround((ndc.x * 0.5f + 0.5f) * kWidth));
  const int y = static_cast<int>(std::lround((0.5f - ndc.y * 0.5f) * kHeight));
  const auto send = [&](const SDL_Event& e) {
    controls.handle(e);
    controls.apply();
    driver.run([](FrameDriver&) { return true; });
  };
  SDL_Event event{};
  if (c.leftHand) {
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_H;
    send(event);
  }
  event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  send(event);
  if (c.press) {
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    send(event);
  }
  send(SDL_Event{});
  std::vector<std::uint8_t> rgba;
  surface->readPixels(rgba);
  const auto blueAt = [&](int px, int py) { return rgba[(static_cast<std::size_t>(py) * kWidth + px) * 4 + 2]; };
  // The marker's light square (blue near 255) where the button's face is yellowish (blue
  // about 180) and its letters dark.
  int markerPixels = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) markerPixels += blueAt(x + dx, y + dy) > 225;
  }
  EXPECT_GE(markerPixels, 9) << "at " << x << ", " << y;
  int belowPixels = 0;  // where the marker sat before: well below the cursor
  for (int dx = -2; dx <= 2; ++dx) belowPixels += blueAt(x + dx, y + 30) > 225;
  EXPECT_EQ(belowPixels, 0);
  const auto* meadow = engine.scene().findPath("Panel/Canvas/MeadowButton")->getComponent<UiControl>();
  EXPECT_TRUE(meadow->hovered());
  EXPECT_EQ(meadow->pressed(), c.press);
}

INSTANTIATE_TEST_SUITE_P(Menu, PointingPictureTest,
                         ::testing::Values(PictureCase{"TheRightHandPoints", false, false},
                                           PictureCase{"TheLeftHandPresses", true, true}),
                         [](const ::testing::TestParamInfo<PictureCase>& param) {
                           return std::string(param.param.name);
                         });

constexpr const char* kMeadow = "Panel/Canvas/MeadowButton";
constexpr const char* kLake = "Panel/Canvas/LakeButton";
constexpr const char* kValley = "Panel/Canvas/ValleyButton";
constexpr const char* kResume = "PauseMenu/PausePage/ResumeButton";
constexpr const char* kControls = "PauseMenu/PausePage/ControlsButton";
constexpr const char* kToMenu = "PauseMenu/PausePage/MenuButton";

INSTANTIATE_TEST_SUITE_P(
    MenuAndPausePanel, PointingTest,
    ::testing::Values(PointCase{"MeadowsWord", "Menu", kMeadow, {0.0f, 0.0f}, 1280, 720, {0, 0}, -1},
                      PointCase{"MeadowsLowerEdge", "Menu", kMeadow, {0.3f, -0.85f}, 1280, 720, {0, 0}, -1},
                      PointCase{"LakesUpperEdge", "Menu", kLake, {-0.8f, 0.85f}, 1280, 720, {0, 0}, -1},
                      PointCase{"GapBelowMeadow", "Menu", kMeadow, {0.0f, -1.12f}, 1280, 720, {0, 0}, -1, false},
                      PointCase{"ValleyInASquareWindow", "Menu", kValley, {0.6f, -0.5f}, 700, 700, {0, 0}, -1},
                      PointCase{"MeadowWithTheHeadTurned", "Menu", kMeadow, {-0.5f, 0.5f}, 1920, 1080, {-120, 40}, -1},
                      PointCase{"MeadowInTheLeftEye", "Menu", kMeadow, {0.2f, -0.6f}, 1280, 720, {0, 0}, 0},
                      PointCase{"LakeInTheRightEye", "Menu", kLake, {-0.4f, 0.7f}, 1281, 720, {0, 0}, 1},
                      PointCase{"Resume", "Meadow", kResume, {0.0f, 0.0f}, 1280, 720, {0, 0}, -1},
                      PointCase{"ControlsLowerEdge", "Meadow", kControls, {0.7f, -0.85f}, 1280, 720, {0, 0}, -1},
                      PointCase{
                          "BackToMenuWithTheHeadTurned", "Meadow", kToMenu, {-0.6f, 0.2f}, 1280, 720, {240, 60}, -1},
                      PointCase{"GapAboveControls", "Meadow", kControls, {0.0f, 1.15f}, 1280, 720, {0, 0}, -1, false},
                      PointCase{"ResumeInTheRightEye", "Meadow", kResume, {0.5f, 0.5f}, 1600, 600, {-80, 0}, 1}),
    [](const ::testing::TestParamInfo<PointCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fernway::testing
