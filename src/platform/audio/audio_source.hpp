#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_mixer.hpp"
#include "platform/core/component.hpp"

namespace fernway {

class AudioSystem;

// Plays clips from its object's position. Its state is the engine's model (see AudioSystem):
// a playing clip advances with the frame time times the pitch and, unless looping, stops at its
// end. Disabling the component or deactivating its object stops it.
class AudioSource : public Component {
  FERNWAY_COMPONENT(AudioSource)

 public:
  AssetRef<AudioClip> clip;
  AssetRef<AudioMixerGroup> outputAudioMixerGroup;  // none: straight to the output
  float volume = 1.0f;                              // 0..1
  float pitch = 1.0f;                               // playback speed, 0..3
  bool mute = false;                                // silent, but time runs on
  bool loop = false;
  bool playOnCreation = false;  // starts `clip` whenever the component becomes active and enabled
  float spatialBlend = 0.0f;    // 0: heard the same anywhere; 1: fully positional
  float minDistance = 1.0f;     // full volume up to here...
  float maxDistance = 500.0f;   // ...falling off with distance up to here

  template <class D>
  static void describe(D& d) {
    d.summary("Plays a sound clip from its object's position")
        .field("clip", &AudioSource::clip)
        .doc("the sound clip it plays (a clip of assets.yaml)")
        .field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .doc("the mixer group it plays through, whose exposed volume then applies (`Mixer/Group`)")
        .field("volume", &AudioSource::volume)
        .range(0, 1)
        .doc("loudness, as a fraction of the clip's own (1: as recorded)")
        .field("pitch", &AudioSource::pitch)
        .doc("playback speed, a factor (2: an octave up and twice as fast)")
        .field("mute", &AudioSource::mute)
        .doc("silent, while the clip's time runs on")
        .field("loop", &AudioSource::loop)
        .doc("starts the clip again when it ends")
        .field("playOnCreation", &AudioSource::playOnCreation)
        .doc("plays the clip whenever the component becomes active and enabled")
        .field("spatialBlend", &AudioSource::spatialBlend)
        .range(0, 1)
        .doc("0: heard the same everywhere; 1: from its position in the world")
        .field("minDistance", &AudioSource::minDistance)
        .range(0)
        .doc("full volume up to this many metres")
        .field("maxDistance", &AudioSource::maxDistance)
        .range(0)
        .doc("falling off with distance up to this many metres")
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause);
  }

  // Starts `clip` from the beginning, cutting off what it played (one-shots play on).
  // Without a clip, or on an inactive or disabled source, nothing plays.
  void play();
  // Ends the clip and the one-shots.
  void stop();
  // Holds the clip and the one-shots where they are; unPause resumes them.
  void pause();
  void unPause();
  // Plays `shot` once, over whatever the source plays, at volume x volumeScale.
  void playOneShot(AssetRef<AudioClip> shot, float volumeScale = 1.0f);

  // Position in the playing clip, in seconds. Setting it while playing or paused moves there
  // (clamped to the clip); otherwise it is ignored, since play() starts from the beginning.
  float time() const;
  void setTime(float seconds);
  // True while the clip plays (not paused, not ended); one-shots do not count.
  bool isPlaying() const;
  bool isPaused() const { return paused_ && main_.has_value(); }
  std::size_t oneShotsPlaying() const { return oneShots_.size(); }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  struct Playing {
    AssetRef<AudioClip> clip;
    double position = 0.0;
    float volumeScale = 1.0f;
    std::uint64_t voice = 0;  // backend's key: a new one for every start or jump
  };
  bool canPlay(const char* what);
  AudioSystem& system();

  std::optional<Playing> main_;
  std::vector<Playing> oneShots_;
  bool paused_ = false;
};

// Where the sound is heard from: the listener's position and facing (on the head). With several,
// the one enabled last is used; with none, the world origin facing forward.
class AudioListener : public Component {
  FERNWAY_COMPONENT(AudioListener)

 public:
  static void describe(Describer<AudioListener>& d) {
    d.summary("Where sound is heard from: put one on the player rig's CenterEyeAnchor");
  }
  void onEnable() override;
  void onDisable() override;
};

}  // namespace fernway
