/*
 * Renders the model's voices through OpenAL, to a sound device or, by way of a loopback device, to
 * a stereo WAV file. An opener prepares the device and context, the constructor fills a pool of
 * sources, and each render() matches voices to sources by voice id: it frees sources whose voice
 * is gone, starts new voices and updates the rest. A clip's samples are uploaded when first needed
 * and kept while the clip lives. Distance fall-off is already in each voice's gain, so OpenAL adds
 * direction, air filtering and reverb. OpenAL calls act on the current context, which is why the
 * work begins with makeCurrent().
 */
#include "platform/audio/openal_backend.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fernway {

// Owns the device, its context and, for file output, the sound file. Members may still be null, so
// an opener that fails half way just drops the object and the destructor closes what had been
// opened.
struct OpenAlBackend::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  int sampleRate = 0;
  // Set, like the sample rate and the file, just for loopback output.
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  SNDFILE* file = nullptr;

  bool hasHrtf() const { return device && alcIsExtensionPresent(device, "ALC_SOFT_HRTF"); }
  // The context's attributes: the loopback's fixed format, and HRTF asked for or refused (left to
  // itself OpenAL would turn it on whenever it guesses headphones).
  std::vector<ALCint> attributes(bool hrtf) const {
    std::vector<ALCint> a;
    if (loopback)
      a = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate};
    if (hasHrtf()) a.insert(a.end(), {ALC_HRTF_SOFT, hrtf ? ALC_TRUE : ALC_FALSE});
    // OpenAL reads the list as pairs of key and value until it meets this zero.
    a.push_back(0);
    return a;
  }

  ~Device() {
    if (file) sf_close(file);
    if (context) {
      // A context can't be destroyed while it is current, and a device can't be closed while it
      // still has a context, hence the order here.
      if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }
};

// The effects extension: one reverb on a shared send, and one low-pass filter whose settings each
// source copies when it is attached (OpenAL copies a filter's values, not the filter).
struct OpenAlBackend::Effects {
  // The extension's functions are looked up at run time. open() gives up if one is missing, so the
  // other methods call them without checks.
  LPALGENEFFECTS genEffects = nullptr;
  LPALDELETEEFFECTS deleteEffects = nullptr;
  LPALEFFECTI effecti = nullptr;
  LPALEFFECTF effectf = nullptr;
  LPALEFFECTFV effectfv = nullptr;
  LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
  LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
  LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
  LPALAUXILIARYEFFECTSLOTF slotf = nullptr;
  LPALGENFILTERS genFilters = nullptr;
  LPALDELETEFILTERS deleteFilters = nullptr;
  LPALFILTERI filteri = nullptr;
  LPALFILTERF filterf = nullptr;
  // Zero means not created, which lets release() clean up a set that was only partly made.
  ALuint reverb = 0;
  ALuint slot = 0;
  ALuint air = 0;
  // Each pooled source's high-frequency gain as last attached, by source id: a source's filter is
  // set again only when it changes, since every change makes OpenAL work out the source anew.
  std::vector<std::pair<ALuint, float>> attached;

  // Null when the device has no effects.
  static std::unique_ptr<Effects> open(ALCdevice* device) {
    // Needs the backend's context to be current, since the objects made below belong to it.
    if (!alcIsExtensionPresent(device, "ALC_EXT_EFX")) return nullptr;
    auto e = std::make_unique<Effects>();
    // Takes the function's type from the member it fills, so the cast can't disagree with the
    // declaration.
    auto load = [](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(alGetProcAddress(name));
    };
    load(e->genEffects, "alGenEffects");
    load(e->deleteEffects, "alDeleteEffects");
    load(e->effecti, "alEffecti");
    load(e->effectf, "alEffectf");
    load(e->effectfv, "alEffectfv");
    load(e->genSlots, "alGenAuxiliaryEffectSlots");
    load(e->deleteSlots, "alDeleteAuxiliaryEffectSlots");
    load(e->sloti, "alAuxiliaryEffectSloti");
    load(e->slotf, "alAuxiliaryEffectSlotf");
    load(e->genFilters, "alGenFilters");
    load(e->deleteFilters, "alDeleteFilters");
    load(e->filteri, "alFilteri");
    load(e->filterf, "alFilterf");
    if (!e->genEffects || !e->deleteEffects || !e->effecti || !e->effectf || !e->effectfv || !e->genSlots ||
        !e->deleteSlots || !e->sloti || !e->slotf || !e->genFilters || !e->deleteFilters || !e->filteri || !e->filterf)
      return nullptr;
    // Clears any older error, so that the check below sees just the calls in between.
    alGetError();
    e->genEffects(1, &e->reverb);
    e->genSlots(1, &e->slot);
    e->genFilters(1, &e->air);
    e->filteri(e->air, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    // The backend then runs without effects: sounds still play, but with no reverb or air filter.
    if (alGetError() != AL_NO_ERROR) {
      e->release();
      return nullptr;
    }
    return e;
  }

  // Called explicitly because deleting these objects needs a current context. The ids are zeroed,
  // so a second call does nothing.
  void release() {
    if (air) deleteFilters(1, &air);
    if (slot) deleteSlots(1, &slot);
    if (reverb) deleteEffects(1, &reverb);
    air = slot = reverb = 0;
  }

  void setReverb(Reverb kind, float level) {
    const EFXEAXREVERBPROPERTIES* preset = nullptr;
    static const EFXEAXREVERBPROPERTIES forest = EFX_REVERB_PRESET_FOREST;
    static const EFXEAXREVERBPROPERTIES openWater = EFX_REVERB_PRESET_OUTDOORS_ROLLINGPLAINS;
    static const EFXEAXREVERBPROPERTIES valley = EFX_REVERB_PRESET_OUTDOORS_VALLEY;
    static const EFXEAXREVERBPROPERTIES shore = EFX_REVERB_PRESET_PLAIN;
    switch (kind) {
      case Reverb::None: break;
      case Reverb::Forest: preset = &forest; break;
      case Reverb::OpenWater: preset = &openWater; break;
      case Reverb::Valley: preset = &valley; break;
      case Reverb::Shore: preset = &shore; break;
    }
    if (!preset) {
      // An empty slot gives no echo. The sources stay connected to it, so a later preset is heard
      // without touching them.
      sloti(slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
      return;
    }
    const EFXEAXREVERBPROPERTIES& r = *preset;
    // The type comes first, because the parameters below are accepted only by an effect of this
    // type.
    effecti(reverb, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    effectf(reverb, AL_EAXREVERB_DENSITY, r.flDensity);
    effectf(reverb, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
    effectf(reverb, AL_EAXREVERB_GAIN, r.flGain);
    effectf(reverb, AL_EAXREVERB_GAINHF, r.flGainHF);
    effectf(reverb, AL_EAXREVERB_GAINLF, r.flGainLF);
    effectf(reverb, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
    effectf(reverb, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    effectf(reverb, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
    effectf(reverb, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    effectf(reverb, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    effectfv(reverb, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
    effectf(reverb, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    effectf(reverb, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    effectfv(reverb, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
    effectf(reverb, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
    effectf(reverb, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
    effectf(reverb, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
    effectf(reverb, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
    effectf(reverb, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    effectf(reverb, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
    effectf(reverb, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
    effectf(reverb, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    effecti(reverb, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    // The slot copies the effect's values at this moment, so it must be loaded after they are all
    // set; changing the effect alone would not be heard.
    sloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(reverb));
    // The caller's level sits on the slot, apart from the gain that belongs to the preset.
    slotf(slot, AL_EFFECTSLOT_GAIN, level);
  }

  // Air takes the highs of a far sound: the high-frequency gain per metre of the effects'
  // standard air (-0.05 dB a metre). Within a few metres the loss is too small to hear, and those
  // sources go unfiltered: a filter costs about 1.5 us of mixing per source and frame.
  void placeInAir(ALuint source, float metres) {
    constexpr float kHeardFrom = 0.94f;  // -0.5 dB of highs, about 10 m
    // The gain per metre multiplies up with distance: 0 m gives 1, 50 m about 0.74.
    float gainHf = std::clamp(std::pow(AL_REVERB_DEFAULT_AIR_ABSORPTION_GAINHF, metres), 0.0f, 1.0f);
    // Written as a negation so that a distance that is not a number also ends up unfiltered.
    if (!(gainHf < kHeardFrom)) gainHf = 1.0f;
    // The constructor sorted this list by source id, and only the gains change afterwards, so a
    // binary search works.
    const auto it = std::lower_bound(attached.begin(), attached.end(), std::pair{source, 0.0f},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool known = it != attached.end() && it->first == source;
    // Compared with the value last attached, not the one last asked for, so a slow drift adds up
    // until it is applied.
    if (known && std::abs(it->second - gainHf) < 0.002f) return;  // about 0.02 dB
    if (gainHf < 1.0f) {
      // The one filter serves every source in turn: its values are set, then copied into this
      // source by attaching it.
      filterf(air, AL_LOWPASS_GAIN, 1.0f);
      filterf(air, AL_LOWPASS_GAINHF, gainHf);
      alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(air));
    } else {
      alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
    }
    if (known) it->second = gainHf;
  }
};

namespace {

// Reading the error also clears it, so this must be called once, straight after the failing call.
// A code without a text is shown as its number.
std::string alcErrorText(ALCdevice* device) {
  const ALCenum e = alcGetError(device);
  const ALCchar* text = alcGetString(device, e);
  return text ? text : fmt::format("error {}", e);
}

// OpenAL is right-handed; the world is left-handed with +Z ahead.
void setPosition(ALuint source, const Vec3& v) { alSource3f(source, AL_POSITION, v.x, v.y, -v.z); }

// Converts a clip to the 16-bit samples uploaded to OpenAL and sets the matching format.
std::vector<ALshort> toPcm16(const AudioClip& clip, ALenum& format) {
  const auto in = clip.samples();
  const auto channels = static_cast<std::size_t>(clip.channels());
  // Clamped before scaling, so 1.5 becomes 32767 instead of overflowing 16 bits; 0.5 becomes
  // 16384.
  auto pcm = [](float v) { return static_cast<ALshort>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); };
  std::vector<ALshort> out;
  if (channels <= 2) {
    format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    out.reserve(in.size());
    for (float v : in) out.push_back(pcm(v));
    return out;
  }
  // OpenAL takes mono and stereo only: fold anything wider to mono.
  format = AL_FORMAT_MONO16;
  out.reserve(clip.frames());
  for (std::size_t f = 0; f < clip.frames(); ++f) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += in[f * channels + c];
    // The average rather than the sum, so a wide clip with loud channels doesn't clip when folded.
    out.push_back(pcm(sum / static_cast<float>(channels)));
  }
  return out;
}

Result<std::unique_ptr<OpenAlBackend>> fail(std::string message) {
  return Result<std::unique_ptr<OpenAlBackend>>::failure(std::move(message));
}

}  // namespace

OpenAlBackend::OpenAlBackend(std::unique_ptr<Device> device) : device_(std::move(device)) {
  makeCurrent();
  // The model applies distance fall-off itself; OpenAL only places the sound.
  alDistanceModel(AL_NONE);
  // Pitch comes from the voice alone.
  alDopplerFactor(0.0f);
  // Opened after the context is current and before the sources are made, because each source is
  // connected to the reverb slot.
  effects_ = Effects::open(device_->device);
  for (int i = 0; i < kMaxVoices; ++i) {
    ALuint s = 0;
    alGenSources(1, &s);
    // A device may offer fewer sources than kMaxVoices; the pool is then as large as it allows,
    // and further voices wait in render().
    if (alGetError() != AL_NO_ERROR) break;
    // Voice directions are already in the listener's space, so positions count from the listener
    // and OpenAL's own listener is never moved.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    // OpenAL caps a source's gain at 1 by default, which would swallow any boost from the mixer.
    alSourcef(s, AL_MAX_GAIN, decibelsToGain(AudioMixer::kMaxDb));
    if (effects_) {
      // Every source feeds the shared reverb through its first send, unfiltered.
      alSource3i(s, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(effects_->slot), 0, AL_FILTER_NULL);
      // A new source has no direct filter, which is what a gain of 1 stands for in placeInAir().
      effects_->attached.emplace_back(s, 1.0f);
    }
    freeSources_.push_back(s);
  }
  // placeInAir() searches by id, and OpenAL doesn't promise ascending ids.
  if (effects_) std::sort(effects_->attached.begin(), effects_->attached.end());
  alGetError();
}

OpenAlBackend::~OpenAlBackend() {
  // If the context can't be made current, its objects are left to go with the context and device,
  // which are closed after this body.
  if (!makeCurrent()) return;
  for (const auto& [voice, source] : playing_) freeSources_.push_back(source);
  for (ALuint s : freeSources_) {
    alSourceStop(s);
    // The buffer is detached because OpenAL refuses to delete one that a source still uses.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
  }
  // The slot can be deleted only once no source sends to it, so this follows the loop over the
  // sources.
  if (effects_) effects_->release();
  for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
}

void OpenAlBackend::configure(const SpatialSettings& settings) {
  if (!makeCurrent()) return;
  // The device is reset only on a change of HRTF, and the reverb reloaded only when its kind or
  // level differs.
  if (settings.hrtf != spatial_.hrtf) resetDevice(settings.hrtf);
  if (effects_ && (settings.reverb != spatial_.reverb || settings.reverbLevel != spatial_.reverbLevel)) {
    effects_->setReverb(settings.reverb, settings.reverbLevel);
  }
  // Keeps what was asked for, even if the device refused HRTF; hrtfActive() tells what is really
  // in use.
  spatial_ = settings;
  alGetError();
}

void OpenAlBackend::resetDevice(bool hrtf) {
  if (!device_->hasHrtf()) return;
  auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(device_->device, "alcResetDeviceSOFT"));
  if (!reset) return;
  // The full list is passed again, because a loopback device needs its format along with the HRTF
  // choice.
  const std::vector<ALCint> attributes = device_->attributes(hrtf);
  reset(device_->device, attributes.data());
}

bool OpenAlBackend::hrtfActive() const {
  // Asks the device rather than the settings, since a request for HRTF can be turned down.
  if (!device_->hasHrtf()) return false;
  ALCint status = ALC_FALSE;
  alcGetIntegerv(device_->device, ALC_HRTF_SOFT, 1, &status);
  return status == ALC_TRUE;
}

namespace {

// Sound libraries write their probing (a dozen "ALSA lib ..." lines on a machine without a
// sound card) straight to standard error. While a device opens, that goes to a scratch file
// instead; the caller says in one line whether there is sound.
class QuietStderr {
 public:
  QuietStderr() {
    // Text already waiting in the buffer is pushed out first, so that it reaches the real standard
    // error and not the scratch file.
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    // Keeps a second handle on the real standard error. If there is no scratch file or the copy
    // fails, this stays -1 and nothing is redirected.
    saved_ = scratch_ ? ::dup(STDERR_FILENO) : -1;
    // The descriptor is shared by the whole process, so messages from other threads are diverted
    // too; keep the object's life short.
    if (saved_ >= 0) ::dup2(::fileno(scratch_), STDERR_FILENO);
  }
  ~QuietStderr() {
    // What was written meanwhile must be flushed before the descriptor is put back, or it would
    // appear on the real standard error after all.
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
    if (scratch_) std::fclose(scratch_);
  }
  // A copy would restore and close the same descriptor twice.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  std::FILE* scratch_ = nullptr;
  int saved_ = -1;
};

}  // namespace

Result<std::unique_ptr<OpenAlBackend>> OpenAlBackend::openDevice(const std::string& deviceName) {
  auto device = std::make_unique<Device>();
  {
    // The block ends right after the open, so later messages are seen again.
    const QuietStderr quiet;
    device->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  }
  if (!device->device) {
    return fail(fmt::format("The sound device '{}' couldn't be opened", deviceName.empty() ? "default" : deviceName));
  }
  // Starts with HRTF refused; configure() turns it on when the settings ask for it.
  const std::vector<ALCint> attributes = device->attributes(false);
  device->context = alcCreateContext(device->device, attributes.data());
  if (!device->context)
    return fail(fmt::format("No OpenAL context on the sound device: {}", alcErrorText(device->device)));
  return Result<std::unique_ptr<OpenAlBackend>>::success(
      std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(device))));
}

Result<std::unique_ptr<OpenAlBackend>> OpenAlBackend::openWavFile(const std::string& path, int sampleRate) {
  // The null device asks the library itself, as no device is open yet.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    return fail("OpenAL has no loopback rendering (ALC_SOFT_loopback)");
  auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto device = std::make_unique<Device>();
  // A loopback device makes sound only when asked to, so the file follows the frame times passed
  // to render() and not the clock.
  device->loopback = true;
  device->sampleRate = sampleRate;
  device->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !supported || !device->renderSamples) return fail("OpenAL's loopback functions are missing");
  device->device = openLoopback(nullptr);
  if (!device->device) return fail("OpenAL's loopback device couldn't be opened");
  // Checked before the context is made, because attributes() asks for just this format: stereo
  // floats at the given rate.
  if (!supported(device->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    return fail(fmt::format("OpenAL can't render stereo at {} Hz", sampleRate));
  }
  const std::vector<ALCint> attributes = device->attributes(false);
  device->context = alcCreateContext(device->device, attributes.data());
  if (!device->context) return fail(fmt::format("No OpenAL loopback context: {}", alcErrorText(device->device)));

  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // The file is opened last, so a failure in OpenAL leaves an existing file at this path
  // untouched.
  device->file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!device->file)
    return fail(fmt::format("Audio output file '{}' couldn't be written: {}", path, sf_strerror(nullptr)));
  // Keep the header current so that a run cut short still leaves a readable file.
  sf_command(device->file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  // The mix can go beyond -1..1; this makes such samples stop at the 16-bit limits instead of
  // wrapping round.
  sf_command(device->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend(std::move(device)));
  backend->path_ = path;
  return Result<std::unique_ptr<OpenAlBackend>>::success(std::move(backend));
}

// Finishes the recording and reports the first write error of the whole run, which render() has no
// way to return.
Result<void> OpenAlBackend::closeFile() {
  // No file means device output or a file already closed, so calling this again is harmless and
  // succeeds.
  if (!device_->file) return {};
  const int closed = sf_close(device_->file);
  device_->file = nullptr;
  std::string error = writeError_;
  // An error while writing takes precedence, as a failed close is often just its consequence.
  if (error.empty() && closed != 0) error = sf_error_number(closed);
  if (error.empty()) return {};
  struct stat st {};
  // Only a regular file is renamed or removed. A path that names a device or a pipe is left alone.
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Failure{fmt::format("The sound cannot be written to '{}': {}", path_, error)};
  }
  // The incomplete recording is moved aside, so the requested name doesn't hold a file that looks
  // finished.
  const std::string partial = path_ + ".partial";
  if (std::rename(path_.c_str(), partial.c_str()) != 0) {
    std::remove(path_.c_str());
    return Failure{fmt::format("The sound cannot be written to '{}': {}; the part written is removed", path_, error)};
  }
  // Frames over the rate give the seconds saved: 96000 at 48000 Hz are reported as 2.00 s.
  return Failure{fmt::format("The sound cannot be written to '{}': {}; the {:.2f} s written are in '{}'", path_, error,
                             static_cast<double>(framesWritten_) / device_->sampleRate, partial)};
}

bool OpenAlBackend::makeCurrent() const {
  // Switches only when another context, or none, is current; usually the comparison is enough.
  return alcGetCurrentContext() == device_->context || alcMakeContextCurrent(device_->context);
}

unsigned int OpenAlBackend::bufferFor(const AssetRef<AudioClip>& clip) {
  // The key is the clip's address, which a later clip can reuse; the entry's expired() check tells
  // the two apart.
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (!it->second.clip.expired()) return it->second.id;
    // The clip died and a new one was made at its address.
    alDeleteBuffers(1, &it->second.id);
    buffers_.erase(it);
  }
  ALenum format = AL_FORMAT_MONO16;
  const std::vector<ALshort> pcm = toPcm16(*clip, format);
  ALuint id = 0;
  alGenBuffers(1, &id);
  alBufferData(id, format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(ALshort)), clip->sampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    // Zero means no buffer. Nothing is stored, so the next attempt uploads again.
    return 0;
  }
  // The entry doesn't keep the clip alive; releaseBuffers() drops it once the clip is gone.
  buffers_.emplace(clip.get(), Buffer{clip, id});
  return id;
}

void OpenAlBackend::update(unsigned int source, const AudioVoice& voice) const {
  alSourcef(source, AL_GAIN, voice.gain);
  // OpenAL wants a pitch above zero, so a voice at 0 or below crawls at a thousandth of its speed.
  alSourcef(source, AL_PITCH, std::max(voice.pitch, 1e-3f));
  setPosition(source, voice.direction);
  if (effects_) effects_->placeInAir(source, voice.distance);
}

// Returns false only when no source is free, which makes render() list the voice as waiting. True
// also covers a voice with nothing to play.
bool OpenAlBackend::start(const AudioVoice& voice) {
  if (!voice.clip || voice.clip->frames() == 0) return true;
  double offset = voice.offset;
  if (offset >= voice.clip->length()) {
    if (!voice.loop) return true;  // a jump to the end: the model ends it after this frame
    // A looping voice at or past the end of its clip begins again from the start.
    offset = 0.0;
  }
  // Tested before bufferFor(), so no clip is uploaded for a voice that can't sound yet.
  if (freeSources_.empty()) return false;
  const ALuint buffer = bufferFor(voice.clip);
  // A failed upload doesn't count as waiting; the voice has no entry in playing_, so the next
  // frame tries again.
  if (buffer == 0) return true;
  const ALuint source = freeSources_.back();
  freeSources_.pop_back();
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_SEC_OFFSET, static_cast<float>(offset));
  update(source, voice);
  // A paused voice still takes its source and offset, and render() plays it when the pause ends.
  if (!voice.paused) alSourcePlay(source);
  // Appended out of order; render() sorts the list at the end of the frame.
  playing_.emplace_back(voice.id, source);
  return true;
}

namespace {

// Orders by voice id alone, so the source number in a search key doesn't matter.
bool byVoice(const std::pair<std::uint64_t, unsigned int>& a, const std::pair<std::uint64_t, unsigned int>& b) {
  return a.first < b.first;
}

}  // namespace

const std::pair<std::uint64_t, unsigned int>* OpenAlBackend::findPlaying(std::uint64_t voice) const {
  // Only the part sorted at the start of the frame: sources started this frame are for other ids.
  const auto end = playing_.begin() + static_cast<std::ptrdiff_t>(sortedPlaying_);
  const auto it = std::lower_bound(playing_.begin(), end, std::pair{voice, 0u}, byVoice);
  // The pointer leads into playing_ and is good only until start() adds an entry.
  return it != end && it->first == voice ? &*it : nullptr;
}

void OpenAlBackend::render(std::span<const AudioVoice> voices, float seconds) {
  if (!makeCurrent()) return;
  // Sorted vectors that keep their capacity: a steady frame allocates nothing.
  // Free the sources of voices the model no longer has (stopped, ended, restarted under a new
  // id) before new voices look for one.
  voiceIds_.clear();
  for (const AudioVoice& voice : voices) voiceIds_.push_back(voice.id);
  std::sort(voiceIds_.begin(), voiceIds_.end());
  std::erase_if(playing_, [&](const std::pair<std::uint64_t, unsigned int>& entry) {
    // Erasing keeps the order of the entries that stay, so playing_ is still sorted by voice id
    // for findPlaying().
    if (std::binary_search(voiceIds_.begin(), voiceIds_.end(), entry.first)) return false;
    alSourceStop(entry.second);
    // Detached so that releaseBuffers() can delete the buffer once its clip is gone.
    alSourcei(entry.second, AL_BUFFER, 0);
    freeSources_.push_back(entry.second);
    return true;
  });
  // Marks the sorted part, before start() appends to the list below.
  sortedPlaying_ = playing_.size();

  // Last frame's waiting voices, already sorted, become the list to compare with.
  wasWaiting_.swap(waiting_);
  waiting_.clear();
  for (const AudioVoice& voice : voices) {
    const auto* entry = findPlaying(voice.id);
    if (!entry) {
      // A voice without a source tries again each frame, joining at the model's offset.
      if (start(voice)) continue;
      waiting_.push_back(voice.id);
      // Counts a voice once for each unbroken wait: ten frames without a source add 1, not 10.
      if (!std::binary_search(wasWaiting_.begin(), wasWaiting_.end(), voice.id)) ++droppedVoices_;
      continue;
    }
    const ALuint source = entry->second;
    update(source, voice);
    alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (voice.paused && state == AL_PLAYING) alSourcePause(source);
    // A source that stopped has reached the end of its clip; playing it would start the clip over
    // until the model drops the voice. A voice started while paused is in the initial state and
    // does get played.
    if (!voice.paused && state != AL_PLAYING && state != AL_STOPPED) alSourcePlay(source);
  }
  // Brings the sources started in this frame into order for the next frame's search.
  std::sort(playing_.begin(), playing_.end(), byVoice);
  std::sort(waiting_.begin(), waiting_.end());
  releaseBuffers();
  alGetError();
  // Comes last, so that the rendered stretch holds this frame's starts, stops and gains.
  if (device_->loopback) writeFile(seconds);
}

void OpenAlBackend::releaseBuffers() {
  // A clip nobody holds any more can't be playing: its voices hold it.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (!it->second.clip.expired()) {
      ++it;
      continue;
    }
    alDeleteBuffers(1, &it->second.id);
    it = buffers_.erase(it);
  }
}

void OpenAlBackend::writeFile(float seconds) {
  // The negated test also turns away a length that is not a number.
  if (!(seconds > 0.0f)) return;
  // The fraction of a sample is carried over, so the file doesn't drift from game time: 1/64 s at
  // 44100 Hz is 689.0625 samples, written as 689 fifteen times and then 690.
  pendingFrames_ += static_cast<double>(seconds) * device_->sampleRate;
  const auto frames = static_cast<ALCsizei>(pendingFrames_);
  if (frames <= 0) return;
  pendingFrames_ -= frames;
  // Two floats a frame, left and right interleaved.
  mix_.resize(static_cast<std::size_t>(frames) * 2);
  // Rendered even when there is no file or a write has failed, because this is what moves the
  // sources of a loopback device forward.
  device_->renderSamples(device_->device, mix_.data(), frames);
  if (!device_->file || !writeError_.empty()) return;
  const sf_count_t written = sf_writef_float(device_->file, mix_.data(), frames);
  if (written > 0) framesWritten_ += written;
  // After a short write the error is kept and no more is written, so the file ends at the gap;
  // closeFile() reports it.
  if (written != frames) {
    const int code = sf_error(device_->file);
    writeError_ = code != SF_ERR_NO_ERROR ? sf_strerror(device_->file) : std::string("the file took only part of it");
  }
}

// Opens the file first, so on failure the engine keeps the backend it had.
Result<OpenAlBackend*> renderAudioToFile(Engine& engine, const std::string& path) {
  auto opened = OpenAlBackend::openWavFile(path);
  if (!opened) return Result<OpenAlBackend*>::failure(opened.error());
  // Taken before ownership moves to the audio system. The pointer is good until another backend is
  // set or the system goes away.
  OpenAlBackend* backend = opened.value().get();
  engine.system<AudioSystem>().setBackend(std::move(opened.value()));
  return Result<OpenAlBackend*>::success(backend);
}

// Works like renderAudioToFile(), with the same ownership; an empty name opens the default device.
Result<OpenAlBackend*> renderAudioToDevice(Engine& engine, const std::string& deviceName) {
  auto opened = OpenAlBackend::openDevice(deviceName);
  if (!opened) return Result<OpenAlBackend*>::failure(opened.error());
  OpenAlBackend* backend = opened.value().get();
  engine.system<AudioSystem>().setBackend(std::move(opened.value()));
  return Result<OpenAlBackend*>::success(backend);
}

}  // namespace fernway
