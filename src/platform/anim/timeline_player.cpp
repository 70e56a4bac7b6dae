/*
 * Advances a play head in seconds, bounding it to 0 .. `duration` at each move and counting a
 * negative duration as 0. play() and pause() only switch the advance on and off, so playing
 * resumes where the head stands and a rewind takes setTime().
 */
#include "platform/anim/timeline_player.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"

namespace fernway {

void TimelinePlayer::describe(Describer<TimelinePlayer>& d) {
  d.summary("A play head over a designer-made sequence that the day-and-night switch plays and pauses");
  d.field("duration", &TimelinePlayer::duration)
      .doc("seconds the sequence lasts")
      .field("playOnAwake", &TimelinePlayer::playOnAwake)
      .doc("starts playing when its object is created")
      .field("loop", &TimelinePlayer::loop)
      .doc("starts again at the end, instead of holding on the last moment")
      .method("Play", &TimelinePlayer::play)
      .method("Pause", &TimelinePlayer::pause);
}

void TimelinePlayer::onCreate() {
  if (playOnAwake) play();
}

void TimelinePlayer::setTime(double seconds) {
  const double end = std::max(duration, 0.0);
  time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, end) : 0.0;
}

void TimelinePlayer::onFrame() {
  if (!playing_) return;
  const double end = std::max(duration, 0.0);
  const double next = time_ + engine().time().deltaTime;
  // In a 10 s loop, 9.9 plus 0.2 lands on 0.1, so the overshoot is kept. A zero length must not
  // reach fmod, which would give NaN.
  if (loop && end > 0.0) {
    time_ = std::fmod(next, end);
  } else {
    time_ = std::min(next, end);
  }
}

}  // namespace fernway
