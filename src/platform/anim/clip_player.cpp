/*
 * Moves a play head through the current clip and writes the pose found there to the object's
 * transform. The play() overloads with arguments lead to the one without, which rewinds through
 * setTime(); onFrame() advances through setTime() too, so wrapping, clamping and apply() happen in
 * one place. `playing_` only decides whether frames advance the head: setTime() poses the object
 * even when it is stopped.
 */
#include "platform/anim/clip_player.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

// The cast on Play picks the play() without arguments out of its overloads.
void ClipPlayer::describe(Describer<ClipPlayer>& d) {
  d.summary("Plays an animation clip on its object's scale, position or rotation");
  d.field("clip", &ClipPlayer::clip)
      .doc("the clip it plays (an animation of assets.yaml)")
      .field("clips", &ClipPlayer::clips)
      .doc("other clips it knows by name, for a controller that switches between them")
      .field("playAutomatically", &ClipPlayer::playAutomatically)
      .doc("plays `clip` when its object is created")
      .field("speed", &ClipPlayer::speed)
      .doc("a factor on the clip's time (2: twice as fast)")
      .method("Play", static_cast<void (ClipPlayer::*)()>(&ClipPlayer::play))
      .method("Stop", &ClipPlayer::stop);
}

void ClipPlayer::onCreate() {
  if (playAutomatically) play();
}

void ClipPlayer::play() {
  if (!clip) {
    playing_ = false;
    return;
  }
  playing_ = true;
  setTime(0.0f);
}

void ClipPlayer::play(AssetRef<AnimationClip> next) {
  clip = std::move(next);
  play();
}

bool ClipPlayer::play(std::string_view name) {
  for (const auto& c : clips) {
    if (c && c->name() == name) {
      play(c);
      return true;
    }
  }
  return false;
}

void ClipPlayer::setTime(float seconds) {
  if (!clip) return;
  const float length = clip->length();
  if (!std::isfinite(seconds)) seconds = 0.0f;
  if (clip->loop && length > 0.0f) {
    // fmod keeps the sign, so a head running backwards needs the length added: -0.5 in a 2 s clip
    // becomes 1.5.
    seconds = std::fmod(seconds, length);
    if (seconds < 0.0f) seconds += length;
  } else {
    seconds = std::clamp(seconds, 0.0f, length);
  }
  time_ = seconds;
  apply();
}

void ClipPlayer::onFrame() {
  if (!playing_ || !clip) return;
  const float next = time_ + engine().time().deltaTime * speed;
  // A 2 s clip at 1.95 with a step of 0.1 would reach 2.05; it is posed at exactly 2 and then
  // stops advancing.
  if (!clip->loop && next >= clip->length()) {
    setTime(clip->length());
    playing_ = false;
    return;
  }
  setTime(next);
}

void ClipPlayer::apply() {
  Transform& t = transform();
  // A property without a curve keeps its value; of two curves on one property the later wins.
  for (const ClipCurve& curve : clip->curves()) {
    const Vec3 v = curve.sample(time_);
    switch (curve.property) {
      case ClipProperty::LocalScale: t.setLocalScale(v); break;
      case ClipProperty::LocalPosition: t.setLocalPosition(v); break;
      case ClipProperty::LocalRotation: t.setLocalEulerAngles(v); break;
    }
  }
}

}  // namespace fernway
