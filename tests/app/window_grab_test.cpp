// A session in the window, as a person drives it with the mouse and keys, recorded: the mouse's
// hand reaches down along the cursor's line of sight to the clover seed in the grass, picks it up
// with G, and a stroke of the mouse throws it. The recording, played back, does the same.
#include <gmock/gmock.h>

#include <yaml-cpp/yaml.h>

#include "app/desktop/desktop_controls.hpp"
#include "app/desktop/sdl_events.hpp"
#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "app/recorder.hpp"
#include "content/content.hpp"
#include "gl/frame.hpp"
#include "gl/renderer.hpp"
#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "platform/core/scene.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// What happened to the seed in a run: whether the right hand held it, and how far it flew
// from where it was let go.
struct SeedFlight {
  bool heldByTheRightHand = false;
  bool walked = false;  // the rig moved while the grab key was held
  Vec3 letGoAt{0.0f};
  float farthest = 0.0f;
};

class SeedWatch {
 public:
  explicit SeedWatch(Engine& engine) : engine_(engine) {}
  bool start() {
    SceneObject* seed = engine_.scene().find("PlantOrb");
    SceneObject* rig = engine_.scene().find("PlayerRig");
    if (!seed || !rig) return false;
    seed_ = seed->getComponent<VRGrabObject>();
    rig_ = &rig->transform();
    rigStart_ = rig_->position();
    return seed_ != nullptr;
  }
  // After each frame.
  void sample() {
    VRGrabObject* seed = seed_.get();
    if (!seed) return;
    if (seed->isGrabbed) {
      const VRSimpleGrabSystem* hand = seed->grabScript.get();
      flight.heldByTheRightHand = flight.heldByTheRightHand || (hand && !hand->isLeft);
      flight.walked = flight.walked || glm::distance(rig_->position(), rigStart_) > 0.05f;
      flight.letGoAt = seed->transform().position();
      held_ = true;
    } else if (held_) {
      flight.farthest = std::max(flight.farthest, glm::distance(seed->transform().position(), flight.letGoAt));
    }
  }
  SeedFlight flight;

 private:
  Engine& engine_;
  Ref<VRGrabObject> seed_;
  const Transform* rig_ = nullptr;
  Vec3 rigStart_{0.0f};
  bool held_ = false;
};

class WindowGrabTest : public ::testing::Test {
 protected:
  WindowGrabTest() : driver(11, 72, nullptr) {}

  Engine& engine() { return driver.engine(); }
  ::testing::AssertionResult load(FrameDriver& d) {
    d.engine().system<Headset>().simulated().setConnected(Controller::Touch);
    if (auto loaded = loadContent(d.engine(), FERNWAY_SOURCE_DIR "/content"); !loaded) {
      return ::testing::AssertionFailure() << loaded.error();
    }
    if (auto shown = d.engine().loadSceneNow("Meadow"); !shown) return ::testing::AssertionFailure() << shown.error();
    return ::testing::AssertionSuccess();
  }
  void frames(int n, SeedWatch& watch) {
    for (int i = 0; i < n; ++i) {
      controls->apply();
      driver.run([](FrameDriver&) { return true; });
      recorder->sample(driver.lastFrameStart(), engine().system<Headset>().simulated().state());
      watch.sample();
    }
  }
  void send(const SDL_Event& e) { controls->handle(e); }
  // The window pixel where the renderer draws `world`.
  Vec2 drawnAt(const Vec3& world) {
    gl::FrameState view;
    view.update(engine().scene(), *gl::GlRenderer::viewCamera(engine().scene()), static_cast<float>(kWidth) / kHeight);
    const glm::vec4 clip = view.viewProjection * glm::vec4(world, 1.0f);
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kWidth, (0.5f - ndc.y * 0.5f) * kHeight};
  }

  FrameDriver driver;
  std::optional<desktop::DesktopControls> controls;
  std::optional<InputRecorder> recorder;
};

TEST_F(WindowGrabTest, TheMousesHandReachesASeedInTheGrassPicksItUpAndThrowsIt) {
  LogCheck check(engine().log());
  ASSERT_TRUE(load(driver));
  controls.emplace(engine(), eHMD::Rift);
  controls->setViewSize(kWidth, kHeight);
  recorder.emplace(engine().system<Headset>().simulated().state(), eHMD::Rift);
  SeedWatch watch(engine());
  ASSERT_TRUE(watch.start());
  frames(150, watch);  // the world fades in

  // Look down at the seed (a right-button drag), then put the cursor on it.
  const Vec3 seed = engine().scene().find("PlantOrb")->transform().position();
  const Vec3 eye = gl::GlRenderer::viewCamera(engine().scene())->transform().position();
  const Vec3 to = seed - eye;
  const float yaw = glm::degrees(std::atan2(to.x, to.z));
  const float pitch = glm::degrees(std::atan2(-to.y, glm::length(Vec2(to.x, to.z))));
  send(mouseButton(SDL_BUTTON_RIGHT, true));
  send(mouseMotion({kWidth / 2.0f, kHeight / 2.0f}, {yaw / 0.25f, (pitch - 10.0f) / 0.25f}));
  send(mouseButton(SDL_BUTTON_RIGHT, false));
  frames(3, watch);
  const Vec2 onSeed = drawnAt(seed);
  send(mouseMotion(onSeed, {0.0f, 0.0f}));
  frames(3, watch);

  // The wheel reaches out along the cursor's line of sight until the hand is at the seed.
  const Transform& hand = engine().scene().findPath("PlayerRig/TrackingSpace/RightHandAnchor")->transform();
  for (int i = 0; i < 30 && glm::distance(hand.position(), seed) > 0.08f; ++i) {
    send(wheel(1));
    frames(2, watch);
  }
  ASSERT_LT(glm::distance(hand.position(), seed), 0.12f) << "the hand reached " << controls->reach() << " m";
  frames(5, watch);

  // G grabs (and, held, walks nowhere); the wheel brings the seed up to look at; a quick stroke
  // of the mouse up and away throws it.
  send(key(SDL_SCANCODE_G, true));
  frames(20, watch);
  for (int i = 0; i < 8; ++i) {
    send(wheel(-1));
    frames(2, watch);
  }
  frames(36, watch);
  for (int i = 1; i <= 6; ++i) {
    send(mouseMotion(onSeed + Vec2(0.0f, -60.0f * static_cast<float>(i)), {0.0f, -60.0f}));
    frames(1, watch);
  }
  send(key(SDL_SCANCODE_G, false));
  frames(3 * 72, watch);
  EXPECT_TRUE(watch.flight.heldByTheRightHand);
  EXPECT_FALSE(watch.flight.walked);
  EXPECT_GT(watch.flight.farthest, 1.5f) << "thrown, not dropped";

  // The recording, played back headless, picks up and throws the seed as well.
  FrameDriver replay(11, 72, nullptr);
  LogCheck replayCheck(replay.engine().log());
  ASSERT_TRUE(load(replay));
  std::vector<ScriptStep> steps;
  ContentProblems problems;
  ASSERT_TRUE(readInputScript(YAML::Load(recorder->script()), "recording.yaml", eHMD::Rift, steps, problems))
      << problems.message();
  for (ScriptStep& step : steps) replay.script().add(std::move(step));
  SeedWatch replayed(replay.engine());
  ASSERT_TRUE(replayed.start());
  const double end = driver.now();
  while (replay.now() < end - 1e-9) {
    replay.run([](FrameDriver&) { return true; });
    replayed.sample();
  }
  EXPECT_TRUE(replayed.flight.heldByTheRightHand);
  EXPECT_GT(replayed.flight.farthest, 1.5f);
}

}  // namespace
}  // namespace fernway::testing
