/*
 * Checks sound clips from two sources: computed from parameters and loaded from disk. Computed
 * clips are judged by measures rather than stored samples, with rms for loudness, peak for the
 * ceiling and sample-by-sample comparison where a seed must give the same result. The file tests
 * write into a temporary folder, some through libsndfile and some byte by byte, then load the
 * result and look at either the clip or the error text.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/audio/clip_synth.hpp"
#include "platform/audio/music_synth.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;

// Sums in double so that long clips don't lose small samples to rounding; an empty span gives 0
// instead of dividing by zero. A full sine of amplitude 0.5 comes to about 0.354.
float rms(std::span<const float> s) {
  double sum = 0.0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

float peak(std::span<const float> s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

struct SynthCase {
  const char* what;
  std::function<AssetRef<AudioClip>()> make;
  double seconds;
  float amplitude;
};

TEST(ClipSynth, ClipsHaveTheirLengthAndAreHeard) {
  const SynthCase cases[] = {
      {"tone", [] { return makeTone("t", 440.0f, 0.5f, 0.5f); }, 0.5, 0.5f},
      {"chirp", [] { return makeChirp("c", 2000.0f, 4000.0f, 0.2f, 0.4f); }, 0.2, 0.4f},
      {"noise burst", [] { return makeNoiseBurst("n", 0.3f, 0.6f); }, 0.3, 0.6f},
      {"wind", [] { return makeWind("w", 4.0f, 0.4f); }, 4.0, 0.4f},
      {"stream", [] { return makeStream("s", 3.0f, 0.3f); }, 3.0, 0.3f},
      {"falls", [] { return makeFalls("f", 4.0f, 0.4f); }, 4.0, 0.4f},
      {"surf", [] { return makeSurf("s", 6.0f, 2, 0.4f); }, 6.0, 0.4f},
  };
  for (const SynthCase& c : cases) {
    const AssetRef<AudioClip> clip = c.make();
    EXPECT_EQ(clip->channels(), 1) << c.what;
    EXPECT_EQ(clip->sampleRate(), kSynthRate) << c.what;
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / kSynthRate) << c.what;
    EXPECT_LE(peak(clip->samples()), c.amplitude + 1e-5f) << c.what;
    // The floor catches a clip that is nearly silent yet keeps under its ceiling: at amplitude 0.5
    // the rms must exceed 0.05.
    EXPECT_GT(rms(clip->samples()), 0.1f * c.amplitude) << c.what;
  }
  // A negative length and NaN both have to give no frames. NaN needs its own case because ordered
  // comparisons with it are false, so a plain test for less than zero would let it through.
  EXPECT_EQ(makeTone("empty", 440.0f, -1.0f)->frames(), 0u);
  EXPECT_EQ(makeTone("nan", 440.0f, std::nanf(""))->frames(), 0u);
}

TEST(ClipSynth, AmbienceLoopsWithoutASeam) {
  for (const AssetRef<AudioClip>& clip :
       {makeWind("w", 3.0f), makeStream("s", 3.0f), makeFalls("f", 3.0f), makeSurf("surf", 6.0f, 2)}) {
    const auto s = clip->samples();
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // In a loop the last sample is followed by the first, so that jump may be no larger than the
    // largest step between neighbours inside the clip.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << clip->name();
    // Continuity alone would also hold for silence at both ends.
    EXPECT_GT(rms(s.subspan(0, 4800)), 0.02f) << clip->name();
    EXPECT_GT(rms(s.subspan(s.size() - 4800)), 0.02f) << clip->name();
  }
}

// Each wave breaks loud and ebbs: the loudest tenth of a wave comes early in it, and the waves
// repeat where the count puts them.
TEST(ClipSynth, SurfBreaksInWaves) {
  const AssetRef<AudioClip> clip = makeSurf("surf", 8.0f, 2);
  const auto s = clip->samples();
  // At 48 kHz a wave is 192000 samples and a tenth of it 19200. The second tenth of each wave is
  // compared with its ninth, which stays inside the clip for the last wave too.
  const std::size_t wave = s.size() / 2, tenth = wave / 10;
  for (std::size_t w = 0; w < 2; ++w) {
    const float breaking = rms(s.subspan(w * wave + tenth, tenth));
    const float ebbing = rms(s.subspan(w * wave + 8 * tenth, tenth));
    EXPECT_GT(breaking, 2.0f * ebbing) << "wave " << w;
  }
}

TEST(ClipSynth, MelodyFollowsItsNotes) {
  // At 120 beats a minute a beat is half a second, 24000 samples, so the entries start at 0, 24000
  // and 48000.
  const std::vector<Note> notes{{69, 1.0f}, {Note::kRest, 1.0f}, {72, 2.0f}};
  const AssetRef<AudioClip> clip = makeMelody("tune", notes, 120.0f);
  EXPECT_NEAR(clip->length(), 2.0, 1e-6);  // four beats at two a second
  const auto s = clip->samples();
  EXPECT_GT(rms(s.subspan(0, 24000)), 0.05f);
  // An exact zero: no tail of the first note may run on into the rest.
  EXPECT_EQ(peak(s.subspan(24000, 24000)), 0.0f);  // the rest
  EXPECT_GT(rms(s.subspan(48000)), 0.05f);
  // A above middle C: 440 zero crossings' worth in the first half second, give or take.
  int crossings = 0;
  // A 440 Hz tone makes 220 cycles in half a second and changes sign twice in each, hence 440.
  for (std::size_t i = 1; i < 24000; ++i) crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  EXPECT_NEAR(crossings, 440, 4);
}

TEST(ClipSynth, NoiseIsTheSameForTheSameSeed) {
  const auto a = makeNoiseBurst("n", 0.1f, 0.5f, 3);
  const auto b = makeNoiseBurst("n", 0.1f, 0.5f, 3);
  const auto c = makeNoiseBurst("n", 0.1f, 0.5f, 4);
  EXPECT_TRUE(std::equal(a->samples().begin(), a->samples().end(), b->samples().begin()));
  EXPECT_FALSE(std::equal(a->samples().begin(), a->samples().end(), c->samples().begin()));
}

TEST(MusicSynth, IsTheSameMadeOnAnotherThreadOrWhenFirstPlayed) {
  const auto here = makeMusic("m", 12.0f, 66.0f, 62, 1, 0.7f, 5);
  const auto there = makeMusic("m", 12.0f, 66.0f, 62, 1, 0.7f, 5);
  const auto other = makeMusic("m", 12.0f, 66.0f, 62, 1, 0.7f, 6);
  // Its length is known before a sample is made.
  EXPECT_TRUE(here->madeOnDemand());
  EXPECT_EQ(here->frames(), static_cast<std::size_t>(12 * kMusicRate));
  EXPECT_DOUBLE_EQ(here->length(), 12.0);

  // Made on a worker while two readers wait for it, and made by the reader itself.
  std::span<const float> waited[2];
  {
    // Both threads are joined at the end of this block, which makes waited[0] ready to read below.
    // The three calls may arrive in any order, and each reader must end up with the finished
    // samples.
    std::jthread worker([&] { there->makeSamples(); });
    std::jthread reader([&] { waited[0] = there->samples(); });
    waited[1] = there->samples();
  }
  const std::span<const float> made = here->samples();
  ASSERT_EQ(made.size(), here->frames());
  EXPECT_GT(rms(made), 0.05f);
  for (const std::span<const float>& s : waited) {
    // One address for all readers means the samples were made once and not replaced afterwards.
    EXPECT_EQ(s.data(), there->samples().data());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), s.begin(), s.end())) << "the same seed made other music";
  }
  EXPECT_FALSE(std::equal(made.begin(), made.end(), other->samples().begin(), other->samples().end()));
}

class ClipFiles : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("fernway_clips_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, int format, const std::vector<float>& interleaved, int channels) {
    const std::string path = (dir / name).string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return path;
    // Counted in frames, not values: 88200 interleaved stereo values are 44100 frames.
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
    return path;
  }
  std::string writeBytes(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

struct FileCase {
  const char* name;
  int format;
  float tolerance;  // per sample; lossy formats are compared by level instead
};

TEST_F(ClipFiles, WavFlacAndOggLoadAsTheyWereWritten) {
  std::vector<float> stereo;
  for (int i = 0; i < 44100; ++i) {
    // The channels differ in level, sign and pitch, so swapped or mixed channels would not match
    // sample by sample.
    stereo.push_back(0.5f * std::sin(static_cast<float>(i) * 0.05f));
    stereo.push_back(-0.25f * std::sin(static_cast<float>(i) * 0.02f));
  }
  const FileCase cases[] = {
      {"birds.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 16000.0f},
      {"river.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0f / 16000.0f},
      {"theme.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1.0f},
  };
  for (const FileCase& c : cases) {
    const auto loaded = loadAudioClip(write(c.name, c.format, stereo, 2));
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error();
    const AudioClip& clip = *loaded.value();
    EXPECT_EQ(clip.name(), fs::path(c.name).stem().string());
    EXPECT_EQ(clip.channels(), 2) << c.name;
    EXPECT_EQ(clip.sampleRate(), 44100) << c.name;
    EXPECT_NEAR(clip.length(), 1.0, 0.01) << c.name;
    // The tolerance of 1/16000 is about two 16-bit steps of 1/32768. Ogg is marked with -1 and
    // compared by rms alone, expected near 0.28.
    if (c.tolerance > 0.0f) {
      // Must stop on a size mismatch, as the loop below indexes both arrays with one counter.
      ASSERT_EQ(clip.samples().size(), stereo.size()) << c.name;
      float worst = 0.0f;
      for (std::size_t i = 0; i < stereo.size(); ++i) worst = std::max(worst, std::abs(clip.samples()[i] - stereo[i]));
      EXPECT_LT(worst, c.tolerance) << c.name;
    } else {
      EXPECT_NEAR(rms(clip.samples()), rms(stereo), 0.02f) << c.name;
    }
  }
}

TEST_F(ClipFiles, CutShortWavGivesWhatItHolds) {
  const std::string path = write("cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(44100, 0.5f), 1);
  // Keeps the 44 header bytes and 22050 two-byte samples, half of the 44100 written.
  fs::resize_file(path, 44 + 2 * 22050);  // the header still claims a second
  const auto loaded = loadAudioClip(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_NEAR(loaded.value()->length(), 0.5, 0.001);
}

TEST_F(ClipFiles, HeaderBeyondTheLimitIsRefusedBeforeAnythingIsRead) {
  // 16-bit mono whose data chunk claims 2^31 - 1 frames over a sparse body of that size: reading
  // it would take gigabytes before the limit is met.
  const std::uint32_t frames = 0x7FFFFFFFu, bytes = frames * 2;
  std::string header = "RIFF";
  const auto put32 = [&](std::uint32_t v) {
    // Appends the lowest byte first, as WAV stores its numbers, whatever the machine's own order.
    for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&](std::uint32_t v) {
    for (int i = 0; i < 2; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // bytes is 4294967294, just within 32 bits; adding 36 wraps to 34, so the full claim is carried
  // by the data size further down.
  put32(36 + bytes);
  header += "WAVEfmt ";
  put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
  header += "data";
  put32(bytes);
  const std::string path = writeBytes("huge.wav", header);
  fs::resize_file(path, header.size() + bytes);
  const auto loaded = loadAudioClip(path);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("too long: 2147483647 frames"), std::string::npos) << loaded.error();
}

TEST_F(ClipFiles, UnreadableFileIsAnErrorNamingIt) {
  // The length is passed because the text holds zero bytes; without it the string would end at the
  // first one.
  const std::string wavHeaderOnly("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
  const std::string cases[] = {
      (dir / "missing.wav").string(),       dir.string(),
      writeBytes("empty.wav", ""),          writeBytes("noise.ogg", std::string(4096, '\x5a')),
      writeBytes("cut.wav", wavHeaderOnly),
  };
  for (const std::string& path : cases) {
    const auto loaded = loadAudioClip(path);
    EXPECT_FALSE(loaded.ok()) << path;
    EXPECT_NE(loaded.error().find("Audio file '" + path + "' couldn't be loaded: "), std::string::npos)
        << loaded.error();
  }
}

// A folder or a device where a sound file should be says what it is, and names the file as the
// content folder knows it.
TEST_F(ClipFiles, AFolderOrDeviceIsSaidForWhatItIs) {
  const struct {
    std::string path, says;
  } cases[] = {
      {dir.string(), "it is a folder, not a sound file"},
      {"/dev/null", "it is a device or pipe, not a sound file"},
      {(dir / "missing.wav").string(), "no such file"},
  };
  for (const auto& c : cases) {
    // The second argument is the name to show, so the message must carry it in place of the real
    // path.
    const auto loaded = loadAudioClip(c.path, "sounds/shown.wav");
    ASSERT_FALSE(loaded.ok()) << c.path;
    EXPECT_EQ(loaded.error(), "Audio file 'sounds/shown.wav' couldn't be loaded: " + c.says);
  }
}

}  // namespace
}  // namespace fernway
