#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/ref.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/sequence.hpp"

namespace fernway {

class Engine;
class Scene;
class SceneObject;
class Transform;
class Collider;
struct Collision;

// Puts the class's name and reflection link into a component class.
#define FERNWAY_COMPONENT(C)                                                                  \
 public:                                                                                      \
  static constexpr const char* kTypeName = #C;                                                \
  const ::fernway::TypeInfo& typeInfo() const override { return ::fernway::typeInfoOf<C>(); } \
  std::uint8_t frameHooks() const override { return ::fernway::frameHooksOf<C>(); }           \
                                                                                              \
 private:

// The hooks the engine calls on every component each frame (or physics step), as bits.
enum FrameHook : std::uint8_t {
  kHookFrame = 1,
  kHookLateFrame = 2,
  kHookPhysicsStep = 4,
  kHookAfterRender = 8,
};
inline constexpr std::uint8_t kAllFrameHooks = kHookFrame | kHookLateFrame | kHookPhysicsStep | kHookAfterRender;
inline constexpr std::size_t kFrameHookCount = 4;

// Behaviour attached to a scene object. The hooks are called by the engine; `enabled` and the
// object's active state gate every hook but onCreate and onDestroy.
class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& typeInfo() const = 0;
  // The per-frame hooks (FrameHook bits) this type overrides; the engine walks only those.
  // All of them unless the type says otherwise.
  virtual std::uint8_t frameHooks() const { return kAllFrameHooks; }

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;
  const Lifetime& lifetime() const { return lifetime_; }

  bool enabled() const { return enabled_; }
  // Destroyed this frame, still here until the frame's end.
  bool destroyPending() const { return destroyPending_; }
  // Rises with each component made: the order of the scene's component list.
  std::uint64_t creationOrder() const { return creationOrder_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* getComponent() const;

  // Timed sequences owned by this component. They lapse when it is disabled or destroyed or its
  // object is deactivated.
  void startSequence(Sequence sequence);
  void stopAllSequences();

  // Calls scheduled by name. They lapse when this component is destroyed, not when disabled.
  void schedule(std::string name, float delay, std::function<void()> fn);
  void scheduleRepeating(std::string name, float delay, float interval, std::function<void()> fn);
  void cancelScheduled(std::string_view name);
  void cancelAllScheduled();
  bool isScheduled(std::string_view name) const;

  // Hooks.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onAfterRender() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Scene;

  SceneObject* object_ = nullptr;
  Lifetime lifetime_;
  std::uint64_t creationOrder_ = 0;
  bool enabled_ = true;
  bool created_ = false;        // onCreate has run
  bool enabledHooked_ = false;  // onEnable ran last, not onDisable
  bool started_ = false;
  bool destroyPending_ = false;
  std::uint8_t hooks_ = kAllFrameHooks;
  mutable std::vector<std::string> missingSaid_;  // the missing references it has reported, each once
};

// A hook C inherits unchanged from Component names Component's member; one that C or a base
// between overrides names that class's.
template <class C>
constexpr std::uint8_t frameHooksOf() {
  using Hook = void (Component::*)();
  std::uint8_t hooks = 0;
  if (!std::is_same_v<decltype(&C::onFrame), Hook>) hooks |= kHookFrame;
  if (!std::is_same_v<decltype(&C::onLateFrame), Hook>) hooks |= kHookLateFrame;
  if (!std::is_same_v<decltype(&C::onPhysicsStep), Hook>) hooks |= kHookPhysicsStep;
  if (!std::is_same_v<decltype(&C::onAfterRender), Hook>) hooks |= kHookAfterRender;
  return hooks;
}

}  // namespace fernway
