/*
 * The signal handlers only set a flag, which the run polls through `requested`. The flag and the
 * saved handlers belong to the process, so one watch may exist at a time.
 */
#include "app/interrupt.hpp"

#include <atomic>
#include <csignal>

namespace fernway {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> active{false};
struct sigaction previousInt, previousTerm;

extern "C" void onInterrupt(int) { interrupted.store(true); }

}  // namespace

InterruptWatch::InterruptWatch() {
  // Cleared before the handlers go in, so that a signal arriving right after them is not lost.
  interrupted.store(false);
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
  active.store(true);
}

InterruptWatch::~InterruptWatch() {
  active.store(false);
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

bool InterruptWatch::requested() { return interrupted.load(); }
bool InterruptWatch::watching() { return active.load(); }

}  // namespace fernway
