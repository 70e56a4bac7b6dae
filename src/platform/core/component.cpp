/*
 * Passes a component's requests to the engine, reached through its object, with the component
 * itself as the owner that sequences and scheduled calls are filed under.
 */
#include "platform/core/component.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an object there is no engine to reach, so only the flag changes.
  if (object_) engine().refreshEnabled(*this);
}

void Component::startSequence(Sequence sequence) { engine().startSequence(*this, std::move(sequence)); }
void Component::stopAllSequences() { engine().stopSequences(*this); }

void Component::schedule(std::string name, float delay, std::function<void()> fn) {
  // A negative interval marks a call that runs once; zero or more would repeat.
  engine().schedule(*this, std::move(name), delay, -1.0f, std::move(fn));
}

void Component::scheduleRepeating(std::string name, float delay, float interval, std::function<void()> fn) {
  engine().schedule(*this, std::move(name), delay, interval, std::move(fn));
}

void Component::cancelScheduled(std::string_view name) { engine().cancelScheduled(*this, name); }
// An empty name matches whatever this component has scheduled.
void Component::cancelAllScheduled() { engine().cancelScheduled(*this, {}); }
bool Component::isScheduled(std::string_view name) const { return engine().isScheduled(*this, name); }

}  // namespace fernway
