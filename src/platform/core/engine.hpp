#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/keyboard.hpp"
#include "platform/core/layers.hpp"
#include "platform/core/log.hpp"
#include "platform/core/random.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/result.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/sequence.hpp"
#include "platform/core/time.hpp"

namespace fernway {

class Engine;

// The engine's services, one slot each. The order of this table is the order in which the
// services run within every phase of the frame (input, physics step, update, render, after
// render, scene unloading and loaded), whatever order scene objects are created in:
//   Headset   input: latches this frame's device states before any component reads them
//   Physics   physics step: steps the world after the components' onPhysicsStep
//   Navigation scene loaded: builds the navigation mesh from the scene's static colliders
//   Herd      update: steps the herd's crowd on that mesh after the agents have chosen targets
//   Tweens    update: advances tweens after the frame hooks, sequences and scheduled calls
//   Pointer   update: clicks and pointer events from the hands' rays, after tweens have moved
//   Overlay   render: clears last frame's immediate-mode commands before they are recorded again
//   Renderer  render and after render: draws the scene, then the overlay
//   Audio     after render: mixes and renders the frame's sound
//   Assets    no frame work: the asset library
//   Timeline  scene loaded / unloading: the run's record
//   LoadNotice scene load failed: fades the view back in on the current scene and says why
//   Preferences  input and after render: commits the writes of the frame just run
//   Analytics    after render: says once when its writer cannot write (events wait in memory)
//   StoreNotice  update: says in front of the view when the preferences cannot be saved
//   Spare...  for services that exist only in tests of the engine itself
enum class ServiceId : std::uint8_t {
  Headset,
  Physics,
  Navigation,
  Herd,
  Tweens,
  Pointer,
  Overlay,
  Renderer,
  Audio,
  Assets,
  Timeline,
  LoadNotice,
  Preferences,
  Analytics,
  StoreNotice,
  WorldMotion,
  Spare1,
  Spare2,
  Spare3,
  Count,
};
inline constexpr std::size_t kServiceCount = static_cast<std::size_t>(ServiceId::Count);
std::string_view serviceName(ServiceId id);

// A platform service driven by the frame loop. Each class names its slot in the table above
// with `static constexpr ServiceId kService`.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void input(Engine&) {}
  // One fixed step, after the components' onPhysicsStep.
  virtual void physicsStep(Engine&, float) {}
  // After the frame updates, due sequences and scheduled calls.
  virtual void update(Engine&) {}
  virtual void render(Engine&) {}
  // After the components' onAfterRender.
  virtual void afterRender(Engine&) {}
  // The active scene is about to be torn down / a new one has just been awakened.
  virtual void sceneUnloading(Engine&, Scene&) {}
  virtual void sceneLoaded(Engine&, Scene&) {}
  // A scene asked for during play could not be built; the current scene stays. `message`
  // is the full one, also in the log.
  virtual void sceneLoadFailed(Engine&, std::string_view /*scene*/, const std::string& /*message*/) {}
};

// Asked for a service that was not installed when the engine was set up.
struct MissingService : std::logic_error {
  explicit MissingService(ServiceId id);
};

// The frame's phases, in order.
enum class FramePhase : int {
  Idle = -1,
  Input,
  Start,
  Physics,
  StartAfterPhysics,
  Frame,
  LateFrame,
  Render,
  EndOfFrame,
  Teardown,
  AdvanceTime,
};

class Engine {
 public:
  explicit Engine(std::uint64_t seed = 1);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // One frame of `dt` seconds of real time (scaled by timeScale for game time).
  void runFrame(float dt);

  const Time& time() const { return time_; }
  Time& time() { return time_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Keyboard& keyboard() { return keyboard_; }
  Layers& layers() { return layers_; }
  SceneList& sceneList() { return sceneList_; }
  ComponentRegistry& registry() { return registry_; }
  FramePhase phase() const { return phase_; }
  // When on, each frame records the wall seconds each of its phases took (for --stats).
  void timePhases(bool on) { timePhases_ = on; }
  double phaseSeconds(FramePhase phase) const { return phaseSeconds_[static_cast<std::size_t>(phase)]; }

  Scene& scene() { return *scene_; }
  // Replaces the scene at the end of this frame. An unknown name logs an error, loads nothing and
  // is a failed load at the end of the frame, as a scene that cannot be built is.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  // Loads at once (before the first frame, or from tests). An unknown name is also logged.
  Result<void> loadSceneNow(std::string_view name);
  // Replaces the scene with an empty live one named `name` (tests, scenes built in code).
  Scene& resetScene(std::string name = "Untitled", int buildIndex = -1);

  // Torn down at the end of the frame (or once `delay` seconds of game time have passed).
  void destroy(SceneObject& object);
  void destroy(SceneObject& object, float delay);
  void destroy(Component& component);

  // Copies an object tree (a template's root or a scene object) into the active scene.
  SceneObject& instantiate(const SceneObject& original);
  SceneObject& instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation);

  // Puts a service into its slot (set-up, by the app and the test fixtures). A slot holds one.
  template <class S>
  S& install(std::unique_ptr<S> service) {
    static_assert(std::is_base_of_v<EngineSystem, S>);
    S& ref = *service;
    place(S::kService, std::move(service));
    return ref;
  }
  template <class S, class... Args>
  S& install(Args&&... args) {
    if constexpr (std::is_constructible_v<S, Engine&, Args...>) {
      return install(std::make_unique<S>(*this, std::forward<Args>(args)...));
    } else {
      return install(std::make_unique<S>(std::forward<Args>(args)...));
    }
  }
  // The installed service of class S; throws MissingService when there is none.
  template <class S>
  S& system() const {
    if (S* s = findSystem<S>()) return *s;
    throw MissingService(S::kService);
  }
  // The installed services' slots, in the order they run.
  std::vector<ServiceId> installedServices() const;
  // Null when the service is not installed.
  template <class S>
  S* findSystem() const {
    return static_cast<S*>(services_[static_cast<std::size_t>(S::kService)].get());
  }

  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Runs fn, logging what it throws as an error with `context`. True when it did not throw.
  template <class F>
  bool guard(std::string_view context, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      reportError(context, e.what());
    } catch (...) {
      reportError(context, "unknown error");
    }
    return false;
  }
  // The same for a step of a component; the context names the component and `what`.
  template <class F>
  bool guard(const Component& component, std::string_view what, F&& fn) {
    try {
      fn();
      return true;
    } catch (const MissingReference& e) {
      reportMissing(component, what, e.what());
    } catch (const std::exception& e) {
      reportError(component, what, e.what());
    } catch (...) {
      reportError(component, what, "unknown error");
    }
    return false;
  }

  // Used by Component and SceneObject.
  void startSequence(Component& owner, Sequence sequence);
  void stopSequences(const Component& owner);
  void schedule(Component& owner, std::string name, float delay, float interval, std::function<void()> fn);
  void cancelScheduled(const Component& owner, std::string_view name);
  bool isScheduled(const Component& owner, std::string_view name) const;
  void componentAttached(Component& component);
  // How many components have been attached to objects so far, in any scene: a cheap way to tell
  // that something new may have appeared.
  std::uint64_t componentsAttached() const { return componentsAttached_; }
  void refreshEnabled(Component& component);
  std::size_t runningSequences() const;

  // Used by the sequence awaitables.
  void beginWait(Sequence::promise_type& promise, WaitKind kind, double seconds) const;

 private:
  struct SequenceSlot {
    Sequence::Handle handle;
    Component* owner = nullptr;
    bool running = false;
    bool cancelled = false;
  };
  // The most times one repeating call catches up in a frame.
  static constexpr int kMaxRepeatsPerFrame = 1000;
  struct ScheduledCall {
    Component* owner = nullptr;
    std::string name;
    double due = 0.0;
    double interval = -1.0;  // < 0: runs once
    std::int64_t frame = 0;  // frame in which it was scheduled or last ran
    std::function<void()> fn;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    Ref<SceneObject> target;
    double due = 0.0;
  };

  void phaseInput();
  void phaseStart();
  void phasePhysics();
  void phaseFrame();
  void phaseLateFrame();
  void phaseRender();
  void phaseEndOfFrame();
  void phaseTeardown();
  void phaseAdvanceTime();

  template <class Hook>
  void forEachRunning(FrameHook which, const char* hookName, Hook hook);
  template <class Call>
  void forEachSystem(const char* what, Call call);
  void awaken(Component& component);
  void awakenAll(const std::vector<Component*>& components);
  void resumeSequences(FramePhase phase);
  void resume(std::size_t slot);
  void runScheduled();
  void tearDown(std::vector<SceneObject*> objects);
  void tearDownComponent(Component& component);
  void reportError(std::string_view context, std::string_view message);
  void reportError(const Component& component, std::string_view what, std::string_view message);
  // The same, once per component and message: a missing reference met by a hook that runs every
  // frame or by a repeating call would fill the log.
  void reportMissing(const Component& component, std::string_view what, std::string_view message);
  void place(ServiceId id, std::unique_ptr<EngineSystem> service);
  Result<void> buildScene(const SceneList::Entry& entry);
  std::int64_t waitStampFrame() const;

  Time time_;
  Log log_;
  Random random_;
  Keyboard keyboard_;
  Layers layers_;
  SceneList sceneList_;
  ComponentRegistry registry_;
  std::array<std::unique_ptr<EngineSystem>, kServiceCount> services_;
  std::unique_ptr<Scene> scene_;
  FramePhase phase_ = FramePhase::Idle;
  double physicsAccumulator_ = 0.0;
  float realDt_ = 0.0f;
  bool timePhases_ = false;
  std::array<double, static_cast<std::size_t>(FramePhase::AdvanceTime) + 1> phaseSeconds_{};
  bool sceneJustLoaded_ = false;
  std::uint64_t componentsAttached_ = 0;
  bool quitRequested_ = false;

  std::vector<SequenceSlot> sequences_;
  std::size_t deadSequences_ = 0;
  std::int64_t runningSlot_ = -1;
  std::deque<ScheduledCall> scheduled_;  // a running call may schedule more: references must hold
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Component*> pendingStart_;
  std::vector<SceneObject*> pendingDestroyObjects_;
  std::vector<Component*> pendingDestroyComponents_;
  const SceneList::Entry* pendingLoad_ = nullptr;
  struct FailedLoad {
    std::string scene, message;
  };
  std::optional<FailedLoad> failedLoad_;  // a load asked for this frame of a scene not in the list
};

}  // namespace fernway
