/*
 * Keeps the number of grown objects within a limit per class and gives new ones their sound,
 * effects and growth clip. A manager publishes itself as its class's static instance in onCreate;
 * announcers and counters reach it through that instance in onStart, so a manager of the matching
 * class must exist by then. AddObject appends the newcomer and destroys the oldest entry when the
 * limit is passed. KOVA_SeedObjectScaleAnim stands apart from the limits and only plays a clip.
 */
#include "seeds/growth.hpp"

#include <stdexcept>

#include "platform/anim/clip_player.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "seeds/seed_choice.hpp"
#include "seeds/seed_landing.hpp"

namespace fernway {

template <class Self>
void LimitManager<Self>::onCreate() {
  // The cast holds because each manager derives from LimitManager of itself. A manager created
  // later takes over as instance, and registrations from then on go to its list.
  instance = Ref<Self>(static_cast<Self*>(this));
  objectList.clear();
}

// With maxObjects 3, the fourth registration makes the size 4, the oldest is destroyed and three
// remain. SpawnedObjectSystem, by contrast, keeps one fewer than its size. One call removes at
// most one entry, so maxObjects must not be lowered below the current count while the scene runs.
template <class Self>
void LimitManager<Self>::AddObject(Ref<SceneObject> holder) {
  objectList.push_back(std::move(holder));
  // Equality, not "more than": with a negative limit the list grows without bound.
  if (static_cast<long long>(objectList.size()) != static_cast<long long>(maxObjects) + 1) return;
  // An entry whose object died elsewhere gives null and is simply dropped, so no living object is
  // destroyed for that registration.
  if (SceneObject* oldest = objectList.front().get()) engine().destroy(*oldest);
  objectList.erase(objectList.begin());
}

// The template's member bodies live in this source file, so each manager class needs its line
// here; a new one without it would fail to link.
template class LimitManager<SpawningManager>;
template class LimitManager<KOVA_LimitLarge>;
template class LimitManager<KOVA_LimitMedium>;
template class LimitManager<KOVA_LimitSmall>;
template class LimitManager<KOVA_LimitSpecial>;

void SpawningManager::describe(Describer<SpawningManager>& d) {
  describeLimit(d.summary(
      "The general population limit of grown objects (KOVA_GrowObject): once more than maxObjects have registered it "
      "destroys the oldest"));
}

void KOVA_LimitLarge::describe(Describer<KOVA_LimitLarge>& d) {
  describeLimit(d.summary(
      "The population limit of large grown objects (KOVA_GrowObject_Large, KOVA_ObjectCountLarge): once more than "
      "maxObjects have registered it destroys the oldest"));
}

void KOVA_LimitMedium::describe(Describer<KOVA_LimitMedium>& d) {
  describeLimit(d.summary(
      "The population limit of medium grown objects (KOVA_GrowObject_Medium, KOVA_ObjectCountMedium): once more "
      "than maxObjects have registered it destroys the oldest"));
}

void KOVA_LimitSmall::describe(Describer<KOVA_LimitSmall>& d) {
  describeLimit(d.summary(
      "The population limit of small grown objects (KOVA_GrowObject_Small, KOVA_ObjectCountSmall): once more than "
      "maxObjects have registered it destroys the oldest"));
}

void KOVA_LimitSpecial::describe(Describer<KOVA_LimitSpecial>& d) {
  describeLimit(d.summary(
      "The population limit of special objects (KOVA_ObjectCountSpecial): once more than maxObjects have registered "
      "it destroys the oldest"));
}

// Registers first, then plays the sound and creates both effects at one position, read once. The
// instance is used without a null test, so the scene needs the matching manager.
template <class Self, class Manager, bool withSound>
void GrowAnnouncer<Self, Manager, withSound>::onStart() {
  Manager::instance->AddObject(Ref<SceneObject>(this->object()));
  // Decided at compile time: the small announcer contains no call to the sound hook at all.
  if constexpr (withSound) playGrowthSound();
  const Vec3 at = this->transform().position();
  spawnEffect(this->engine(), GrowEffect, at);
  spawnEffect(this->engine(), SpecialEffect, at);
}

// Fills the empty hook that onStart calls. randomShoot is dereferenced before the clip list is
// looked at, so it must be set even when audioSources is empty.
template <class Self, class Manager>
void SoundingGrowAnnouncer<Self, Manager>::playGrowthSound() {
  playRandomClip(this->engine(), *randomShoot, audioSources);
}

// The arguments must repeat those of each class's base exactly, including the sound flag, which is
// false only for the small one.
template class GrowAnnouncer<KOVA_GrowObject, SpawningManager, true>;
template class GrowAnnouncer<KOVA_GrowObject_Large, KOVA_LimitLarge, true>;
template class GrowAnnouncer<KOVA_GrowObject_Medium, KOVA_LimitMedium, true>;
template class GrowAnnouncer<KOVA_GrowObject_Small, KOVA_LimitSmall, false>;
// The sounding layer is a template of its own and needs its own lines besides those of its base.
template class SoundingGrowAnnouncer<KOVA_GrowObject, SpawningManager>;
template class SoundingGrowAnnouncer<KOVA_GrowObject_Large, KOVA_LimitLarge>;
template class SoundingGrowAnnouncer<KOVA_GrowObject_Medium, KOVA_LimitMedium>;

void KOVA_GrowObject::describe(Describer<KOVA_GrowObject>& d) {
  // describeSound adds the effect fields as well, so this one call covers both layers.
  describeSound(d.summary(
      "On a grown object: on its first frame registers it with the SpawningManager, plays a growth sound and creates "
      "two effects"));
}

void KOVA_GrowObject_Large::describe(Describer<KOVA_GrowObject_Large>& d) {
  describeSound(d.summary(
      "On a large grown object: on its first frame registers it with KOVA_LimitLarge, plays a growth sound and "
      "creates two effects"));
}

void KOVA_GrowObject_Medium::describe(Describer<KOVA_GrowObject_Medium>& d) {
  describeSound(d.summary(
      "On a medium grown object: on its first frame registers it with KOVA_LimitMedium, plays a growth sound and "
      "creates two effects"));
}

void KOVA_GrowObject_Small::describe(Describer<KOVA_GrowObject_Small>& d) {
  // There is no sound layer beneath this class, so only the effect fields are described.
  describeEffects(d.summary(
      "On a small grown object: on its first frame registers it with KOVA_LimitSmall and creates two effects, "
      "without a sound"));
}

// Counters and announcers of one size share a manager and its list, so an object carrying both
// would take two places.
void KOVA_ObjectCountLarge::describe(Describer<KOVA_ObjectCountLarge>& d) {
  d.summary("Registers its object with KOVA_LimitLarge on its first frame, and does nothing else");
}

void KOVA_ObjectCountMedium::describe(Describer<KOVA_ObjectCountMedium>& d) {
  d.summary("Registers its object with KOVA_LimitMedium on its first frame, and does nothing else");
}

void KOVA_ObjectCountSmall::describe(Describer<KOVA_ObjectCountSmall>& d) {
  d.summary("Registers its object with KOVA_LimitSmall on its first frame, and does nothing else");
}

void KOVA_ObjectCountSpecial::describe(Describer<KOVA_ObjectCountSpecial>& d) {
  d.summary("Registers its object with KOVA_LimitSpecial on its first frame, and does nothing else");
}

void KOVA_SeedObjectScaleAnim::describe(Describer<KOVA_SeedObjectScaleAnim>& d) {
  d.summary(
       "Grows its object into view: plays one of its growth clips, drawn at random, on the object's ClipPlayer as "
       "the object is created")
      .field("animationer", &KOVA_SeedObjectScaleAnim::animationer)
      .doc("the growth clips, one drawn uniformly; when empty nothing plays, else the object needs a ClipPlayer");
}

void KOVA_SeedObjectScaleAnim::onCreate() {
  // Tested before the player is looked up, so an object without clips needs no ClipPlayer.
  if (animationer.empty()) return;
  ClipPlayer* player = getComponent<ClipPlayer>();
  if (!player) throw std::runtime_error(fmt::format("'{}' has no ClipPlayer to grow with", object().path()));
  // The upper bound is excluded: two clips give index 0 or 1.
  player->play(animationer[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(animationer.size())))]);
}

}  // namespace fernway
