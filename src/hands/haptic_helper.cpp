/*
 * Turns sounds and flat tones into vibration clips and sends them to the left or right
 * controller's haptics channel. The good and bad sounds are converted once at start and kept;
 * other sounds are converted on each request. Clip requests pass through `play`, which either cuts
 * off the channel or leaves the choice to `ClipPlayer`, while tones go straight to the path that
 * cuts off. `PlayHapticEvent` reaches the helper through the static `instance` and turns trigger
 * contacts into these calls, doing nothing while there is no instance.
 */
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
  d.summary("Vibrates the hand controllers: feedback clips made from sounds and plain tones; one per world");
  d.field("GoodAudio", &HapticHelper::GoodAudio)
      .doc("the sound the good-feedback vibration is made from")
      .field("BadAudio", &HapticHelper::BadAudio)
      .doc("the sound the bad-feedback vibration is made from")
      .field("ExtraAudioClips", &HapticHelper::ExtraAudioClips)
      .doc("further sounds to vibrate from, chosen by index")
      .field("AlwaysPreempt", &HapticHelper::AlwaysPreempt)
      .doc("every vibration cuts off the one playing, instead of queueing after it")
      .field("TestMode", &HapticHelper::TestMode)
      .doc("developer aid: the test buttons below play vibrations")
      .field("myController", &HapticHelper::myController)
      .doc("test mode: the controller whose buttons are read and which vibrates (left Touch: left, any other: right)")
      .field("ClipButton", &HapticHelper::ClipButton)
      .doc("test mode: plays ClipToTest")
      .field("ProceduralButton", &HapticHelper::ProceduralButton)
      .doc("test mode: plays the test tone, on the left Touch controller only")
      .field("ClipToTest", &HapticHelper::ClipToTest)
      .doc("test mode: the sound ClipButton vibrates from")
      .field("continuous", &HapticHelper::continuous)
      .doc("test mode: the tone plays again every frame while ProceduralButton is held")
      .field("pIntensity", &HapticHelper::pIntensity)
      .doc("test mode: tone strength, 0 to 255")
      .field("pLength", &HapticHelper::pLength)
      .doc("test mode: tone length in samples of 1/320 s (25: about 0.08 s)")
      .field("useSin", &HapticHelper::useSin)
      .doc("test mode, continuous: the strength follows a sine of time up to pIntensity")
      .field("SinSpeed", &HapticHelper::SinSpeed)
      .doc("radians per second of that sine");
}

// The early return keeps `instance` on the first helper. `destroy` is given the whole object, so
// components that share it with a second helper go too.
void HapticHelper::onCreate() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = *this;
}

// Converts both sounds up front, so a touch only has to send a finished clip. A sound left unset
// leaves its optional empty, and one assigned after this has run is not picked up, because nothing
// converts it later.
void HapticHelper::onStart() {
  Headset& headset = engine().system<Headset>();
  m_hapticsChannelL = &headset.haptics(true);
  m_hapticsChannelR = &headset.haptics(false);
  if (GoodAudio) GoodClip = hapticsClipFromAudio(*GoodAudio);
  if (BadAudio) BadClip = hapticsClipFromAudio(*BadAudio);
  proceduralClip.clear();
  // A reservation, not a limit: at 1/320 s a sample it covers about 3.1 s, and `ProceduralTone`
  // does not check its length against it.
  proceduralClip.samples.reserve(1000);  // the longest designer tone
}

// `taken` is a reference to the member pointer, so the assignment below fills the member and later
// calls skip the lookup.
HapticsChannel& HapticHelper::channel(bool left) {
  HapticsChannel*& taken = left ? m_hapticsChannelL : m_hapticsChannelR;
  if (!taken) taken = &engine().system<Headset>().haptics(left);  // asked before its first frame
  return *taken;
}

void HapticHelper::ClipPlayerNow(bool isLeft, const HapticsClip& clip) { channel(isLeft).preempt(clip); }

// `AlwaysPreempt` is read at each call, so switching it at run time affects the next clip.
void HapticHelper::ClipPlayer(bool isLeft, const HapticsClip& clip) {
  if (AlwaysPreempt) {
    channel(isLeft).preempt(clip);
  } else {
    channel(isLeft).queue(clip);
  }
}

// `preempt` true always cuts off. False does not promise queueing: with `AlwaysPreempt` on,
// `ClipPlayer` cuts off as well.
void HapticHelper::play(bool isLeft, const HapticsClip& clip, bool preempt) {
  if (preempt) {
    ClipPlayerNow(isLeft, clip);
  } else {
    ClipPlayer(isLeft, clip);
  }
}

void HapticHelper::PlayGoodClip(bool isLeft, bool preempt) {
  if (!GoodClip) {
    // `exchange` returns the old flag and sets it in one step, so the first miss logs and later
    // ones stay silent. The flag is never reset.
    if (!std::exchange(goodClipMissingSaid, true)) engine().log().info("GoodClip not Setup Failed to Call Haptic");
    return;
  }
  play(isLeft, *GoodClip, preempt);
}

void HapticHelper::PlayBadClip(bool isLeft, bool preempt) {
  if (!BadClip) {
    // It has its own flag, so a missing good clip does not silence the message about a missing bad
    // one.
    if (!std::exchange(badClipMissingSaid, true)) engine().log().info("BadClip not Setup Failed to Call Haptic");
    return;
  }
  play(isLeft, *BadClip, preempt);
}

void HapticHelper::PlayExtraClips(bool isLeft, int index, bool preempt) {
  // With three clips, 0 to 2 play while -1 and 3 do nothing. An empty slot inside the list passes
  // this test and is dropped by `PlayHapticAudioClip`.
  if (index < 0 || static_cast<std::size_t>(index) >= ExtraAudioClips.size()) return;
  PlayHapticAudioClip(isLeft, ExtraAudioClips[static_cast<std::size_t>(index)], preempt);
}

// Converts the sound anew on every call, unlike the good and bad clips, so frequent calls repeat
// that work.
void HapticHelper::PlayHapticAudioClip(bool isLeft, const AssetRef<AudioClip>& clip, bool preempt) {
  if (!clip) return;
  play(isLeft, hapticsClipFromAudio(*clip), preempt);
}

// Clamps before narrowing to a byte: 300 becomes 255, where a bare cast would wrap to 44, and -5
// becomes 0. The shared clip is cleared first so that tones do not add up, and the tone cuts off
// whatever that hand is playing.
void HapticHelper::ProceduralTone(bool Left, int intensity, int length) {
  const auto s = static_cast<std::uint8_t>(std::clamp(intensity, 0, 255));
  proceduralClip.clear();
  proceduralClip.append(s, length);
  ClipPlayerNow(Left, proceduralClip);
}

// The absolute value folds the sine's negative half upwards, so the strength peaks twice per
// period: at 25 rad/s that is every 0.126 s, about 8 pulses a second. With intensity 200 and t *
// speed = 0.5, sin gives 0.479 and the tone gets strength 96.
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
  // Continuous mode reads the held state, so a new tone replaces the last one each frame. The
  // default 25 samples last about 78 ms, longer than a frame at usual headset rates, which keeps
  // the vibration unbroken. The other mode plays one tone per press.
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
  d.summary("Vibrates the hand that touches it (a collider tagged \"TouchL\" or \"TouchR\")");
  d.field("playGood", &PlayHapticEvent::playGood)
      .doc("a hand touching it gets the good feedback (the left hand gets it twice)")
      .field("playBad", &PlayHapticEvent::playBad)
      .doc("a hand touching it gets the bad feedback")
      .field("playIndex", &PlayHapticEvent::playIndex)
      .doc("a hand touching it gets the extra feedback clip number index")
      .field("playProcedrual", &PlayHapticEvent::playProcedrual)
      .doc("a hand touching it gets a tone: the left hand pIntensity and pLength, the right a full 25-sample tone")
      .field("playClip", &PlayHapticEvent::playClip)
      .doc("a hand touching it gets a vibration made from aClip")
      .field("index", &PlayHapticEvent::index)
      .doc("the HapticHelper's extra clip played by playIndex, counted from 0")
      .field("aClip", &PlayHapticEvent::aClip)
      .doc("the sound playClip vibrates from")
      .field("continuous", &PlayHapticEvent::continuous)
      .doc("the tone plays again every physics step while a hand stays")
      .field("pIntensity", &PlayHapticEvent::pIntensity)
      .doc("tone strength, 0 to 255")
      .field("pLength", &PlayHapticEvent::pLength)
      .doc("tone length in samples of 1/320 s (25: about 0.08 s)");
}

// The order of the calls counts. Clips are sent with `preempt` false and queue up unless
// `AlwaysPreempt` is on, but the tone always cuts in, so it ends what was queued before it, and
// the clips sent after it follow it.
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

// `continuous` has no effect without `playProcedrual`. Each step's tone restarts the vibration and
// cuts off clips that the entering touch queued.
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
