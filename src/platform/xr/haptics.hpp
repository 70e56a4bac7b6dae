#pragma once
// Controller vibration: clips of 8-bit intensity samples and the per-hand channel that plays them.

#include <cstdint>
#include <span>
#include <vector>

namespace fernway {

class AudioClip;

// Every channel plays kHapticsSampleRate samples per second of real time, whatever the frame rate.
inline constexpr int kHapticsSampleRate = 320;

// One vibration: intensities 0 (still) to 255 (full strength), played one after another.
struct HapticsClip {
  std::vector<std::uint8_t> samples;

  void clear() { samples.clear(); }
  void append(std::uint8_t value, int count);
  double seconds() const { return static_cast<double>(samples.size()) / kHapticsSampleRate; }
};

// Builds a haptic clip from an audio clip: the channels are mixed, the signal rectified, and each
// haptic sample is the mean of that rectified signal over its 1/320 s window (a box low-pass that
// also resamples), scaled by pi/2 so that a full-scale sine gives 255, clamped to 0..255.
HapticsClip hapticsClipFromAudio(const AudioClip& clip);

// What one hand controller vibrates. Clips play at once (`preempt`: what was playing or queued is
// dropped) or after what the channel already has (`queue`). The headset service advances every
// channel once per frame, after rendering, by the frame's real time.
//
// For a device: after each frame, `frameSamples()` are the samples that played during that frame
// (oldest first, at kHapticsSampleRate) and `intensity()` the strength to hold until the next
// frame (0 to 1, the last of them; 0 when nothing played).
class HapticsChannel {
 public:
  HapticsChannel();

  void preempt(const HapticsClip& clip);
  void queue(const HapticsClip& clip);
  // Stops at once and forgets what was queued.
  void stop();

  bool playing() const { return next_ < buffer_.size(); }
  // Samples still to play, the queued ones included.
  std::size_t pending() const { return buffer_.size() - next_; }

  std::span<const std::uint8_t> frameSamples() const { return frame_; }
  float intensity() const { return frame_.empty() ? 0.0f : static_cast<float>(frame_.back()) / 255.0f; }

  // Plays `seconds` of what the channel has into frameSamples(). Called by the headset service.
  void advance(double seconds);

 private:
  std::vector<std::uint8_t> buffer_;  // what is playing and queued, from next_ on
  std::size_t next_ = 0;
  std::vector<std::uint8_t> frame_;
  double owed_ = 0.0;  // fraction of a sample carried to the next frame
};

}  // namespace fernway
