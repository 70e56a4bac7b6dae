/*
 * Picks clips at random and plays them on audio sources, on three occasions: a timer that renews
 * itself, the creation of an object and a call from outside. In KOVA_AnimalSoundRandom, CallAudio
 * books RandomSoundness, which books the next round before it plays, so the chain goes on by
 * itself. All three components share pick, whose null result for an empty list ends the action
 * before the source is used.
 */
#include "environment/ambient_sound.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

// A designer-set list must hold a clip; an empty one plays nothing rather than failing each time.
const AssetRef<AudioClip>* pick(Engine& engine, const std::vector<AssetRef<AudioClip>>& clips) {
  if (clips.empty()) return nullptr;
  // The upper bound of range is excluded, so three clips give index 0, 1 or 2. The pointer leads
  // into the caller's list and must not be kept beyond a change to that list.
  return &clips[static_cast<std::size_t>(engine.random().range(0, static_cast<int>(clips.size())))];
}

}  // namespace

void KOVA_AnimalSoundRandom::describe(Describer<KOVA_AnimalSoundRandom>& d) {
  d.summary("Plays a random creature call at random whole-second intervals, as long as it lives");
  d.field("randomSound", &KOVA_AnimalSoundRandom::randomSound)
      .doc("the source that plays the calls; a new call cuts off one still sounding")
      .field("audioSources", &KOVA_AnimalSoundRandom::audioSources)
      .doc("the calls, one picked at random each time; empty: silent")
      .field("mint", &KOVA_AnimalSoundRandom::mint)
      .doc("shortest wait in whole seconds from the start of one call to the next, included")
      .field("maxt", &KOVA_AnimalSoundRandom::maxt)
      .doc("the longest wait is maxt - 1 whole seconds (maxt itself never comes); equal to mint: always mint");
}

void KOVA_AnimalSoundRandom::onStart() { CallAudio(); }

void KOVA_AnimalSoundRandom::CallAudio() {
  // With mint 3 and maxt 6 the wait is 3, 4 or 5 seconds.
  const int pause = engine().random().range(mint, maxt);
  schedule("RandomSoundness", static_cast<float>(pause), [this] { RandomSoundness(); });
}

void KOVA_AnimalSoundRandom::RandomSoundness() {
  // The next call is booked first, so a missing source ends this call without ending the calls.
  CallAudio();
  const AssetRef<AudioClip>* clip = pick(engine(), audioSources);
  if (!clip) return;
  randomSound->clip = *clip;
  randomSound->play();
}

void KOVA_RandomAudio::describe(Describer<KOVA_RandomAudio>& d) {
  d.summary("Plays one clip, picked at random, on the AudioSource of its object when it is created");
  d.field("RandomAudio", &KOVA_RandomAudio::RandomAudio).doc("the clips to pick from; empty: nothing plays");
}

void KOVA_RandomAudio::onCreate() {
  audioSource = getComponent<AudioSource>();
  const AssetRef<AudioClip>* clip = pick(engine(), RandomAudio);
  if (!clip) return;
  // Keeps a reference of its own, which chosenClip() returns; with an empty list it stays empty.
  RandomAudioClip = *clip;
  audioSource->clip = RandomAudioClip;
  audioSource->play();
}

void KOVA_Event_Crow::describe(Describer<KOVA_Event_Crow>& d) {
  d.summary("Plays a random creature call when its animalSoundEvent is called, from an event of its animation");
  d.field("animalSounds", &KOVA_Event_Crow::animalSounds)
      .doc("the calls, one picked at random each time; empty: silent")
      .field("soundSource", &KOVA_Event_Crow::soundSource)
      .doc("the source they play on, over whatever it is already playing")
      .method("animalSoundEvent", &KOVA_Event_Crow::animalSoundEvent);
}

void KOVA_Event_Crow::animalSoundEvent() {
  const AssetRef<AudioClip>* clip = pick(engine(), animalSounds);
  if (!clip) return;
  // The source's clip is not assigned here, unlike in RandomSoundness, where a new call replaces
  // the one before it.
  soundSource->playOneShot(*clip);
}

}  // namespace fernway
