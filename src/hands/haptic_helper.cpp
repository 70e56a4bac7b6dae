#include "hands/haptic_helper.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

Ref<HapticHelper> HapticHelper::instance;

void HapticHelper::describe(Describer<HapticHelper>& d) {
  d.field("GoodAudio", &HapticHelper::GoodAudio)
      .field("BadAudio", &HapticHelper::BadAudio)
      .field("ExtraAudioClips", &HapticHelper::ExtraAudioClips)
      .field("AlwaysPreempt", &HapticHelper::AlwaysPreempt)
      .field("TestMode", &HapticHelper::TestMode)
      .field("myController", &HapticHelper::myController)
      .field("ClipButton", &HapticHelper::ClipButton)
      .field("ProceduralButton", &HapticHelper::ProceduralButton)
      .field("ClipToTest", &HapticHelper::ClipToTest)
      .field("continuous", &HapticHelper::continuous)
      .field("pIntensity", &HapticHelper::pIntensity)
      .field("pLength", &HapticHelper::pLength)
      .field("useSin", &HapticHelper::useSin)
      .field("SinSpeed", &HapticHelper::SinSpeed);
}

void HapticHelper::onCreate() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = *this;
}

void HapticHelper::onStart() {
  Headset& headset = engine().system<Headset>();
  m_hapticsChannelL = &headset.haptics(true);
  m_hapticsChannelR = &headset.haptics(false);
  if (GoodAudio) GoodClip = hapticsClipFromAudio(*GoodAudio);
  if (BadAudio) BadClip = hapticsClipFromAudio(*BadAudio);
  proceduralClip.clear();
  proceduralClip.samples.reserve(1000);  // the longest designer tone
}

HapticsChannel& HapticHelper::channel(bool left) {
  HapticsChannel*& taken = left ? m_hapticsChannelL : m_hapticsChannelR;
  if (!taken) taken = &engine().system<Headset>().haptics(left);  // asked before its first frame
  return *taken;
}

void HapticHelper::ClipPlayerNow(bool isLeft, const HapticsClip& clip) { channel(isLeft).preempt(clip); }

void HapticHelper::ClipPlayer(bool isLeft, const HapticsClip& clip) {
  if (AlwaysPreempt) {
    channel(isLeft).preempt(clip);
  } else {
    channel(isLeft).queue(clip);
  }
}

void HapticHelper::play(bool isLeft, const HapticsClip& clip, bool preempt) {
  if (preempt) {
    ClipPlayerNow(isLeft, clip);
  } else {
    ClipPlayer(isLeft, clip);
  }
}

void HapticHelper::PlayGoodClip(bool isLeft, bool preempt) {
  if (!GoodClip) {
    if (!std::exchange(goodClipMissingSaid, true)) engine().log().info("GoodClip not Setup Failed to Call Haptic");
    return;
  }
  play(isLeft, *GoodClip, preempt);
}

void HapticHelper::PlayBadClip(bool isLeft, bool preempt) {
  if (!BadClip) {
    if (!std::exchange(badClipMissingSaid, true)) engine().log().info("BadClip not Setup Failed to Call Haptic");
    return;
  }
  play(isLeft, *BadClip, preempt);
}

void HapticHelper::PlayExtraClips(bool isLeft, int index, bool preempt) {
  if (index < 0 || static_cast<std::size_t>(index) >= ExtraAudioClips.size()) return;
  PlayHapticAudioClip(isLeft, ExtraAudioClips[static_cast<std::size_t>(index)], preempt);
}

void HapticHelper::PlayHapticAudioClip(bool isLeft, const AssetRef<AudioClip>& clip, bool preempt) {
  if (!clip) return;
  play(isLeft, hapticsClipFromAudio(*clip), preempt);
}

void HapticHelper::ProceduralTone(bool Left, int intensity, int length) {
  const auto s = static_cast<std::uint8_t>(std::clamp(intensity, 0, 255));
  proceduralClip.clear();
  proceduralClip.append(s, length);
  ClipPlayerNow(Left, proceduralClip);
}

void HapticHelper::GenerateSinPulse(bool Left, int intensity, float speed, int length) {
  const double t = engine().time().time;
  const auto a = static_cast<int>(std::lround(std::abs(std::sin(t * speed) * intensity)));
  ProceduralTone(Left, a, length);
}

void HapticHelper::onFrame() {
  if (!TestMode) return;
  const Headset& headset = engine().system<Headset>();
  const bool leftTest = myController == Controller::LeftTouch;
  if (headset.getDown(ClipButton, myController)) PlayHapticAudioClip(leftTest, ClipToTest, true);
  if (continuous) {
    if (leftTest && headset.get(ProceduralButton, myController)) {
      if (useSin) {
        GenerateSinPulse(true, pIntensity, SinSpeed, pLength);
      } else {
        ProceduralTone(true, pIntensity, pLength);
      }
    }
  } else if (headset.getDown(ProceduralButton, Controller::LeftTouch)) {
    ProceduralTone(true, pIntensity, pLength);
  }
}

void PlayHapticEvent::describe(Describer<PlayHapticEvent>& d) {
  d.field("playGood", &PlayHapticEvent::playGood)
      .field("playBad", &PlayHapticEvent::playBad)
      .field("playIndex", &PlayHapticEvent::playIndex)
      .field("playProcedrual", &PlayHapticEvent::playProcedrual)
      .field("playClip", &PlayHapticEvent::playClip)
      .field("index", &PlayHapticEvent::index)
      .field("aClip", &PlayHapticEvent::aClip)
      .field("continuous", &PlayHapticEvent::continuous)
      .field("pIntensity", &PlayHapticEvent::pIntensity)
      .field("pLength", &PlayHapticEvent::pLength);
}

void PlayHapticEvent::onTriggerEnter(Collider& other) {
  HapticHelper* haptics = HapticHelper::instance.get();
  if (!haptics) return;
  const SceneObject& hand = other.object();
  if (hand.compareTag("TouchL")) {
    if (playGood) haptics->PlayGoodClip(true, false);
    if (playBad) haptics->PlayBadClip(true, false);
    if (playIndex) haptics->PlayExtraClips(true, index, false);
    if (playProcedrual) haptics->ProceduralTone(true, pIntensity, pLength);
    if (playGood) haptics->PlayGoodClip(true, false);
    if (playClip && aClip) haptics->PlayHapticAudioClip(true, aClip, false);
  } else if (hand.compareTag("TouchR")) {
    if (playGood) haptics->PlayGoodClip(false, false);
    if (playBad) haptics->PlayBadClip(false, false);
    if (playIndex) haptics->PlayExtraClips(false, index, false);
    if (playProcedrual) haptics->ProceduralTone(false, 255, 25);
    if (playClip && aClip) haptics->PlayHapticAudioClip(false, aClip, false);
  }
}

void PlayHapticEvent::onTriggerStay(Collider& other) {
  if (!playProcedrual || !continuous) return;
  HapticHelper* haptics = HapticHelper::instance.get();
  if (!haptics) return;
  if (other.object().compareTag("TouchL")) {
    haptics->ProceduralTone(true, pIntensity, pLength);
  } else if (other.object().compareTag("TouchR")) {
    haptics->ProceduralTone(false, pIntensity, pLength);
  }
}

}  // namespace fernway
