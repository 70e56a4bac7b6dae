/*
 * Builds clips from samples at hand, from a maker that runs on first need, or from a sound file.
 * Both constructors fix the frame count at once, so length() needs no samples; makeSamples() later
 * fits what the maker returns to that count. loadAudioClip() decodes the whole file into memory
 * block by block, hands the result to the first constructor and reports the problems it finds as a
 * failed Result.
 */
#include "platform/audio/audio_clip.hpp"

#include <sndfile.h>

#include <fmt/format.h>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fernway {

namespace {

// Beyond this a file is refused rather than exhausting memory: about an hour of stereo at 48 kHz.
constexpr sf_count_t kMaxSamples = sf_count_t{1} << 28;
constexpr int kMaxChannels = 8;

// `frames` counts samples per channel, while the limit counts them over all channels together. The
// rate is a divisor here, so the loader checks it first.
std::string tooLong(sf_count_t frames, int channels, int sampleRate) {
  return fmt::format("too long: {} frames ({:.0f} s) of {} samples each, more than the {} samples a clip may hold",
                     frames, static_cast<double>(frames) / sampleRate, channels, kMaxSamples);
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : Asset(std::move(name)),
      samples_(std::move(samples)),
      frames_(0),
      channels_(channels),
      sampleRate_(sampleRate),
      onDemand_(false) {
  if (channels_ < 1 || sampleRate_ < 1) throw std::invalid_argument("an audio clip needs channels and a sample rate");
  // A trailing partial frame is cut: 7 samples in 2 channels make 3 frames and keep 6 samples. The
  // check above must come first, as it keeps the divisor from being 0.
  frames_ = samples_.size() / static_cast<std::size_t>(channels_);
  samples_.resize(frames_ * static_cast<std::size_t>(channels_));
}

AudioClip::AudioClip(std::string name, std::size_t frames, int channels, int sampleRate, Maker make)
    : Asset(std::move(name)),
      make_(std::move(make)),
      frames_(frames),
      channels_(channels),
      sampleRate_(sampleRate),
      onDemand_(true) {
  if (channels_ < 1 || sampleRate_ < 1) throw std::invalid_argument("an audio clip needs channels and a sample rate");
  if (!make_) throw std::invalid_argument("an audio clip made on demand needs a maker");
}

void AudioClip::makeSamples() const {
  if (!onDemand_) return;
  // If the maker throws, the flag stays unset and `make_` is still there, so the next caller tries
  // again. After a success, clearing `make_` frees whatever it captured.
  std::call_once(made_, [this] {
    samples_ = make_();
    make_ = nullptr;
    // The length was promised before the samples were made.
    samples_.resize(frames_ * static_cast<std::size_t>(channels_), 0.0f);
  });
}

Result<AssetRef<AudioClip>> loadAudioClip(const std::string& path, const std::string& shownName) {
  using R = Result<AssetRef<AudioClip>>;
  auto fail = [&](std::string_view why) {
    return R::failure(fmt::format("Audio file '{}' couldn't be loaded: {}", shownName.empty() ? path : shownName, why));
  };

  std::error_code ec;
  // The error_code overload returns a status instead of throwing. Asking before sf_open matters
  // because opening a pipe can block until something writes to it.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return fail("no such file");
  if (std::filesystem::is_directory(status)) return fail("it is a folder, not a sound file");
  if (!std::filesystem::is_regular_file(status)) return fail("it is a device or pipe, not a sound file");
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return fail(sf_strerror(nullptr));
  // Closes the file on every return from here on, the failures included.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};

  if (info.channels < 1 || info.channels > kMaxChannels)
    return fail(fmt::format("{} channels is not supported", info.channels));
  if (info.samplerate < 1) return fail("no sample rate");
  // The header's length is refused before anything is read when it is beyond the limit, and
  // not trusted otherwise: a damaged one may claim less than the body holds.
  if (info.frames > kMaxSamples / info.channels) return fail(tooLong(info.frames, info.channels, info.samplerate));
  constexpr sf_count_t kBlock = 16384;
  std::vector<float> samples;
  // The extra block is there because the loop grows by a full block before each read: 40000 mono
  // frames pass through a size of 49152 before being cut back.
  samples.reserve(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0) + kBlock) *
                  static_cast<std::size_t>(info.channels));
  for (;;) {
    if (static_cast<sf_count_t>(samples.size()) > kMaxSamples)
      return fail(tooLong(static_cast<sf_count_t>(samples.size()) / info.channels, info.channels, info.samplerate));
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(kBlock * info.channels));
    // sf_readf_float counts in frames, not samples, so sizes are multiplied by the channels before
    // and after it.
    const sf_count_t read = sf_readf_float(file, samples.data() + at, kBlock);
    if (read < 0 || sf_error(file) != SF_ERR_NO_ERROR) return fail(sf_strerror(file));
    samples.resize(at + static_cast<std::size_t>(read * info.channels));
    // A short block marks the end of the file; a length that is an exact multiple of the block
    // ends on a read of 0.
    if (read < kBlock) break;
  }
  const std::string name = std::filesystem::path(path).stem().string();
  return R::success(std::make_shared<AudioClip>(name, std::move(samples), info.channels, info.samplerate));
}

}  // namespace fernway
