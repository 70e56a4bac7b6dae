/*
 * Advances a play head within 0 and `duration`; its result is time() alone, as it poses nothing.
 */
#include "platform/anim/timeline_player.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"

namespace fernway {

void TimelinePlayer::describe(Describer<TimelinePlayer>& d) {
  d.field("duration", &TimelinePlayer::duration)
      .field("playOnAwake", &TimelinePlayer::playOnAwake)
      .field("loop", &TimelinePlayer::loop)
      .method("Play", &TimelinePlayer::play)
      .method("Pause", &TimelinePlayer::pause);
}

void TimelinePlayer::onCreate() {
  if (playOnAwake) play();
}

void TimelinePlayer::setTime(double seconds) {
  // A negative duration counts as 0, because clamp needs its upper bound not to lie below the
  // lower.
  const double end = std::max(duration, 0.0);
  time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, end) : 0.0;
}

void TimelinePlayer::onFrame() {
  if (!playing_) return;
  const double end = std::max(duration, 0.0);
  const double next = time_ + engine().time().deltaTime;
  if (loop && end > 0.0) {
    // The overshoot carries into the next round: at 10 seconds long, 9.9 + 0.3 wraps to 0.2.
    time_ = std::fmod(next, end);
  } else {
    time_ = std::min(next, end);
  }
}

}  // namespace fernway
