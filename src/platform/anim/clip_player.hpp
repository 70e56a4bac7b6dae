#pragma once

#include <vector>

#include "platform/anim/animation_clip.hpp"
#include "platform/core/component.hpp"

namespace fernway {

// Plays one animation clip at a time on its object's transform (the clip player). The current
// clip is `clip`; `clips` are the others it knows by name. Playing samples the clip's start at
// once, so the object never shows a frame of its old pose; each frame then advances the play
// head by the frame time and writes every curve to the transform. A clip that does not loop
// stops on its last key and keeps that pose; a looping one wraps.
//
// It is self-contained on purpose: a controller that blends or switches clips builds on play(),
// stop(), time() and setTime() and owns no transform writes of its own.
class ClipPlayer : public Component {
  FERNWAY_COMPONENT(ClipPlayer)

 public:
  AssetRef<AnimationClip> clip;
  std::vector<AssetRef<AnimationClip>> clips;
  bool playAutomatically = false;  // plays `clip` when the object is created
  float speed = 1.0f;

  static void describe(Describer<ClipPlayer>& d);

  // Plays `clip` from its start. Without a clip nothing plays.
  void play();
  // Makes `next` the current clip and plays it.
  void play(AssetRef<AnimationClip> next);
  // Plays the known clip of that name; false when it has none.
  bool play(std::string_view name);
  // Holds the pose where it is.
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  // Seconds into the current clip.
  float time() const { return time_; }
  // Moves the play head (clamped into the clip, or wrapped when it loops) and applies the pose.
  void setTime(float seconds);

  void onCreate() override;
  void onFrame() override;

 private:
  void apply();

  float time_ = 0.0f;
  bool playing_ = false;
};

}  // namespace fernway
