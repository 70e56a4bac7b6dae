#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio/audio_system.hpp"
#include "platform/core/result.hpp"

namespace fernway {

// Renders the model through OpenAL Soft: each voice on a pooled OpenAL source placed relative to
// the listener (the model has already applied volume, mixer and distance as gain), each clip
// uploaded once as a buffer.
class OpenAlBackend final : public AudioBackend {
 public:
  static constexpr int kMaxVoices = 128;

  // Plays on a sound device: the named one, or the system's default. Fails on a machine without
  // a sound card; callers fall back to the null backend.
  static Result<std::unique_ptr<OpenAlBackend>> openDevice(const std::string& deviceName = {});
  // Plays on no device: each frame renders exactly the frame's length of sound into a 16-bit
  // stereo WAV file, so the file follows game time however fast the frames run.
  static Result<std::unique_ptr<OpenAlBackend>> openWavFile(const std::string& path, int sampleRate = 48000);

  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;
  ~OpenAlBackend() override;

  void render(std::span<const AudioVoice> voices, float seconds) override;
  void configure(const SpatialSettings& settings) override;

  // Whether the device renders with HRTF now (it may refuse: no data set for its rate, or a
  // speaker layout that is not stereo).
  bool hrtfActive() const;
  // Whether the device has the effects extension: without it there is no reverb and no air.
  bool hasEffects() const { return effects_ != nullptr; }

  // Sample frames written to the file so far.
  std::int64_t framesWritten() const { return framesWritten_; }
  // Ends the WAV file. When a write or the close failed, the file is renamed `<path>.partial`
  // (a device such as /dev/full is left as it is) and the failure says why and where it is.
  Result<void> closeFile();
  // Voices that found no free OpenAL source when they began (they join when one frees).
  std::int64_t droppedVoices() const { return droppedVoices_; }
  std::size_t buffersUploaded() const { return buffers_.size(); }

 private:
  struct Device;
  struct Effects;
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned int id = 0;
  };
  explicit OpenAlBackend(std::unique_ptr<Device> device);
  bool makeCurrent() const;
  unsigned int bufferFor(const AssetRef<AudioClip>& clip);
  // False when no OpenAL source is free.
  bool start(const AudioVoice& voice);
  void update(unsigned int source, const AudioVoice& voice) const;
  void resetDevice(bool hrtf);
  void releaseBuffers();
  void writeFile(float seconds);

  std::unique_ptr<Device> device_;
  std::unique_ptr<Effects> effects_;
  SpatialSettings spatial_;
  std::vector<unsigned int> freeSources_;
  // The entry of a voice that had a source when the frame began.
  const std::pair<std::uint64_t, unsigned int>* findPlaying(std::uint64_t voice) const;

  std::vector<std::pair<std::uint64_t, unsigned int>> playing_;  // voice id -> source, by id
  std::size_t sortedPlaying_ = 0;
  std::vector<std::uint64_t> waiting_;  // voices no source was free for, sorted
  std::vector<std::uint64_t> wasWaiting_;
  std::vector<std::uint64_t> voiceIds_;  // this frame's voices, sorted
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  std::vector<float> mix_;
  std::string path_;
  std::string writeError_;  // why the first write that failed did; nothing more is written after it
  double pendingFrames_ = 0.0;
  std::int64_t framesWritten_ = 0;
  std::int64_t droppedVoices_ = 0;
};

// For the app's --audio-out FILE: the engine's sound goes into that WAV file from now on.
Result<OpenAlBackend*> renderAudioToFile(Engine& engine, const std::string& path);
// For the desktop: the engine's sound goes to the default (or named) sound device.
Result<OpenAlBackend*> renderAudioToDevice(Engine& engine, const std::string& deviceName = {});

}  // namespace fernway
