#pragma once
// A WAV file read back, for tests that measure what was rendered from the file itself.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace fernway::testing {

// A WAV file read back: the measurements come from the file, not from the renderer.
struct Wav {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;

  static Wav read(const std::filesystem::path& path) {
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
      ADD_FAILURE() << "can't read " << path << ": " << sf_strerror(nullptr);
      return w;
    }
    w.channels = info.channels;
    w.sampleRate = info.samplerate;
    w.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
  }
  std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  // Root mean square of one channel between two times in seconds.
  float rms(int channel, double from, double to) const {
    const auto first = static_cast<std::size_t>(from * sampleRate);
    const auto last = std::min(frames(), static_cast<std::size_t>(to * sampleRate));
    double sum = 0.0;
    for (std::size_t f = first; f < last; ++f) {
      const double v = samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
      sum += v * v;
    }
    return last > first ? static_cast<float>(std::sqrt(sum / static_cast<double>(last - first))) : 0.0f;
  }
};

}  // namespace fernway::testing
