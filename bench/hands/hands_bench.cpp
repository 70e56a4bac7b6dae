// Two hands, each with 100 grabbables in its trigger volume, selecting every physics step; the
// right hand picks one up once a second, swings it for half a second and throws it (it is put
// back into the volume a little later). Measures the CPU time of a frame with the hands' and
// grabbables' components and of the same scene without them (bodies and volumes alike): the
// difference is what the hands cost. Also counts heap allocations (malloc and new) in steady
// frames, those without a pick-up or a drop, and per pick-up-and-throw cycle.
#include <array>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "hands/hands.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/xr/headset.hpp"
#include "support/allocation_counter.hpp"
#include "support/smoke.hpp"

namespace fernway {
namespace {

constexpr int kFps = 72;
constexpr float kDt = 1.0f / kFps;
constexpr int kPerHand = 100;
constexpr int kPressFrame = 0;
constexpr int kReleaseFrame = 36;
constexpr int kReturnFrame = 60;  // the thrown object goes back into the volume

struct HandsScene {
  Engine engine{7};
  Headset& headset = engine.install<Headset>();
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  std::array<SceneObject*, 2> hands{};
  std::array<Vec3, 2> handHome{Vec3(-1.0f, 1.2f, 0.0f), Vec3(1.0f, 1.2f, 0.0f)};
  std::vector<SceneObject*> grabbables;
  VRSimpleGrabSystem* right = nullptr;
  Ref<VRGrabObject> thrown;
  Vec3 thrownHome{0.0f};
  int frame = 0;

  explicit HandsScene(bool withHands) {
    headset.simulated().setHapticsRecording(false);
    Scene& scene = engine.scene();
    SceneObject& ground = scene.createObject("Ground");
    ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    auto& box = ground.addComponent<BoxCollider>();
    box.size = Vec3(200.0f, 1.0f, 200.0f);
    box.refresh();
    SceneObject& rig = scene.createObject("Rig");
    auto& controller = rig.addComponent<CharacterController>();
    if (withHands) scene.createObject("Haptics").addComponent<HapticHelper>();
    for (int h = 0; h < 2; ++h) {
      SceneObject& hand = scene.createObject(h == 0 ? "LeftHand" : "RightHand");
      hand.setTag(h == 0 ? "TouchL" : "TouchR");
      hand.transform().setPosition(handHome[h]);
      auto& volume = hand.addComponent<SphereCollider>();
      volume.radius = 0.45f;
      volume.isTrigger = true;
      volume.refresh();
      hands[h] = &hand;
      if (withHands) {
        auto& grab = hand.addComponent<VRSimpleGrabSystem>();
        grab.isLeft = h == 0;
        grab.myController = h == 0 ? Controller::LeftTouch : Controller::RightTouch;
        grab.charController = controller;
        if (h == 1) right = &grab;
      }
      for (int i = 0; i < kPerHand; ++i) {
        // A loose lattice inside the volume, 0.12 m apart.
        const Vec3 offset(static_cast<float>(i % 5) * 0.12f - 0.24f, static_cast<float>((i / 5) % 5) * 0.12f - 0.24f,
                          static_cast<float>(i / 25) * 0.12f - 0.18f);
        SceneObject& o = scene.createObject("Grabbable");
        o.transform().setPosition(handHome[h] + offset);
        auto& sphere = o.addComponent<SphereCollider>();
        sphere.radius = 0.04f;
        sphere.refresh();
        o.addComponent<Rigidbody>().useGravity = false;
        if (withHands) o.addComponent<VRGrabObject>();
        grabbables.push_back(&o);
      }
    }
    // Start-up, and ten cycles, so that the lists the physics and the hands keep have grown.
    for (int i = 0; i < 10 * kFps; ++i) runFrame();
  }

  // True for the frames that pick up or drop, and the one after a drop (its delayed clear and
  // second throw impulse).
  bool eventful() const {
    const int f = frame % kFps;
    return f == kPressFrame || f == kReleaseFrame || f == kReleaseFrame + 1;
  }

  void runFrame() {
    const int f = frame % kFps;
    SimulatedHeadset& device = headset.simulated();
    if (f == kPressFrame) device.setButton(Controller::RightTouch, Button::PrimaryHandTrigger, true);
    if (f == kReleaseFrame) device.setButton(Controller::RightTouch, Button::PrimaryHandTrigger, false);
    // The right hand swings in a small circle while it holds, and rests at home otherwise.
    const float phase = static_cast<float>(f) / kReleaseFrame * 6.2831853f;
    const Vec3 swing = f <= kReleaseFrame ? Vec3(0.0f, std::sin(phase), 1.0f - std::cos(phase)) * 0.15f : Vec3(0.0f);
    hands[1]->transform().setPosition(handHome[1] + swing);
    if (right && f == kPressFrame + 1 && right->grabObject) {
      thrown = right->grabObject;
      thrownHome = thrown->transform().position();
    }
    if (f == kReturnFrame && thrown) {
      thrown->transform().setPosition(thrownHome);
      thrown->yourBody->setVelocity(Vec3(0.0f));
      thrown->yourBody->setAngularVelocity(Vec3(0.0f));
    }
    engine.runFrame(kDt);
    ++frame;
  }
};

void runScene(benchmark::State& state, bool withHands) {
  HandsScene scene(withHands);
  long steadyAllocations = 0, steadyFrames = 0, cycleAllocations = 0, frames = 0, grabs = 0;
  for (auto _ : state) {
    const bool eventful = scene.eventful();
    const long before = bench::Allocations::now().mallocs;
    scene.runFrame();
    const long made = bench::Allocations::now().mallocs - before;
    cycleAllocations += made;
    if (!eventful) {
      steadyAllocations += made;
      ++steadyFrames;
    }
    ++frames;
    if (scene.right && scene.right->inGrab && (scene.frame - 1) % kFps == kPressFrame) ++grabs;
  }
  state.counters["allocs/steady frame"] = steadyFrames ? static_cast<double>(steadyAllocations) / steadyFrames : 0.0;
  state.counters["allocs/cycle"] = static_cast<double>(cycleAllocations) / (static_cast<double>(frames) / kFps);
  if (withHands) state.counters["grabs/cycle"] = static_cast<double>(grabs) / (static_cast<double>(frames) / kFps);
}

void BM_FrameWithHands(benchmark::State& state) { runScene(state, true); }
void BM_FrameWithoutHands(benchmark::State& state) { runScene(state, false); }

// Whole cycles of frames, so both runs see the same mix of holding, throwing and resting.
BENCHMARK(BM_FrameWithHands)->Iterations(bench::iterations(kFps * 60))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutHands)->Iterations(bench::iterations(kFps * 60))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
