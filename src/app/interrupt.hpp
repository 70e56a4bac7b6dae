#pragma once
// Ctrl-C and SIGTERM end a run at the next frame boundary instead of killing it, so that its
// summary and outputs are still written.

namespace fernway {

class InterruptWatch {
 public:
  // Catches SIGINT and SIGTERM until destroyed; the handlers before it come back then.
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Whether a signal came since the watch began.
  static bool requested();
  // Whether a watch is in place (for tests that send the signal).
  static bool watching();
};

}  // namespace fernway
