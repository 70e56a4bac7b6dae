#pragma once
// Timed sequences: coroutines owned by a component and resumed by the engine's frame loop.
//
//   Sequence FadeIn(float t) { ...; co_await waitSeconds(1); ... }
//   startSequence(FadeIn(0.5f));   // the first segment runs inside this call
//
// Never make a Sequence from a capturing lambda temporary: its captures die with the lambda.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace fernway {

class Engine;

enum class WaitKind : std::uint8_t { None, Seconds, NextFrame, EndOfFrame };

class Sequence {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0.0;       // game time, for Seconds
    std::int64_t waitFrame = 0;  // frame in which the wait began
    int waitPhase = 0;           // frame phase in which the wait began
    Engine* engine = nullptr;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine to the runner, which destroys it when it ends or lapses.
  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Sequence(Handle handle) : handle_(handle) {}
  Handle handle_;
};

namespace detail {
void beginWait(Sequence::promise_type& promise, WaitKind kind, double seconds);
}

// Resumes in the first later frame whose game time has reached now + seconds.
struct WaitSeconds {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::beginWait(h.promise(), WaitKind::Seconds, seconds); }
  void await_resume() const noexcept {}
};

// Resumes in the next frame, after the frame updates.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::beginWait(h.promise(), WaitKind::NextFrame, 0.0); }
  void await_resume() const noexcept {}
};

// Resumes at the end of this frame, after rendering (the next frame's end when already there).
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::beginWait(h.promise(), WaitKind::EndOfFrame, 0.0); }
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) { return {seconds}; }
inline NextFrame nextFrame() { return {}; }
inline EndOfFrame endOfFrame() { return {}; }

}  // namespace fernway
