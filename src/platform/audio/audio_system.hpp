#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_source.hpp"
#include "platform/audio/sound_cue.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

// One sound as a backend renders it this frame, already mixed down to what an output needs.
struct AudioVoice {
  std::uint64_t id = 0;  // stable while it plays on; a restart or a jump gets a new one
  AssetRef<AudioClip> clip;
  double offset = 0.0;  // seconds into the clip
  bool loop = false;
  bool paused = false;
  float gain = 1.0f;  // volume x mute x mixer groups x distance
  float pitch = 1.0f;
  // Unit vector in the listener's space (+X right, +Y up, +Z ahead) the sound comes from;
  // straight ahead for a sound that is not positional.
  Vec3 direction{0.0f, 0.0f, 1.0f};
  // Metres of air between the sound and the ear (scaled by the blend: 0 for a sound that is
  // not positional): far sounds lose their highs.
  float distance = 0.0f;
};

// The echo of the place the listener is in.
enum class Reverb { None = 0, Forest = 1, OpenWater = 2, Valley = 3, Shore = 4 };
FERNWAY_ENUM(Reverb, None, Forest, OpenWater, Valley, Shore)

// How the whole mix is rendered beyond each voice's gain and direction.
struct SpatialSettings {
  // Head-related filtering: on headphones and the headset a sound is placed all around,
  // not only panned between the ears.
  bool hrtf = false;
  Reverb reverb = Reverb::None;
  float reverbLevel = 1.0f;  // the echo's loudness, 0..1
  bool operator==(const SpatialSettings&) const = default;
};

// What played, where and when (for tests and diagnostics).
struct PlayRecord {
  enum class Kind { Play, OneShot, Cue };
  Kind kind = Kind::Play;
  AssetRef<AudioClip> clip;
  std::string source;  // the source object's path; empty for a cue
  Vec3 position{0.0f};
  double time = 0.0;  // game time
  std::uint64_t frame = 0;
  float volume = 1.0f;
  float pitch = 1.0f;
};

// Renders the model's voices: to nothing (tests), a sound device or a file.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Called once a frame with every sounding voice and the frame's length in seconds.
  virtual void render(std::span<const AudioVoice> voices, float seconds) = 0;
  // Called when the settings change and when the backend is set. A backend renders what it can.
  virtual void configure(const SpatialSettings&) {}
};

class NullAudioBackend final : public AudioBackend {
 public:
  void render(std::span<const AudioVoice>, float) override {}
};

// The engine's audio: the deterministic model of every source and cue, rendered by a backend
// after the frame has been drawn. Reach it as engine.system<AudioSystem>() (null backend).
class AudioSystem : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Audio;

  AudioSystem();
  ~AudioSystem() override;

  // None: the null backend.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }

  const SpatialSettings& spatial() const { return spatial_; }
  void setHrtf(bool on);
  // The place's echo; a level outside 0..1 is clamped, one that is not a number is 1.
  void setReverb(Reverb reverb, float level = 1.0f);
  // Whether HRTF is on when the listener has not chosen: on the headset, whose sound is always
  // heard on headphones, but not from the window's speakers.
  bool hrtfByDefault() const { return hrtfByDefault_; }
  void setHrtfByDefault(bool on) { hrtfByDefault_ = on; }

  // The voices handed to the backend in the last frame.
  const std::vector<AudioVoice>& voices() const { return voices_; }
  // Oldest first; at most historyCapacity entries are kept.
  const std::deque<PlayRecord>& history() const { return history_; }
  void clearHistory() { history_.clear(); }
  // Whether plays are recorded in the history (on unless turned off). The program turns it off:
  // only tests read it, and each record costs allocations in the frame a sound starts.
  void keepHistory(bool keep) {
    keepHistory_ = keep;
    if (!keep) history_.clear();
  }
  bool keepsHistory() const { return keepHistory_; }
  static constexpr std::size_t kHistoryCapacity = 10000;
  std::size_t cuesPlaying() const { return cues_.size(); }

  // Renders this frame's voices, then advances every playing clip by the frame time.
  void afterRender(Engine& engine) override;
  // Cues belong to the world they were played in.
  void sceneUnloading(Engine& engine, Scene& scene) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  friend void playCue(Engine& engine, const AssetRef<SoundCue>& cue, const Vec3& worldPosition);

  struct Cue {
    AssetRef<AudioClip> clip;
    AssetRef<AudioMixerGroup> group;
    Vec3 position{0.0f};
    double offset = 0.0;
    float volume = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 50.0f;
    std::uint64_t voice = 0;
  };
  struct Listener {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  std::uint64_t nextVoice() { return ++lastVoice_; }
  void record(Engine& engine, PlayRecord entry);
  void addSource(AudioSource& source);
  void addListener(AudioListener& listener);
  void removeListener(AudioListener& listener);
  Listener listener();
  void collectVoices();
  void advance(double seconds);

  void setSpatial(const SpatialSettings& settings);

  std::unique_ptr<AudioBackend> backend_;
  SpatialSettings spatial_;
  bool hrtfByDefault_ = false;
  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;
  std::vector<Cue> cues_;
  std::vector<AudioVoice> voices_;
  std::deque<PlayRecord> history_;
  bool keepHistory_ = true;
  std::uint64_t lastVoice_ = 0;
};

// The cue player: plays one of the cue's clips once at a world position, its clip, volume and
// pitch drawn from the engine's random numbers. A missing cue, or one without clips, plays nothing.
void playCue(Engine& engine, const AssetRef<SoundCue>& cue, const Vec3& worldPosition);

}  // namespace fernway
