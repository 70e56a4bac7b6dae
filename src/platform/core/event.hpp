#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "platform/core/reflection.hpp"

namespace fernway {

// One designer binding of an event: call `method` on `target`, with `argument` when it has one.
struct EventBinding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  Value argument;  // std::monostate: no fixed argument
};

// The scene-bound half of an event, shared by every Event<Args...>.
class EventBase {
 public:
  void addBinding(EventBinding binding) { bindings_.push_back(std::move(binding)); }
  const std::vector<EventBinding>& bindings() const { return bindings_; }
  std::vector<EventBinding>& bindings() { return bindings_; }

 protected:
  // Runs the bindings in order; `dynamic` is the event's own argument for methods that take one.
  void invokeBindings(const Value& dynamic) const;

 private:
  std::vector<EventBinding> bindings_;
};

namespace detail {
template <class A>
Value toValue(const A& a) {
  if constexpr (std::is_constructible_v<Value, A>) {
    return Value(a);
  } else {
    return Value();
  }
}
}  // namespace detail

// A designer-bindable event: scene bindings run first, then listeners added at run time, in the
// order added. Copying an event (a template copy) copies its scene bindings only.
template <class... Args>
class Event : public EventBase {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  Event() = default;
  Event(const Event& other) : EventBase(other) {}
  Event& operator=(const Event& other) {
    EventBase::operator=(other);
    return *this;
  }

  ListenerId addListener(Listener fn) {
    listeners_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  void removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.id == id; });
  }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size() + bindings().size(); }

  // A throwing listener does not stop the others; the first error is rethrown at the end.
  void invoke(Args... args) const {
    if constexpr (sizeof...(Args) == 1) {
      invokeBindings(detail::toValue(args...));
    } else {
      invokeBindings(Value());
    }
    std::exception_ptr first;
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
      try {
        l.fn(args...);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  ListenerId lastId_ = 0;
};

// A code-level callback list keyed by (owner, method). A raise calls every callback registered when
// it began, also one that another callback unsubscribes during the raise; a callback may
// unsubscribe itself or others, and one subscribed during a raise waits for the next. Raising
// allocates nothing.
template <class... Args>
class Callbacks {
 public:
  template <class C>
  void subscribe(C* owner, void (C::*method)(Args...)) {
    if (isSubscribed(owner, method)) return;
    entries_.push_back({owner, keyOf(method), &call<C>, ++clock_, 0});
  }
  template <class C>
  void unsubscribe(C* owner, void (C::*method)(Args...)) {
    const Key key = keyOf(method);
    for (auto& e : entries_) {
      if (e.owner == owner && e.key == key && e.removedAt == 0) e.removedAt = ++clock_;
    }
    compact();
  }
  template <class C>
  bool isSubscribed(C* owner, void (C::*method)(Args...)) const {
    const Key key = keyOf(method);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.removedAt == 0 && e.owner == owner && e.key == key; });
  }
  std::size_t size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removedAt == 0; }));
  }

  void raise(Args... args) {
    ++raising_;
    const std::uint64_t began = ++clock_;
    std::exception_ptr first;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
      const Entry e = entries_[i];  // the list may grow while the callback runs
      if (e.addedAt > began || (e.removedAt != 0 && e.removedAt < began)) continue;
      try {
        e.invoke(const_cast<void*>(e.owner), e.key, args...);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    --raising_;
    compact();
    if (first) std::rethrow_exception(first);
  }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  template <class M>
  static Key keyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }
  template <class C>
  static void call(void* owner, const Key& key, Args... args) {
    void (C::*method)(Args...) = nullptr;
    std::memcpy(&method, key.data(), sizeof(method));
    (static_cast<C*>(owner)->*method)(args...);
  }
  void compact() {
    if (raising_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removedAt != 0; });
  }
  struct Entry {
    const void* owner;
    Key key;
    void (*invoke)(void*, const Key&, Args...);
    std::uint64_t addedAt;
    std::uint64_t removedAt;  // 0 while subscribed
  };
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
  int raising_ = 0;
};

}  // namespace fernway
