#pragma once

#include "platform/core/component.hpp"

namespace fernway {

// Plays a designer-made sequence of `duration` seconds: a play head that advances with the frame
// time while playing. At the end it holds on the last moment (or wraps when `loop` is set).
class TimelinePlayer : public Component {
  FERNWAY_COMPONENT(TimelinePlayer)

 public:
  double duration = 10.0;
  bool playOnAwake = true;
  bool loop = false;

  static void describe(Describer<TimelinePlayer>& d);

  void play() { playing_ = true; }
  void pause() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  // The play head, in seconds.
  double time() const { return time_; }
  // Moves the play head, clamped into 0 .. duration.
  void setTime(double seconds);

  void onCreate() override;
  void onFrame() override;

 private:
  double time_ = 0.0;
  bool playing_ = false;
};

}  // namespace fernway
