/*
 * Runs the game frame by frame: a fixed table of phases drives services, component hooks,
 * coroutine sequences and timed calls, then tears down and replaces what was asked for along the
 * way. Work is mostly queued rather than done on the spot: destroy and loadScene only record a
 * request, and phaseTeardown carries it out once the frame's hooks have run. A component is
 * created and enabled through awaken, waits in pendingStart_ for its start, and from then on
 * receives the per-frame hooks. Sequences and scheduled calls carry the frame number in which they
 * last waited or ran, which keeps them from running again within that frame.
 */
#include "platform/core/engine.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "platform/core/scene_object.hpp"
#include "platform/core/template.hpp"

namespace fernway {

namespace {

std::string describe(const Component& c, std::string_view what) {
  return fmt::format("{}.{} on '{}'", c.typeInfo().name, what, c.object().path());
}

// The frame, written once as data: each phase in order.
struct PhaseEntry {
  FramePhase phase;
  void (Engine::*run)();
};

// Indexed by the numeric value of ServiceId, so the order must match the enum by hand; the
// assertion below catches a wrong count but not two swapped names.
constexpr std::string_view kServiceNames[] = {
    "headset",      "physics world", "navigation mesh", "herd",     "tweens",      "pointer",     "overlay",
    "renderer",     "audio",         "asset library",   "timeline", "load notice", "preferences", "analytics",
    "store notice", "world motion",  "spare 1",         "spare 2",  "spare 3",
};
static_assert(std::size(kServiceNames) == kServiceCount);

}  // namespace

std::string_view serviceName(ServiceId id) { return kServiceNames[static_cast<std::size_t>(id)]; }

MissingService::MissingService(ServiceId id)
    : std::logic_error(fmt::format("the {} service is not installed", serviceName(id))) {}

// Throws rather than replacing a filled slot, so a reference handed out by install is not
// invalidated by a second install of the same service.
void Engine::place(ServiceId id, std::unique_ptr<EngineSystem> service) {
  auto& slot = services_[static_cast<std::size_t>(id)];
  if (slot) throw std::logic_error(fmt::format("the {} service is already installed", serviceName(id)));
  slot = std::move(service);
}

std::vector<ServiceId> Engine::installedServices() const {
  std::vector<ServiceId> out;
  for (std::size_t i = 0; i < kServiceCount; ++i) {
    if (services_[i]) out.push_back(static_cast<ServiceId>(i));
  }
  return out;
}

Engine::Engine(std::uint64_t seed) : random_(seed), scene_(std::make_unique<Scene>(*this, "Untitled", -1)) {
  // The first scene is empty, so it is made live directly, without the awakening that buildScene
  // does for later ones.
  scene_->live_ = true;
  // The log keeps a pointer to the game clock, so time_ has to stay at the same address for as
  // long as log_ is used.
  log_.setClock(&time_.time);
}

Engine::~Engine() {
  // Sequences hold frames that point into components; end them before the scene goes.
  for (auto& s : sequences_) {
    if (s.handle) s.handle.destroy();
  }
  sequences_.clear();
  scheduled_.clear();
  scene_.reset();
  // Later services may use earlier ones: tear down from the end of the table.
  for (auto s = services_.rbegin(); s != services_.rend(); ++s) s->reset();
}

// The start phase is listed twice so that components created by a physics step get onStart before
// the first onFrame of the same frame. With dt 0.02 and timeScale 0.5, deltaTime is 0.01 while
// realDeltaTime stays 0.02.
void Engine::runFrame(float dt) {
  static constexpr PhaseEntry kPhases[] = {
      {FramePhase::Input, &Engine::phaseInput},       {FramePhase::Start, &Engine::phaseStart},
      {FramePhase::Physics, &Engine::phasePhysics},   {FramePhase::StartAfterPhysics, &Engine::phaseStart},
      {FramePhase::Frame, &Engine::phaseFrame},       {FramePhase::LateFrame, &Engine::phaseLateFrame},
      {FramePhase::Render, &Engine::phaseRender},     {FramePhase::EndOfFrame, &Engine::phaseEndOfFrame},
      {FramePhase::Teardown, &Engine::phaseTeardown}, {FramePhase::AdvanceTime, &Engine::phaseAdvanceTime},
  };
  FERNWAY_ASSERT(phase_ == FramePhase::Idle);  // a frame cannot run inside another
  // A negative, infinite or NaN dt becomes a frame of zero length, which keeps such a value out of
  // the clocks and the physics accumulator.
  const float realDt = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
  time_.deltaTime = realDt * std::max(time_.timeScale, 0.0f);
  realDt_ = realDt;
  time_.realDeltaTime = realDt;
  if (timePhases_) phaseSeconds_.fill(0.0);
  for (const PhaseEntry& p : kPhases) {
    phase_ = p.phase;
    if (!timePhases_) {
      (this->*p.run)();
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    (this->*p.run)();
    // The two start phases have separate FramePhase values, so their times are recorded apart
    // although they run the same method.
    phaseSeconds_[static_cast<std::size_t>(p.phase)] +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  phase_ = FramePhase::Idle;
}

template <class Call>
void Engine::forEachSystem(const char* what, Call call) {
  // In the table's order, by index: a service installed while they run joins this pass if its
  // slot is still to come.
  for (std::size_t i = 0; i < kServiceCount; ++i) {
    EngineSystem* s = services_[i].get();
    if (s) guard(what, [&] { call(*s); });
  }
}

template <class Hook>
void Engine::forEachRunning(FrameHook which, const char* hookName, Hook hook) {
  // Each hook flag is a single bit, and its bit position is the index of the scene's list of
  // components with that hook.
  auto& components = scene_->hooked_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(which)))];
  // The count is taken once, so components listed by a hook during the pass wait for the next one;
  // going by index also survives the vector growing.
  for (std::size_t i = 0, n = components.size(); i < n; ++i) {
    Component* c = components[i];
    if (!c->started_ || c->destroyPending_ || !c->isActiveAndEnabled()) continue;
    guard(*c, hookName, [&] { hook(*c); });
  }
}

void Engine::phaseInput() {
  keyboard_.latch();
  forEachSystem("input", [&](EngineSystem& s) { s.input(*this); });
}

// Walks pendingStart_ without advancing past an erased entry, since the next one slides into its
// place. Inactive components stay in the list and are tried again in later start phases, so
// onStart comes only once they are active.
void Engine::phaseStart() {
  // Components created by an onStart start in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size();) {
    Component* c = pendingStart_[i];
    if (c->destroyPending_ || c->started_) {
      pendingStart_.erase(pendingStart_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!c->isActiveAndEnabled()) {
      ++i;
      continue;
    }
    // Marked as started and taken off the list before the call, so an onStart that throws is not
    // repeated and one that adds components can grow the list freely.
    c->started_ = true;
    pendingStart_.erase(pendingStart_.begin() + static_cast<std::ptrdiff_t>(i));
    guard(*c, "onStart", [c] { c->onStart(); });
  }
}

// Runs as many fixed steps as the accumulated game time holds and carries the rest over: with a
// step of 0.02 and a frame of 0.05, two steps run and about 0.01 remains. With a limit of 5 steps,
// a frame of 1.0 runs 5 and cuts the remaining 0.9 to 0.02, one step for the next frame.
void Engine::phasePhysics() {
  const float step = time_.fixedDeltaTime;
  // A zero or negative step turns physics off; the loop below would otherwise not use up the
  // accumulator.
  if (step <= 0.0f) return;
  physicsAccumulator_ += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  int steps = 0;
  while (physicsAccumulator_ >= step && steps < time_.maxStepsPerFrame) {
    // Hooks read time_.deltaTime, so it holds the fixed step while they run; the frame's own value
    // is put back after the loop.
    time_.deltaTime = step;
    time_.inPhysicsStep = true;
    forEachRunning(kHookPhysicsStep, "onPhysicsStep", [](Component& c) { c.onPhysicsStep(); });
    forEachSystem("physics", [&](EngineSystem& s) { s.physicsStep(*this, step); });
    time_.inPhysicsStep = false;
    physicsAccumulator_ -= step;
    ++steps;
  }
  // A frame far longer than the step limit drops the backlog instead of spiralling.
  if (steps == time_.maxStepsPerFrame) physicsAccumulator_ = std::min(physicsAccumulator_, static_cast<double>(step));
  time_.deltaTime = frameDelta;
}

// The order matters to callers: component hooks first, then due sequences, scheduled calls and
// delayed destroys, and the services' update last, so that services see the results of all of
// these.
void Engine::phaseFrame() {
  forEachRunning(kHookFrame, "onFrame", [](Component& c) { c.onFrame(); });
  resumeSequences(FramePhase::Frame);
  runScheduled();
  for (std::size_t i = 0; i < delayedDestroys_.size();) {
    DelayedDestroy& d = delayedDestroys_[i];
    if (!d.target) {
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (time_.time >= d.due) {
      // The target is read out before the erase, because d refers into the vector and is no longer
      // valid afterwards.
      SceneObject* target = d.target.get();
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
      destroy(*target);
    } else {
      ++i;
    }
  }
  forEachSystem("update", [&](EngineSystem& s) { s.update(*this); });
}

void Engine::phaseLateFrame() {
  forEachRunning(kHookLateFrame, "onLateFrame", [](Component& c) { c.onLateFrame(); });
}

void Engine::phaseRender() {
  forEachSystem("render", [&](EngineSystem& s) { s.render(*this); });
  forEachRunning(kHookAfterRender, "onAfterRender", [](Component& c) { c.onAfterRender(); });
  forEachSystem("after render", [&](EngineSystem& s) { s.afterRender(*this); });
}

void Engine::phaseEndOfFrame() { resumeSequences(FramePhase::EndOfFrame); }

// Components go first, then objects, then a failed load is reported, then a new scene is built. An
// object destroyed from a component's onDestroy in the first step therefore still goes in this
// frame.
void Engine::phaseTeardown() {
  if (!pendingDestroyComponents_.empty()) {
    std::vector<Component*> doomed;
    // Swapping empties the queue before any hook runs, so a component destroyed by onDisable or
    // onDestroy lands in the fresh list and is handled next frame.
    doomed.swap(pendingDestroyComponents_);
    for (Component* c : doomed) tearDownComponent(*c);
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyPending_; });
    // A second loop, so every doomed component has had its hooks before the first is freed. The
    // scene's lists drop the raw pointer before the owner's unique_ptr deletes the component.
    for (Component* c : doomed) {
      SceneObject& owner = c->object();
      std::erase(scene_->components_, c);
      scene_->unlistHooks(*c);
      std::erase_if(owner.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
  }
  if (!pendingDestroyObjects_.empty()) {
    std::vector<SceneObject*> doomed;
    doomed.swap(pendingDestroyObjects_);
    tearDown(std::move(doomed));
  }
  if (failedLoad_) {
    const FailedLoad failed = std::move(*failedLoad_);
    // Cleared before the services are told, so a service that asks for another unknown scene in
    // reply queues a new failure instead of having it wiped.
    failedLoad_.reset();
    forEachSystem("scene load failed",
                  [&](EngineSystem& s) { s.sceneLoadFailed(*this, failed.scene, failed.message); });
  }
  if (pendingLoad_) {
    const SceneList::Entry* entry = pendingLoad_;
    // Cleared before building, so a loadScene made by the new scene's own hooks is kept for the
    // next frame.
    pendingLoad_ = nullptr;
    if (auto built = buildScene(*entry); !built) {
      log_.error(built.error());
      forEachSystem("scene load failed",
                    [&](EngineSystem& s) { s.sceneLoadFailed(*this, entry->name, built.error()); });
    }
  }
  // Emptied slots are removed only while no sequence is running, because resume finds its slot
  // again by index after the coroutine returns.
  if (deadSequences_ > 0 && runningSlot_ < 0) {
    std::erase_if(sequences_, [](const SequenceSlot& s) { return !s.handle; });
    deadSequences_ = 0;
  }
  // Cancelled calls are only flagged elsewhere and are erased here, outside runScheduled, which
  // holds a reference to the call it is running.
  if (std::any_of(scheduled_.begin(), scheduled_.end(), [](const ScheduledCall& c) { return c.cancelled; })) {
    std::erase_if(scheduled_, [](const ScheduledCall& c) { return c.cancelled; });
  }
}

void Engine::phaseAdvanceTime() {
  time_.time += time_.deltaTime;
  // A scene built in this frame's teardown starts its clock at 0: the time of the frame that
  // loaded it is not counted.
  time_.timeSinceSceneLoad = sceneJustLoaded_ ? 0.0 : time_.timeSinceSceneLoad + time_.deltaTime;
  sceneJustLoaded_ = false;
  time_.realtimeSinceStartup += realDt_;
  ++time_.frameCount;
}

// ---- Scenes ----

void Engine::loadScene(std::string_view name) {
  const SceneList::Entry* entry = sceneList_.find(name);
  if (!entry) {
    std::string message = fmt::format("Scene '{}' couldn't be loaded: it is not in the scene list", name);
    log_.error(message);
    // Kept until teardown so that services hear of it at the same point as a scene that failed to
    // build. A valid load asked for earlier in the frame stays pending.
    failedLoad_ = FailedLoad{std::string(name), std::move(message)};
    return;
  }
  // A later valid request in the same frame replaces this one. The entry is held by pointer, so it
  // must stay where it is until teardown.
  pendingLoad_ = entry;
}

void Engine::loadScene(int buildIndex) {
  const SceneList::Entry* entry = sceneList_.find(buildIndex);
  if (!entry) {
    std::string message =
        fmt::format("Scene with build index {} couldn't be loaded: it is not in the scene list", buildIndex);
    log_.error(message);
    failedLoad_ = FailedLoad{fmt::format("build index {}", buildIndex), std::move(message)};
    return;
  }
  pendingLoad_ = entry;
}

// Builds on the spot instead of waiting for teardown, and returns a failure to the caller without
// calling the services' sceneLoadFailed.
Result<void> Engine::loadSceneNow(std::string_view name) {
  const SceneList::Entry* entry = sceneList_.find(name);
  if (!entry) {
    std::string message = fmt::format("Scene '{}' couldn't be loaded: it is not in the scene list", name);
    log_.error(message);
    return Failure{std::move(message)};
  }
  return buildScene(*entry);
}

// Builds the new scene completely before touching the current one, so a failed build leaves the
// current scene as it was. Only then is the old scene announced, torn down and replaced, and the
// new one made live, awakened and announced.
Result<void> Engine::buildScene(const SceneList::Entry& entry) {
  auto fresh = std::make_unique<Scene>(*this, entry.name, entry.buildIndex);
  // Starts as a failure with no message, so a build function that throws or is not set ends up
  // reported as "build failed".
  Result<void> built = Failure{};
  const bool ran = guard(fmt::format("building scene '{}'", entry.name), [&] {
    if (entry.build) built = entry.build(*fresh);
  });
  if (!ran || !built) {
    const std::string& message = built.error();
    return Failure{
        fmt::format("Scene '{}' couldn't be loaded: {}", entry.name, message.empty() ? "build failed" : message)};
  }
  forEachSystem("scene unloading", [&](EngineSystem& s) { s.sceneUnloading(*this, *scene_); });
  tearDown(scene_->roots());
  scene_ = std::move(fresh);
  scene_->live_ = true;
  sceneJustLoaded_ = true;
  time_.timeSinceSceneLoad = 0.0;
  // A copy, because onCreate may attach components and grow the scene's own list during the pass.
  const std::vector<Component*> all = scene_->components_;
  awakenAll(all);
  forEachSystem("scene loaded", [&](EngineSystem& s) { s.sceneLoaded(*this, *scene_); });
  return {};
}

Scene& Engine::resetScene(std::string name, int buildIndex) {
  SceneList::Entry entry{std::move(name), buildIndex, [](Scene&) { return Result<void>{}; }};
  const Result<void> built = buildScene(entry);
  FERNWAY_ASSERT(built.ok());
  return *scene_;
}

// ---- Objects ----

void Engine::destroy(SceneObject& object) {
  if (object.destroyPending_) return;
  // Objects outside a live scene, such as a template's, are refused with an error and left
  // unmarked.
  if (!object.scene_->live_) {
    log_.error(fmt::format("'{}' is not in a live scene and cannot be destroyed", object.name()));
    return;
  }
  object.destroyPending_ = true;
  // Marking at once stops further hooks for these components in this frame, though the objects
  // exist until teardown.
  for (auto& c : object.components_) c->destroyPending_ = true;
  pendingDestroyObjects_.push_back(&object);
  for (Transform* child : object.transform().children()) destroy(child->object());
}

void Engine::destroy(SceneObject& object, float delay) {
  // Written as a negated comparison so that NaN, like zero and negative delays, destroys without
  // delay. Otherwise, at time 10 a delay of 2.5 is due in the first frame whose time has reached
  // 12.5.
  if (!(delay > 0.0f)) {
    destroy(object);
    return;
  }
  delayedDestroys_.push_back({Ref<SceneObject>(object), time_.time + delay});
}

void Engine::destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  pendingDestroyComponents_.push_back(&component);
}

// onDisable comes before onDestroy and only if onEnable was called; onDestroy comes only if
// onCreate was. The lifetime expires last, after both hooks have run.
void Engine::tearDownComponent(Component& c) {
  c.destroyPending_ = true;
  if (c.enabledHooked_) {
    c.enabledHooked_ = false;
    guard(c, "onDisable", [&] { c.onDisable(); });
  }
  stopSequences(c);
  cancelScheduled(c, {});
  if (c.created_) guard(c, "onDestroy", [&] { c.onDestroy(); });
  c.lifetime_.expire();
}

void Engine::tearDown(std::vector<SceneObject*> objects) {
  // Whole subtrees go, parents before children.
  std::vector<SceneObject*> doomed;
  std::unordered_set<SceneObject*> seen;
  // Filled in reverse so that popping restores the given order: roots A and B, where A has
  // children A1 and A2, are taken as A, A1, A2, B.
  std::vector<SceneObject*> stack(objects.rbegin(), objects.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // An object can be queued both by itself and through its parent, since destroy queues children
    // too; the set makes sure it is torn down once.
    if (!seen.insert(o).second) continue;
    doomed.push_back(o);
    o->destroyPending_ = true;
    const auto& children = o->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->object());
  }
  for (SceneObject* o : doomed) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) tearDownComponent(*o->components_[i]);
  }
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyPending_; });
  // Components queued for their own removal that have just gone with their object must leave the
  // queue, or the next teardown would use freed pointers.
  std::erase_if(pendingDestroyComponents_, [](Component* c) { return c->destroyPending_ && !c->lifetime_.alive(); });
  for (SceneObject* o : doomed) {
    o->lifetime_.expire();
    Transform* parent = o->transform().parent();
    // Only a parent that survives needs to forget the child; a doomed parent goes along with it.
    if (parent && !seen.contains(&parent->object())) parent->removeChild(o->transform());
  }
  // Objects may sit in a scene other than the active one only while it is being replaced.
  if (!doomed.empty()) doomed.front()->scene_->removeObjects(doomed);
}

SceneObject& Engine::instantiate(const SceneObject& original) {
  return instantiate(original, original.transform().position(), original.transform().rotation());
}

SceneObject& Engine::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
  Scene& target = *scene_;
  std::vector<Component*> created;
  // Holds back awakening while the copy is made, so onCreate already sees the final name, position
  // and rotation.
  ++target.awakeHeld_;
  SceneObject& root = copyObjectTree(original, target, nullptr, &created);
  root.setName(original.name() + "(Clone)");
  root.transform().setPositionAndRotation(position, rotation);
  --target.awakeHeld_;
  if (target.awakening()) awakenAll(created);
  return root;
}

// ---- Components ----

void Engine::componentAttached(Component& component) {
  // Counts up from 1 across all scenes, so the numbers give the order of attachment.
  component.creationOrder_ = ++componentsAttached_;
  if (component.object().scene().awakening()) awaken(component);
}

// Runs onCreate once and even for inactive components, which then wait in pendingStart_ until they
// are active. A component that destroys itself in onCreate gets neither onEnable nor a place in
// that list.
void Engine::awaken(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  guard(c, "onCreate", [&] { c.onCreate(); });
  if (c.destroyPending_) return;
  refreshEnabled(c);
  pendingStart_.push_back(&c);
}

void Engine::awakenAll(const std::vector<Component*>& components) {
  for (Component* c : components) {
    if (c->lifetime_.alive()) awaken(*c);
  }
}

// Compares the wanted state with enabledHooked_ and calls a hook only on a change, so repeated
// calls are harmless and onEnable and onDisable alternate. Disabling ends the component's
// sequences but leaves its scheduled calls in place.
void Engine::refreshEnabled(Component& c) {
  if (!c.created_ || !c.object().scene().live_) return;
  const bool want = c.isActiveAndEnabled() && !c.destroyPending_;
  if (want && !c.enabledHooked_) {
    // Set before the hook, so that a hook which leads back here does not run a second time.
    c.enabledHooked_ = true;
    guard(c, "onEnable", [&] { c.onEnable(); });
  } else if (!want && c.enabledHooked_) {
    c.enabledHooked_ = false;
    guard(c, "onDisable", [&] { c.onDisable(); });
    stopSequences(c);
  }
}

// ---- Sequences ----

std::int64_t Engine::waitStampFrame() const {
  // Between frames a wait belongs to the frame just ended, so "next frame" is the coming one.
  const auto frame = static_cast<std::int64_t>(time_.frameCount);
  // The counter has already moved on between frames: after frame 4 it reads 5, so a wait begun
  // then is stamped 4 and is due in frame 5. Without the subtraction it would be due one frame
  // late.
  return phase_ == FramePhase::Idle ? frame - 1 : frame;
}

void Engine::beginWait(Sequence::promise_type& promise, WaitKind kind, double seconds) const {
  promise.wait = kind;
  promise.waitFrame = waitStampFrame();
  promise.waitPhase = static_cast<int>(phase_);
  promise.resumeAt = time_.time + seconds;
}

namespace detail {
void beginWait(Sequence::promise_type& promise, WaitKind kind, double seconds) {
  promise.engine->beginWait(promise, kind, seconds);
}
}  // namespace detail

// Takes over the coroutine and runs it at once up to its first wait. When the owner cannot run it,
// the frame is destroyed here, as nothing else owns it after release.
void Engine::startSequence(Component& owner, Sequence sequence) {
  Sequence::Handle h = sequence.release();
  if (!h) return;
  if (!owner.created_ || owner.destroyPending_ || !owner.isActiveAndEnabled() || !owner.object().scene().live_) {
    log_.warning(
        fmt::format("{}: a sequence cannot start while the component is inactive", describe(owner, "startSequence")));
    h.destroy();
    return;
  }
  // Must be set before the first resume, since the awaitables reach the engine through the
  // promise.
  h.promise().engine = this;
  sequences_.push_back({h, &owner});
  resume(sequences_.size() - 1);
}

void Engine::resume(std::size_t index) {
  // Handle and owner are copied out, because the coroutine may start other sequences and move the
  // vector's storage.
  Sequence::Handle h = sequences_[index].handle;
  Component* owner = sequences_[index].owner;
  // Sequences can nest when one starts another, so the outer slot is remembered and restored; -1
  // means that none is running.
  const std::int64_t outer = runningSlot_;
  runningSlot_ = static_cast<std::int64_t>(index);
  sequences_[index].running = true;
  h.resume();
  runningSlot_ = outer;
  SequenceSlot& slot = sequences_[index];  // the vector may have grown
  slot.running = false;
  if (!h.done() && !slot.cancelled) return;
  if (h.done() && h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const MissingReference& e) {
      reportMissing(*owner, "sequence", e.what());
    } catch (const std::exception& e) {
      reportError(describe(*owner, "sequence"), e.what());
    } catch (...) {
      reportError(describe(*owner, "sequence"), "unknown error");
    }
  }
  h.destroy();
  // The slot is emptied but stays in place until teardown, so the indices of other slots do not
  // shift.
  slot.handle = {};
  ++deadSequences_;
}

void Engine::stopSequences(const Component& owner) {
  for (auto& s : sequences_) {
    if (!s.handle || s.owner != &owner || s.cancelled) continue;
    // A coroutine frame cannot be destroyed while it is executing, for example when a sequence
    // disables its own component, so it is flagged and resume destroys it.
    if (s.running) {
      s.cancelled = true;  // destroyed when it next suspends
      continue;
    }
    s.handle.destroy();
    s.handle = {};
    ++deadSequences_;
  }
}

// Waits for the next frame or for seconds resume in the Frame phase, and need an earlier stamp, so
// even a wait of 0 seconds lasts one frame. An end-of-frame wait begun in an earlier phase resumes
// in the same frame; one begun during EndOfFrame itself waits for the next.
void Engine::resumeSequences(FramePhase phase) {
  const auto frame = static_cast<std::int64_t>(time_.frameCount);
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    SequenceSlot& s = sequences_[i];
    if (!s.handle || s.running || s.cancelled || s.owner->destroyPending_) continue;
    const Sequence::promise_type& p = s.handle.promise();
    bool due = false;
    if (phase == FramePhase::EndOfFrame) {
      due = p.wait == WaitKind::EndOfFrame &&
            (p.waitFrame < frame || (p.waitFrame == frame && p.waitPhase < static_cast<int>(FramePhase::EndOfFrame)));
    } else if (p.wait == WaitKind::NextFrame) {
      due = p.waitFrame < frame;
    } else if (p.wait == WaitKind::Seconds) {
      due = p.waitFrame < frame && time_.time >= p.resumeAt;
    }
    if (due) {
      // Cleared so that the finished wait is not taken as due again; the coroutine's next wait
      // fills it in anew.
      s.handle.promise().wait = WaitKind::None;
      resume(i);
    }
  }
}

std::size_t Engine::runningSequences() const {
  return static_cast<std::size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                                [](const SequenceSlot& s) { return s.handle && !s.cancelled; }));
}

// ---- Scheduled calls ----

void Engine::schedule(Component& owner, std::string name, float delay, float interval, std::function<void()> fn) {
  if (owner.destroyPending_) return;
  const double wait = std::isfinite(delay) ? std::max(0.0f, delay) : 0.0;
  scheduled_.push_back({&owner, std::move(name), time_.time + wait, std::isfinite(interval) ? interval : -1.0,
                        waitStampFrame(), std::move(fn)});
}

// An empty name matches all of the owner's calls, which is how teardown clears them; isScheduled
// has no such wildcard.
void Engine::cancelScheduled(const Component& owner, std::string_view name) {
  for (auto& c : scheduled_) {
    if (c.owner == &owner && (name.empty() || c.name == name)) c.cancelled = true;
  }
}

bool Engine::isScheduled(const Component& owner, std::string_view name) const {
  return std::any_of(scheduled_.begin(), scheduled_.end(),
                     [&](const ScheduledCall& c) { return !c.cancelled && c.owner == &owner && c.name == name; });
}

void Engine::runScheduled() {
  const auto frame = static_cast<std::int64_t>(time_.frameCount);
  for (std::size_t i = 0; i < scheduled_.size(); ++i) {
    if (scheduled_[i].cancelled || scheduled_[i].frame >= frame || time_.time < scheduled_[i].due) continue;
    // The deque keeps references while calls schedule more.
    ScheduledCall& call = scheduled_[i];
    call.frame = frame;
    if (call.interval < 0.0) {
      // Marked as finished before it runs, so isScheduled is already false inside the call and the
      // function may schedule itself again under the same name.
      call.cancelled = true;
      guard(*call.owner, call.name, call.fn);
      continue;
    }
    // Once for each period that has passed, so that a period shorter than a frame keeps its rate;
    // without a period, once a frame. A backlog beyond kMaxRepeatsPerFrame is dropped.
    int runs = 0;
    do {
      call.due += call.interval;
      guard(*call.owner, call.name, call.fn);
    } while (!call.cancelled && !call.owner->destroyPending_ && call.interval > 0.0 && time_.time >= call.due &&
             ++runs < kMaxRepeatsPerFrame);
    // Drops what is left of a backlog after the repeat limit, and moves a call without a period up
    // to the present.
    if (call.due < time_.time) call.due = time_.time;
  }
}

void Engine::reportError(std::string_view context, std::string_view message) {
  log_.error(fmt::format("{} ({})", message, context));
}

void Engine::reportError(const Component& component, std::string_view what, std::string_view message) {
  reportError(describe(component, what), message);
}

void Engine::reportMissing(const Component& component, std::string_view what, std::string_view message) {
  std::vector<std::string>& said = component.missingSaid_;
  // The texts already reported are kept on the component, so a different message from the same
  // component still reaches the log.
  if (std::find(said.begin(), said.end(), message) != said.end()) return;
  said.emplace_back(message);
  reportError(component, what, message);
}

}  // namespace fernway
