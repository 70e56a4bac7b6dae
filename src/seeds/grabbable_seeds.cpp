/*
 * Turns seeds into copies of a template drawn from a list, on touching a tagged surface or, for
 * SeedScript, also some time after the hand lets go. SeedScript follows its grab object's events:
 * the grab unlocks it, the drop starts its timers, and Spawn then sprouts it or switches the
 * world, once. Sprouted copies are registered with the scene's SpawnedObjectSystem, which destroys
 * the oldest when a budget fills. SpawnedObject runs by itself: it may end after a delay and, as
 * food, becomes the herd's target. ClusterSpawner shares the drawing helpers but registers
 * nothing.
 */
#include "seeds/grabbable_seeds.hpp"

#include <algorithm>
#include <cmath>

#include "environment/time_of_day.hpp"
#include "hands/grab_object.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/physics/collider.hpp"
#include "platform/services/analytics.hpp"

namespace fernway {

namespace {

// SeedScript counts this from its first grab, SimpleSeed from its start.
constexpr float kSeedLifetime = 20.0f;
constexpr float kDeathEffectLifetime = 2.0f;
constexpr std::string_view kClone = "(Clone)";

const Quat kUnrotated(1.0f, 0.0f, 0.0f, 0.0f);

// One of the whole list, drawn uniformly; null (after one log line naming `who`) when the list is
// empty or the drawn entry is not set.
const Template* drawTemplate(const Component& who, const std::vector<AssetRef<Template>>& list, const char* field) {
  Engine& engine = who.engine();
  if (list.empty()) {
    engine.log().warning(
        fmt::format("{} on '{}': {} is empty; nothing is created", who.typeInfo().name, who.object().path(), field));
    return nullptr;
  }
  // The upper bound is excluded: three entries give 0, 1 or 2, so the index stays inside the list.
  const int index = engine.random().range(0, static_cast<int>(list.size()));
  const AssetRef<Template>& chosen = list[static_cast<std::size_t>(index)];
  // An unset entry is not drawn again, so it keeps its share: one unset among four means no copy
  // about one time in four.
  if (!chosen) {
    engine.log().warning(fmt::format("{} on '{}': {} entry {} is not set; nothing is created", who.typeInfo().name,
                                     who.object().path(), field, index));
    return nullptr;
  }
  return &*chosen;
}

// The copy keeps the template root's own rotation; callers that want a random heading add it
// afterwards.
SceneObject& copyOf(Engine& engine, const Template& original, const Vec3& position) {
  const SceneObject& root = original.root();
  return engine.instantiate(root, position, root.transform().rotation());
}

// A puff that ends by itself after `lifetime` seconds.
void poof(Engine& engine, const AssetRef<Template>& effect, const Vec3& position, const Quat& rotation,
          float lifetime) {
  if (!effect) return;
  SceneObject& copy = engine.instantiate(effect->root(), position, rotation);
  // The engine holds the delay, so the puff can outlast the seed, which is destroyed right after
  // making it.
  engine.destroy(copy, lifetime);
}

// Whole numbers from 0 to 359; 360 is left out, as it would repeat the heading 0.
float heading(Engine& engine) { return static_cast<float>(engine.random().range(0, 360)); }

// Returns null after the warning, so callers must check before using the switch.
template <class Switch>
Switch* worldSwitch(const Component& seed) {
  Switch* s = seed.scene().findFirst<Switch>();
  if (!s) {
    seed.engine().log().warning(fmt::format("{} on '{}': the scene has no {}; the world stays as it is",
                                            seed.typeInfo().name, seed.object().path(), Switch::kTypeName));
  }
  return s;
}

}  // namespace

std::string templateNameOf(std::string_view name) {
  std::string out(name);
  // The search resumes where the last marker was cut, so markers in a row all go:
  // "Fern(Clone)(Clone)" becomes "Fern".
  for (std::size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone, at))
    out.erase(at, kClone.size());
  return out;
}

void registerSpawned(const Component& seed, SceneObject& copy, bool isHighAsset, bool noAsset) {
  // Leaves quietly: such a copy counts against neither budget, and a scene without the budgets
  // gives no warning for it.
  if (noAsset) return;
  SpawnedObjectSystem* budgets = seed.scene().findFirst<SpawnedObjectSystem>();
  if (!budgets) {
    seed.engine().log().warning(
        fmt::format("{} on '{}': the scene has no SpawnedObjectSystem; '{}' counts against no budget",
                    seed.typeInfo().name, seed.object().path(), copy.name()));
    return;
  }
  if (isHighAsset) {
    budgets->AddHighAsset(copy);
  } else {
    budgets->AddLowAsset(copy);
  }
}

// ---- SeedScript ----

void SeedScript::describe(Describer<SeedScript>& d) {
  d.summary("A seed the hands pick up and throw: sprouts on touching its tag, or after a delay; may switch the world.")
      .field("thingsToSpawn", &SeedScript::thingsToSpawn)
      .doc("what it sprouts into, one drawn from the whole list")
      .field("audioEffect", &SeedScript::audioEffect)
      .field("offset", &SeedScript::offset)
      .field("searchTag", &SeedScript::searchTag)
      .doc("tag of the surfaces it sprouts on")
      .field("myGrabObject", &SeedScript::myGrabObject)
      .field("locked", &SeedScript::locked)
      .field("particlePoof", &SeedScript::particlePoof)
      .field("poofDeathTime", &SeedScript::poofDeathTime)
      .range(0.0f, 60.0f)
      .field("isHighAsset", &SeedScript::isHighAsset)
      .field("noAsset", &SeedScript::noAsset)
      .field("isTimedSpawn", &SeedScript::isTimedSpawn)
      .field("timeSpawn", &SeedScript::timeSpawn)
      .range(0.0f, 60.0f)
      .field("toggleTimeOfDay", &SeedScript::toggleTimeOfDay)
      .field("toggleWeather", &SeedScript::toggleWeather)
      .field("addYVector", &SeedScript::addYVector)
      .range(0.0f, 1.0f)
      .doc("rising speed after release, m/s; it grows by this much every physics step")
      .field("explodeTime", &SeedScript::explodeTime)
      .range(0, 60)
      .method("Tossed", &SeedScript::Tossed)
      .method("Spawn", &SeedScript::Spawn);
}

void SeedScript::onStart() {
  // Overrides whatever the scene file set, so a seed begins locked until its first grab.
  locked = true;
  myGrabObject = getComponent<VRGrabObject>();
  if (VRGrabObject* grab = myGrabObject.get()) {
    grab->GrabE.subscribe(this, &SeedScript::Tossed);
  } else {
    engine().log().warning(
        fmt::format("SeedScript on '{}': no VRGrabObject on its object; it stays locked", object().path()));
  }
  // Keeps the configured speed as the increment, because onPhysicsStep overwrites addYVector as
  // the seed rises.
  addToVectorstart = addYVector;
}

// Runs on the first grab, through GrabE, and arms the release for seeds that are timed or change
// the world.
void SeedScript::Tossed() {
  locked = false;
  // The lifetime includes the time in the hand: a seed held for 5 s has 15 s left for its release
  // timer to run out.
  engine().destroy(object(), kSeedLifetime);
  VRGrabObject& grab = *myGrabObject;
  // Only the first grab counts; otherwise each later one would request another destroy and listen
  // for the release again.
  grab.GrabE.unsubscribe(this, &SeedScript::Tossed);
  // A seed both timed and world-changing needs its release once: the callback list holds one
  // subscription per method.
  if (isTimedSpawn) grab.DropE.subscribe(this, &SeedScript::Dropped);
  if (toggleTimeOfDay || toggleWeather) {
    grab.DropE.subscribe(this, &SeedScript::Dropped);
    startMoveUp = true;
  }
}

void SeedScript::Dropped() {
  // One release starts the timers; picking the seed up and dropping it again must not schedule
  // more.
  myGrabObject->DropE.unsubscribe(this, &SeedScript::Dropped);
  if (isTimedSpawn) schedule("Spawn", timeSpawn, [this] { Spawn(); });
  if (toggleTimeOfDay || toggleWeather) {
    // A seed both timed and world-changing passes through both schedule calls; the spawned_ flag
    // lets just one Spawn take effect.
    schedule("Spawn", static_cast<float>(explodeTime), [this] { Spawn(); });
    startMoveUp = true;
  }
}

void SeedScript::onPhysicsStep() {
  if (!startMoveUp) return;
  const VRGrabObject* grab = myGrabObject.get();
  // While held, the seed neither rises nor gains speed. Without a grab object it counts as
  // released.
  if (grab && grab->isGrabbed) return;
  transform().translate(Vec3(0.0f, addYVector * engine().time().fixedDeltaTime, 0.0f));
  // With addYVector 0.1 and a 0.02 s step the seed moves 0.002, then 0.004, then 0.006. The gain
  // is per step, not per second, so another physics rate changes the climb.
  addYVector += addToVectorstart;
}

void SeedScript::onTriggerEnter(Collider& other) {
  // Contacts made while locked are ignored and not remembered. Once grabbed, the seed can sprout
  // even while still in the hand.
  if (!locked && other.object().compareTag(searchTag)) Spawn();
}

void SeedScript::Spawn() {
  // A contact, a timer and the exposed method can all lead here, so the flag keeps one seed from
  // sprouting twice.
  if (spawned_) return;
  spawned_ = true;
  if (Analytics* analytics = engine().findSystem<Analytics>())
    analytics->sendEvent("Orb " + templateNameOf(object().name()));
  const Vec3 at = transform().position();
  // The world switches come before sprouting and exclude each other: with both toggles set only
  // the time of day changes, and no copy is made. The puff shows even if the scene lacks the
  // switch.
  if (toggleTimeOfDay) {
    DoEffect();
    if (auto* s = worldSwitch<KOVA_Toggle_TimeOfDay>(*this)) s->timeOfDayChange();
  } else if (toggleWeather) {
    DoEffect();
    if (auto* s = worldSwitch<KOVA_Toggle_Weather>(*this)) s->weatherChange();
  } else if (const Template* chosen = drawTemplate(*this, thingsToSpawn, "thingsToSpawn")) {
    SceneObject& copy = copyOf(engine(), *chosen, at + offset);
    DoEffect();
    Transform& t = copy.transform();
    // Multiplying on the right turns the copy about its own up axis, so the template's tilt is
    // kept.
    t.setRotation(t.rotation() * angleAxis(heading(engine()), kUp));
    if (audioEffect) playCue(engine(), audioEffect, at);
    registerSpawned(*this, copy, isHighAsset, noAsset);
  }
  // The seed goes even when the draw gave nothing or no switch was found.
  engine().destroy(object());
}

void SeedScript::DoEffect() { poof(engine(), particlePoof, transform().position(), kUnrotated, poofDeathTime); }

void SeedScript::onDestroy() {
  // The subscriptions point at this seed, so they must not outlive it. Either may already be gone
  // by now; the code relies on removing it again being harmless.
  if (VRGrabObject* grab = myGrabObject.get()) {
    grab->GrabE.unsubscribe(this, &SeedScript::Tossed);
    grab->DropE.unsubscribe(this, &SeedScript::Dropped);
  }
}

// ---- SimpleSeed ----

void SimpleSeed::describe(Describer<SimpleSeed>& d) {
  d.summary("A seed that sprouts on touching its tag; by default gone 20 s after its first frame.")
      .field("thingsToSpawn", &SimpleSeed::thingsToSpawn)
      .field("audioEffect", &SimpleSeed::audioEffect)
      .field("searchTag", &SimpleSeed::searchTag)
      .field("autoCleanup", &SimpleSeed::autoCleanup)
      .field("offset", &SimpleSeed::offset)
      .field("particlePoof", &SimpleSeed::particlePoof)
      .field("poofDeathTime", &SimpleSeed::poofDeathTime)
      .range(0.0f, 60.0f)
      .field("isHighAsset", &SimpleSeed::isHighAsset)
      .field("noAsset", &SimpleSeed::noAsset);
}

void SimpleSeed::onStart() {
  if (autoCleanup) engine().destroy(object(), kSeedLifetime);
}

void SimpleSeed::onTriggerEnter(Collider& other) {
  // There is no lock here: the seed sprouts on its first tagged contact, whether or not a hand
  // ever held it.
  if (spawned_ || !other.object().compareTag(searchTag)) return;
  spawned_ = true;
  const Vec3 at = transform().position();
  if (const Template* chosen = drawTemplate(*this, thingsToSpawn, "thingsToSpawn")) {
    SceneObject& copy = copyOf(engine(), *chosen, at + offset);
    // The puff takes the seed's rotation, where SeedScript's is unrotated, and it appears only
    // when a template was drawn.
    poof(engine(), particlePoof, at, transform().rotation(), poofDeathTime);
    if (audioEffect) playCue(engine(), audioEffect, at);
    registerSpawned(*this, copy, isHighAsset, noAsset);
  }
  engine().destroy(object());
}

// ---- SpawnedObjectSystem ----

void SpawnedObjectSystem::describe(Describer<SpawnedObjectSystem>& d) {
  d.summary("The world's two budgets of seeded objects; a full budget removes its oldest object.")
      .field("highAssetList", &SpawnedObjectSystem::highAssetList)
      .field("lowAssetList", &SpawnedObjectSystem::lowAssetList)
      .field("highMaxObjects", &SpawnedObjectSystem::highMaxObjects)
      .range(0, 1000)
      .doc("size of the high budget; it keeps one fewer")
      .field("lowMaxObjects", &SpawnedObjectSystem::lowMaxObjects)
      .range(0, 1000)
      .doc("size of the low budget; it keeps one fewer");
}

void SpawnedObjectSystem::onStart() {
  // Entries from the scene file are dropped; the budgets count only what is registered from here
  // on.
  highAssetList = {};
  lowAssetList = {};
  // Registrations then allocate nothing until a list outgrows its size.
  highAssetList.reserve(static_cast<std::size_t>(std::clamp(highMaxObjects, 0, 1000)));
  // The clamp comes before the cast because a negative size would turn into a huge unsigned one.
  lowAssetList.reserve(static_cast<std::size_t>(std::clamp(lowMaxObjects, 0, 1000)));
}

void SpawnedObjectSystem::AddHighAsset(SceneObject& thing) { add(highAssetList, highMaxObjects, thing); }
void SpawnedObjectSystem::AddLowAsset(SceneObject& thing) { add(lowAssetList, lowMaxObjects, thing); }

// With maxObjects 3, the third registration destroys the first object and leaves two. With 1 or 0
// the newcomer is itself the oldest and goes at once.
void SpawnedObjectSystem::add(std::vector<Ref<SceneObject>>& list, int maxObjects, SceneObject& thing) {
  list.emplace_back(thing);
  if (static_cast<long long>(list.size()) < maxObjects) return;
  // The object may have ended by other means, leaving an empty reference. That entry still fills a
  // place until it reaches the front, and is then erased like the others.
  if (SceneObject* oldest = list.front().get()) engine().destroy(*oldest);
  list.erase(list.begin());
}

// ---- SpawnedObject ----

void SpawnedObject::describe(Describer<SpawnedObject>& d) {
  d.summary("What a seed created: may end after a while, and may be food that draws the herd.")
      .field("canDie", &SpawnedObject::canDie)
      .field("deathTime", &SpawnedObject::deathTime)
      .range(0.0f, 3600.0f)
      .field("isFood", &SpawnedObject::isFood)
      .field("isOnlyFood", &SpawnedObject::isOnlyFood)
      .doc("when it appears, all other food ends")
      .field("deathEffect", &SpawnedObject::deathEffect)
      .method("InvokeDeath", &SpawnedObject::InvokeDeath);
}

void SpawnedObject::onStart() {
  if (canDie) schedule("InvokeDeath", deathTime, [this] { InvokeDeath(); });
  if (!isFood) return;
  if (isOnlyFood) {
    for (SpawnedObject* other : scene().findAll<SpawnedObject>()) {
      // Skipping itself matters, or the new food would end along with the old.
      if (other != this && other->isFood) other->InvokeDeath();
    }
  }
  // The latest food to start takes over every agent present, even when it leaves other food alive.
  // Agents that appear later are not told.
  for (HerdAgent* agent : scene().findAll<HerdAgent>()) agent->foodTarget = transform();
}

void SpawnedObject::InvokeDeath() {
  // The death timer and a newer only-food object can both call this; the flag prevents a second
  // effect.
  if (dying_) return;
  dying_ = true;
  if (deathEffect) {
    Transform& t = transform();
    SceneObject& effect = engine().instantiate(deathEffect->root(), t.position(), t.rotation());
    engine().destroy(effect, kDeathEffectLifetime);
  } else {
    engine().log().warning(fmt::format("SpawnedObject on '{}': no deathEffect; it ends without one", object().path()));
  }
  engine().destroy(object());
}

// ---- ClusterSpawner ----

void ClusterSpawner::describe(Describer<ClusterSpawner>& d) {
  d.summary("Spreads a drawn number of copies in a ball or on a flat disc around itself when it first runs.")
      .field("spawnableObject", &ClusterSpawner::spawnableObject)
      .field("spherelike", &ClusterSpawner::spherelike)
      .field("radius", &ClusterSpawner::radius)
      .range(0.0f, 100.0f)
      .field("amount", &ClusterSpawner::amount)
      .range(0.0f, 1000.0f)
      .doc("how many copies: (minimum included, maximum excluded), whole numbers")
      .field("randomRotation", &ClusterSpawner::randomRotation);
}

void ClusterSpawner::onStart() {
  Random& random = engine().random();
  // An amount of (2.6, 5.4) rounds to 3 and 5, so 3 or 4 copies are made. Equal bounds such as (4,
  // 4) give exactly 4, and a negative minimum counts as 0.
  const int lo = std::max(0, static_cast<int>(std::lround(amount.x)));
  const int hi = static_cast<int>(std::lround(amount.y));
  const int count = hi > lo ? random.range(lo, hi) : lo;
  // Checked once here; otherwise drawTemplate would log the empty list for each copy.
  if (count > 0 && spawnableObject.empty()) {
    engine().log().warning(
        fmt::format("ClusterSpawner on '{}': spawnableObject is empty; nothing is created", object().path()));
    return;
  }
  Transform& self = transform();
  for (int i = 0; i < count; ++i) {
    const Template* chosen = drawTemplate(*this, spawnableObject, "spawnableObject");
    // An unset entry uses up its turn, so count is an upper limit.
    if (!chosen) continue;
    Vec3 at = self.position();
    if (spherelike) {
      at += random.insideUnitSphere() * radius;
    } else {
      const Vec2 p = random.insideUnitCircle();
      // The circle's second coordinate goes to z, which keeps the disc level however the spawner
      // is tilted.
      at += Vec3(p.x * radius, 0.0f, p.y * radius);
    }
    SceneObject& copy = copyOf(engine(), *chosen, at);
    Transform& t = copy.transform();
    if (!spherelike) t.setRotation(t.rotation() * angleAxis(heading(engine()), kUp));
    // Comes after the heading because it replaces the whole rotation. In a ball without
    // randomRotation, copies keep the template's rotation.
    if (randomRotation) t.setRotation(random.rotation());
    t.setParent(&self, true);
  }
}

}  // namespace fernway
