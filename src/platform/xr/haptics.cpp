/*
 * Turns audio into vibration samples and plays clips out in step with real time. A channel keeps
 * one buffer with a read position: preempt and queue fill it, and advance moves the samples due in
 * a frame into the frame's own list. The fraction of a sample left over is carried on, so the rate
 * holds at any frame rate.
 */
#include "platform/xr/haptics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/audio_clip.hpp"

namespace fernway {

void HapticsClip::append(std::uint8_t value, int count) {
  // A negative count would become a huge size_t, so it adds nothing, like zero.
  if (count > 0) samples.insert(samples.end(), static_cast<std::size_t>(count), value);
}

HapticsClip hapticsClipFromAudio(const AudioClip& clip) {
  HapticsClip out;
  const std::span<const float> data = clip.samples();
  const auto channels = static_cast<std::size_t>(std::max(clip.channels(), 1));
  const std::size_t frames = data.size() / channels;
  if (frames == 0 || clip.sampleRate() <= 0) return out;
  // At 48000 Hz each haptic sample covers 150 frames; at 44100 Hz 137.8125, so window lengths
  // alternate between 137 and 138.
  const double framesPerSample = static_cast<double>(clip.sampleRate()) / kHapticsSampleRate;
  const auto count = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) / framesPerSample));
  out.samples.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto begin = static_cast<std::size_t>(static_cast<double>(i) * framesPerSample);
    // Below 320 Hz a window can be shorter than one frame; begin + 1 keeps at least one in it, so
    // the division below is never by zero.
    const auto end = std::min(frames, std::max(begin + 1, static_cast<std::size_t>((i + 1) * framesPerSample)));
    double sum = 0.0;
    for (std::size_t f = begin; f < end; ++f) {
      double mixed = 0.0;
      for (std::size_t c = 0; c < channels; ++c) {
        const float v = data[f * channels + c];
        mixed += std::isfinite(v) ? v : 0.0f;
      }
      // Channels are mixed before rectifying, so opposite signals cancel out.
      sum += std::abs(mixed / static_cast<double>(channels));
    }
    const double level = sum / static_cast<double>(end - begin) * std::numbers::pi / 2.0;
    out.samples.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(level * 255.0), 0L, 255L)));
  }
  return out;
}

HapticsChannel::HapticsChannel() {
  // Room for a few seconds of vibration and for long frames, so that playing allocates nothing.
  buffer_.reserve(4 * kHapticsSampleRate);
  frame_.reserve(kHapticsSampleRate / 4);
}

void HapticsChannel::preempt(const HapticsClip& clip) {
  buffer_.assign(clip.samples.begin(), clip.samples.end());
  next_ = 0;
}

void HapticsChannel::queue(const HapticsClip& clip) {
  // Dropping the samples already played keeps the buffer from growing while clips are queued one
  // after another.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  buffer_.insert(buffer_.end(), clip.samples.begin(), clip.samples.end());
}

void HapticsChannel::stop() {
  buffer_.clear();
  next_ = 0;
  owed_ = 0.0;
}

void HapticsChannel::advance(double seconds) {
  frame_.clear();
  if (!playing()) {
    owed_ = 0.0;  // a clip that starts later starts on a whole sample
    return;
  }
  owed_ += std::max(seconds, 0.0) * kHapticsSampleRate;
  // The small tolerance keeps rounding from delaying a sample that is due. At 72 frames per second
  // 4.44 samples fall due per frame, so the first three frames play 4, 4 and 5.
  const double whole = std::floor(owed_ + 1e-9);
  owed_ = std::max(owed_ - whole, 0.0);
  const std::size_t n = std::min(pending(), static_cast<std::size_t>(whole));
  frame_.insert(frame_.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(next_ + n));
  next_ += n;
  if (!playing()) {
    // Clearing keeps the buffer's capacity, so the next clip can reuse it.
    buffer_.clear();
    next_ = 0;
  }
}

}  // namespace fernway
