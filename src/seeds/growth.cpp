/*
 * Caps how many grown objects of each class may exist, and gives a new one its sound and effects.
 * On its first frame an announcer hands its object to the static `instance` of its manager, so
 * that manager must have been created by then. The manager appends the object and removes the
 * oldest one if the limit is passed. The scale animation stands apart from this and runs earlier,
 * as its object is created.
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
  instance = Ref<Self>(static_cast<Self*>(this));
  // Entries set through the described `objectList` field are dropped, so the count starts from
  // zero.
  objectList.clear();
}

// A call adds one entry and removes at most one, so lowering `maxObjects` below the current count
// while running would step past the equality test. Both sides are widened to long long so that the
// + 1 cannot overflow an int.
template <class Self>
void LimitManager<Self>::AddObject(Ref<SceneObject> holder) {
  objectList.push_back(std::move(holder));
  // Equality, not "more than": with a negative limit the list grows without bound.
  if (static_cast<long long>(objectList.size()) != static_cast<long long>(maxObjects) + 1) return;
  // With `maxObjects` 3, the fourth registration gets here: the front entry goes and three remain.
  // With 0, the object just added is itself the oldest.
  if (SceneObject* oldest = objectList.front().get()) engine().destroy(*oldest);
  objectList.erase(objectList.begin());
}

template class LimitManager<SpawningManager>;
template class LimitManager<KOVA_LimitLarge>;
template class LimitManager<KOVA_LimitMedium>;
template class LimitManager<KOVA_LimitSmall>;
template class LimitManager<KOVA_LimitSpecial>;

template <class Self, class Manager, bool withSound>
void GrowAnnouncer<Self, Manager, withSound>::onStart() {
  Manager::instance->AddObject(Ref<SceneObject>(this->object()));
  if constexpr (withSound) playGrowthSound();
  const Vec3 at = this->transform().position();
  spawnEffect(this->engine(), GrowEffect, at);
  spawnEffect(this->engine(), SpecialEffect, at);
}

template <class Self, class Manager>
void SoundingGrowAnnouncer<Self, Manager>::playGrowthSound() {
  playRandomClip(this->engine(), *randomShoot, audioSources);
}

template class GrowAnnouncer<KOVA_GrowObject, SpawningManager, true>;
template class GrowAnnouncer<KOVA_GrowObject_Large, KOVA_LimitLarge, true>;
template class GrowAnnouncer<KOVA_GrowObject_Medium, KOVA_LimitMedium, true>;
template class GrowAnnouncer<KOVA_GrowObject_Small, KOVA_LimitSmall, false>;
template class SoundingGrowAnnouncer<KOVA_GrowObject, SpawningManager>;
template class SoundingGrowAnnouncer<KOVA_GrowObject_Large, KOVA_LimitLarge>;
template class SoundingGrowAnnouncer<KOVA_GrowObject_Medium, KOVA_LimitMedium>;

void KOVA_SeedObjectScaleAnim::describe(Describer<KOVA_SeedObjectScaleAnim>& d) {
  d.field("animationer", &KOVA_SeedObjectScaleAnim::animationer);
}

void KOVA_SeedObjectScaleAnim::onCreate() {
  // Checked before the player is looked up, so an object without clips needs no ClipPlayer.
  if (animationer.empty()) return;
  ClipPlayer* player = getComponent<ClipPlayer>();
  if (!player) throw std::runtime_error(fmt::format("'{}' has no ClipPlayer to grow with", object().path()));
  // The upper bound is excluded: three clips give an index of 0, 1 or 2.
  player->play(animationer[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(animationer.size())))]);
}

}  // namespace fernway
