/*
 * Seeds turn into objects drawn from a list of templates, and what they create is held to two
 * budgets. A SeedScript follows the grab and drop events of its VRGrabObject: Tossed unlocks it
 * and starts its lifetime, Dropped schedules Spawn, and a matching trigger contact can reach Spawn
 * sooner. SimpleSeed goes straight from contact to sprouting. Both pick with drawTemplate, create
 * with copyOf and pass the copy to registerSpawned, which hands it to the scene's
 * SpawnedObjectSystem. ClusterSpawner shares the drawing helpers but registers nothing with the
 * budgets.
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

// Seconds, counted from the first pick-up for a SeedScript and from onStart for a SimpleSeed.
constexpr float kSeedLifetime = 20.0f;
constexpr float kDeathEffectLifetime = 2.0f;
// The marker that templateNameOf cuts out of object names.
constexpr std::string_view kClone = "(Clone)";

// The w part comes first, so this is the identity rotation.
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
  // The upper bound is excluded: a list of 3 gives 0, 1 or 2. The empty list has to be ruled out
  // before this draw.
  const int index = engine.random().range(0, static_cast<int>(list.size()));
  const AssetRef<Template>& chosen = list[static_cast<std::size_t>(index)];
  // An unset entry keeps its share of the draws and is not drawn again: with one of four entries
  // unset, about a quarter of the draws create nothing.
  if (!chosen) {
    engine.log().warning(fmt::format("{} on '{}': {} entry {} is not set; nothing is created", who.typeInfo().name,
                                     who.object().path(), field, index));
    return nullptr;
  }
  return &*chosen;
}

// Only the position is replaced; the copy starts with the rotation of the template's own root,
// which callers may then turn further.
SceneObject& copyOf(Engine& engine, const Template& original, const Vec3& position) {
  const SceneObject& root = original.root();
  return engine.instantiate(root, position, root.transform().rotation());
}

// A puff that ends by itself after `lifetime` seconds.
void poof(Engine& engine, const AssetRef<Template>& effect, const Vec3& position, const Quat& rotation,
          float lifetime) {
  // Effects are optional, so an unset one is skipped without a log line.
  if (!effect) return;
  SceneObject& copy = engine.instantiate(effect->root(), position, rotation);
  engine.destroy(copy, lifetime);
}

// The upper bound is excluded, so this gives a whole number from 0 to 359.
float heading(Engine& engine) { return static_cast<float>(engine.random().range(0, 360)); }

// Looks for the first Switch in the seed's own scene. Callers must test the result, since it is
// null, after a warning, when the scene has none; Switch has to offer kTypeName for that message.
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
  // The search resumes at the place just cut, because the next marker may have moved there:
  // "Fern(Clone)(Clone)" is cut at index 4 twice and leaves "Fern".
  for (std::size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone, at))
    out.erase(at, kClone.size());
  return out;
}

// noAsset is tested before the lookup, so a seed that wants no budget logs nothing in a scene
// without a SpawnedObjectSystem. When the system is missing, the copy still lives on, uncounted.
void registerSpawned(const Component& seed, SceneObject& copy, bool isHighAsset, bool noAsset) {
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
  d.summary(
       "A seed the hands throw: from its first pick-up it lives 20 s and sprouts on touching its tag or a set time "
       "after its release, or rises and flips day and night or the weather")
      .field("thingsToSpawn", &SeedScript::thingsToSpawn)
      .doc("what it sprouts into, one drawn from the whole list; unused by a world-change seed")
      .field("audioEffect", &SeedScript::audioEffect)
      .doc("sound played once where it sprouts; optional")
      .field("offset", &SeedScript::offset)
      .doc("metres added to the seed's position to place what it sprouts")
      .field("searchTag", &SeedScript::searchTag)
      .doc("tag of the surfaces it sprouts on; contacts count only after its first pick-up")
      .field("myGrabObject", &SeedScript::myGrabObject)
      .doc("the VRGrabObject on its own object, taken when the scene starts whatever is set here")
      .field("locked", &SeedScript::locked)
      .doc("while true, contacts do not make it sprout; always starts true, cleared by the first pick-up")
      .field("particlePoof", &SeedScript::particlePoof)
      .doc("puff effect left, world-aligned, where it sprouts or switches the world; optional")
      .field("poofDeathTime", &SeedScript::poofDeathTime)
      .range(0.0f, 60.0f)
      .doc("seconds the puff lasts")
      .field("isHighAsset", &SeedScript::isHighAsset)
      .doc("what it sprouts counts against the high budget of the SpawnedObjectSystem, else the low one")
      .field("noAsset", &SeedScript::noAsset)
      .doc("what it sprouts counts against no budget, whatever isHighAsset says")
      .field("isTimedSpawn", &SeedScript::isTimedSpawn)
      .doc("timed seed: sprouts timeSpawn seconds after its release, wherever it then is")
      .field("timeSpawn", &SeedScript::timeSpawn)
      .range(0.0f, 60.0f)
      .doc("seconds from the release to the sprouting of a timed seed; the seed ends 20 s after its first pick-up")
      .field("toggleTimeOfDay", &SeedScript::toggleTimeOfDay)
      .doc("world-change seed: instead of sprouting it rises and flips day and night; wins over toggleWeather")
      .field("toggleWeather", &SeedScript::toggleWeather)
      .doc("world-change seed: instead of sprouting it rises and flips the weather")
      .field("addYVector", &SeedScript::addYVector)
      .range(0.0f, 1.0f)
      .doc(
          "m/s, a world-change seed's rising speed when let go; it grows by this value every physics step while "
          "not held")
      .field("explodeTime", &SeedScript::explodeTime)
      .range(0, 60)
      .doc("whole seconds from the release to a world-change seed's switch; the seed ends 20 s after its first pick-up")
      .method("Tossed", &SeedScript::Tossed)
      .method("Spawn", &SeedScript::Spawn);
}

// Only GrabE is subscribed here. DropE waits for Tossed, so a release reported before the first
// pick-up cannot start a countdown.
void SeedScript::onStart() {
  locked = true;
  myGrabObject = getComponent<VRGrabObject>();
  if (VRGrabObject* grab = myGrabObject.get()) {
    grab->GrabE.subscribe(this, &SeedScript::Tossed);
  } else {
    engine().log().warning(
        fmt::format("SeedScript on '{}': no VRGrabObject on its object; it stays locked", object().path()));
  }
  // Keeps the speed as it was set, because onPhysicsStep raises addYVector itself and needs the
  // original value as its increment.
  addToVectorstart = addYVector;
}

// Runs on the first grab, not on the throw: it unlocks the seed, starts its lifetime and arms the
// release.
void SeedScript::Tossed() {
  locked = false;
  engine().destroy(object(), kSeedLifetime);
  VRGrabObject& grab = *myGrabObject;
  // Makes this a one-time step. A later grab would otherwise ask for the destruction again and
  // subscribe Dropped anew, restarting the countdown on the next release.
  grab.GrabE.unsubscribe(this, &SeedScript::Tossed);
  // A seed both timed and world-changing needs its release once: the callback list holds one
  // subscription per method.
  if (isTimedSpawn) grab.DropE.subscribe(this, &SeedScript::Dropped);
  if (toggleTimeOfDay || toggleWeather) {
    grab.DropE.subscribe(this, &SeedScript::Dropped);
    // Set while the seed is still in the hand; onPhysicsStep holds the rise back until isGrabbed
    // is false, so it does not depend on Dropped having run.
    startMoveUp = true;
  }
}

// Handles the first release after the pick-up. Catching and releasing the seed again neither stops
// nor restarts what is scheduled here.
void SeedScript::Dropped() {
  myGrabObject->DropE.unsubscribe(this, &SeedScript::Dropped);
  // A seed that is both timed and world-changing passes through both schedule calls; spawned_
  // keeps a second due Spawn from acting.
  if (isTimedSpawn) schedule("Spawn", timeSpawn, [this] { Spawn(); });
  if (toggleTimeOfDay || toggleWeather) {
    schedule("Spawn", static_cast<float>(explodeTime), [this] { Spawn(); });
    startMoveUp = true;
  }
}

// Lifts a world-change seed a little each physics step. Catching it again pauses both the rise and
// the growth of its speed, and the next release resumes at the speed reached.
void SeedScript::onPhysicsStep() {
  if (!startMoveUp) return;
  const VRGrabObject* grab = myGrabObject.get();
  // A grab object that no longer exists counts as not held, so the seed keeps rising.
  if (grab && grab->isGrabbed) return;
  // The move comes before the speed grows, so the first step uses the speed as set.
  transform().translate(Vec3(0.0f, addYVector * engine().time().fixedDeltaTime, 0.0f));
  // The growth is per step, not per second, so the climb depends on the physics rate. With 0.1 set
  // and steps of 0.02 s, the speeds run 0.1, 0.2, 0.3 m/s, and 50 steps lift the seed 0.1 * 0.02 *
  // 1275 = 2.55 m.
  addYVector += addToVectorstart;
}

// Any unlocked seed reacts, even one still held. A world-change seed that touches its tag
// therefore switches the world at once, without waiting for explodeTime.
void SeedScript::onTriggerEnter(Collider& other) {
  if (!locked && other.object().compareTag(searchTag)) Spawn();
}

// The common end of a contact, a timer and a call by method name: it performs one outcome, then
// removes the seed.
void SeedScript::Spawn() {
  if (spawned_) return;
  // Set before the work below, so that a call arriving while it runs also returns at once.
  spawned_ = true;
  // Sent before the outcome is known, so an event goes out even when nothing can be created. A
  // seed named "Fern(Clone)" reports "Orb Fern".
  if (Analytics* analytics = engine().findSystem<Analytics>())
    analytics->sendEvent("Orb " + templateNameOf(object().name()));
  const Vec3 at = transform().position();
  // Day and night is tested first, so with both flags set the weather stays as it is. The puff
  // appears even when the scene lacks the switch.
  if (toggleTimeOfDay) {
    DoEffect();
    if (auto* s = worldSwitch<KOVA_Toggle_TimeOfDay>(*this)) s->timeOfDayChange();
  } else if (toggleWeather) {
    DoEffect();
    // The list is drawn from only in the branch after this one, so a world-change seed with an
    // empty thingsToSpawn logs no warning about it.
    if (auto* s = worldSwitch<KOVA_Toggle_Weather>(*this)) s->weatherChange();
  } else if (const Template* chosen = drawTemplate(*this, thingsToSpawn, "thingsToSpawn")) {
    SceneObject& copy = copyOf(engine(), *chosen, at + offset);
    DoEffect();
    Transform& t = copy.transform();
    // Multiplying on the right turns the copy about its own up axis, so a template that is tilted
    // keeps its tilt whatever heading is drawn.
    t.setRotation(t.rotation() * angleAxis(heading(engine()), kUp));
    if (audioEffect) playCue(engine(), audioEffect, at);
    registerSpawned(*this, copy, isHighAsset, noAsset);
  }
  // Reached on each outcome, so a seed whose draw failed disappears as well.
  engine().destroy(object());
}

// The puff stands at the seed itself; offset moves only what it sprouts.
void SeedScript::DoEffect() { poof(engine(), particlePoof, transform().position(), kUnrotated, poofDeathTime); }

// The events hold this seed as their receiver, so its subscriptions must go with it. Tossed and
// Dropped may have removed theirs already, and the grab object may be gone first, hence the null
// test.
void SeedScript::onDestroy() {
  if (VRGrabObject* grab = myGrabObject.get()) {
    grab->GrabE.unsubscribe(this, &SeedScript::Tossed);
    grab->DropE.unsubscribe(this, &SeedScript::Dropped);
  }
}

// ---- SimpleSeed ----

void SimpleSeed::describe(Describer<SimpleSeed>& d) {
  d.summary("A seed without a hand: sprouts on touching its tag; by default gone 20 s after its first frame")
      .field("thingsToSpawn", &SimpleSeed::thingsToSpawn)
      .doc("what it sprouts into, one drawn from the whole list, in the template's own rotation")
      .field("audioEffect", &SimpleSeed::audioEffect)
      .doc("sound played once where it sprouts; optional")
      .field("searchTag", &SimpleSeed::searchTag)
      .doc("tag of the surfaces it sprouts on")
      .field("autoCleanup", &SimpleSeed::autoCleanup)
      .doc("the seed removes itself 20 s after its first frame")
      .field("offset", &SimpleSeed::offset)
      .doc("metres added to the seed's position to place what it sprouts")
      .field("particlePoof", &SimpleSeed::particlePoof)
      .doc("puff effect left where it sprouts, in the seed's rotation; optional")
      .field("poofDeathTime", &SimpleSeed::poofDeathTime)
      .range(0.0f, 60.0f)
      .doc("seconds the puff lasts")
      .field("isHighAsset", &SimpleSeed::isHighAsset)
      .doc("what it sprouts counts against the high budget of the SpawnedObjectSystem, else the low one")
      .field("noAsset", &SimpleSeed::noAsset)
      .doc("what it sprouts counts against no budget, whatever isHighAsset says");
}

void SimpleSeed::onStart() {
  if (autoCleanup) engine().destroy(object(), kSeedLifetime);
}

void SimpleSeed::onTriggerEnter(Collider& other) {
  // There is no lock here: the first matching contact counts, even right after the seed appears.
  if (spawned_ || !other.object().compareTag(searchTag)) return;
  spawned_ = true;
  const Vec3 at = transform().position();
  // Unlike SeedScript, the copy keeps the template's rotation without a random heading, and no
  // analytics event is sent.
  if (const Template* chosen = drawTemplate(*this, thingsToSpawn, "thingsToSpawn")) {
    SceneObject& copy = copyOf(engine(), *chosen, at + offset);
    poof(engine(), particlePoof, at, transform().rotation(), poofDeathTime);
    if (audioEffect) playCue(engine(), audioEffect, at);
    registerSpawned(*this, copy, isHighAsset, noAsset);
  }
  // The seed goes even when the draw gave nothing.
  engine().destroy(object());
}

// ---- SpawnedObjectSystem ----

void SpawnedObjectSystem::describe(Describer<SpawnedObjectSystem>& d) {
  d.summary("One per world: the two budgets of what seeds create; filling a budget removes its oldest object")
      .field("highAssetList", &SpawnedObjectSystem::highAssetList)
      .doc("high-budget objects, oldest first; emptied when the scene starts")
      .field("lowAssetList", &SpawnedObjectSystem::lowAssetList)
      .doc("low-budget objects, oldest first; emptied when the scene starts")
      .field("highMaxObjects", &SpawnedObjectSystem::highMaxObjects)
      .range(0, 1000)
      .doc("size of the high budget, a count; reaching it removes the oldest object, so it keeps one fewer")
      .field("lowMaxObjects", &SpawnedObjectSystem::lowMaxObjects)
      .range(0, 1000)
      .doc("size of the low budget, a count; reaching it removes the oldest object, so it keeps one fewer");
}

// An object registered before this runs loses its place in the list but is not destroyed, so it no
// longer counts.
void SpawnedObjectSystem::onStart() {
  highAssetList = {};
  lowAssetList = {};
  // Registrations then allocate nothing until a list outgrows its size.
  highAssetList.reserve(static_cast<std::size_t>(std::clamp(highMaxObjects, 0, 1000)));
  // The clamp comes before the cast, because a negative size would become a huge unsigned one.
  lowAssetList.reserve(static_cast<std::size_t>(std::clamp(lowMaxObjects, 0, 1000)));
}

void SpawnedObjectSystem::AddHighAsset(SceneObject& thing) { add(highAssetList, highMaxObjects, thing); }
void SpawnedObjectSystem::AddLowAsset(SceneObject& thing) { add(lowAssetList, lowMaxObjects, thing); }

// Appends first and then checks the size. With maxObjects 3, the third registration makes the size
// 3, destroys the oldest and leaves two. With 1 or less, the new object is itself the front and is
// destroyed at once.
void SpawnedObjectSystem::add(std::vector<Ref<SceneObject>>& list, int maxObjects, SceneObject& thing) {
  list.emplace_back(thing);
  // The size is compared as a signed number; compared unsigned, a negative limit would turn into a
  // huge one and nothing would be removed.
  if (static_cast<long long>(list.size()) < maxObjects) return;
  // An entry whose object has already died gives null here. It is still erased below, so that
  // registration costs no living object its place.
  if (SceneObject* oldest = list.front().get()) engine().destroy(*oldest);
  list.erase(list.begin());
}

// ---- SpawnedObject ----

void SpawnedObject::describe(Describer<SpawnedObject>& d) {
  d.summary("On what a seed created: may end after a while, and may be food that draws every herd animal")
      .field("canDie", &SpawnedObject::canDie)
      .doc("the object ends deathTime seconds after its first frame")
      .field("deathTime", &SpawnedObject::deathTime)
      .range(0.0f, 3600.0f)
      .doc("seconds from its first frame to its end, when canDie")
      .field("isFood", &SpawnedObject::isFood)
      .doc("food for the herd: on its first frame every herd agent of the scene takes it as its food target")
      .field("isOnlyFood", &SpawnedObject::isOnlyFood)
      .doc("with isFood: when it appears, all other food ends")
      .field("deathEffect", &SpawnedObject::deathEffect)
      .doc("effect left for 2 s where the object ends; without one a warning is logged")
      .method("InvokeDeath", &SpawnedObject::InvokeDeath);
}

// The timer is set before the food test, so things that are not food can expire too.
void SpawnedObject::onStart() {
  if (canDie) schedule("InvokeDeath", deathTime, [this] { InvokeDeath(); });
  if (!isFood) return;
  if (isOnlyFood) {
    for (SpawnedObject* other : scene().findAll<SpawnedObject>()) {
      // The other food ends through InvokeDeath rather than a plain destroy, so each piece leaves
      // its own death effect.
      if (other != this && other->isFood) other->InvokeDeath();
    }
  }
  // Overwrites the target each agent had, so the food that started last wins. Agents that join the
  // scene later are not told here.
  for (HerdAgent* agent : scene().findAll<HerdAgent>()) agent->foodTarget = transform();
}

void SpawnedObject::InvokeDeath() {
  // The timer, newer food and a call by method name can all lead here; the flag lets one through,
  // so only one effect is left.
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
  d.summary(
       "Spreads a drawn number of copies, as its children, in a ball or on a flat disc around itself when it first "
       "runs")
      .field("spawnableObject", &ClusterSpawner::spawnableObject)
      .doc("what is spread, one drawn from the whole list per copy")
      .field("spherelike", &ClusterSpawner::spherelike)
      .doc("spread inside a ball; else on a flat disc at the spawner's height, each copy turned to a random heading")
      .field("radius", &ClusterSpawner::radius)
      .range(0.0f, 100.0f)
      .doc("metres, radius of the ball or disc")
      .field("amount", &ClusterSpawner::amount)
      .range(0.0f, 1000.0f)
      .doc(
          "how many copies: a count from x (included) to y (excluded), rounded to whole numbers; x when y is not above "
          "x")
      .field("randomRotation", &ClusterSpawner::randomRotation)
      .doc("each copy gets a fully random orientation instead");
}

void ClusterSpawner::onStart() {
  Random& random = engine().random();
  // Halves round away from zero: amount (2.5, 5.4) gives lo 3 and hi 5, so 3 or 4 copies. A
  // negative minimum counts as 0.
  const int lo = std::max(0, static_cast<int>(std::lround(amount.x)));
  const int hi = static_cast<int>(std::lround(amount.y));
  // The range is drawn only when it holds at least one number; a maximum at or below the minimum,
  // negative ones included, gives exactly lo.
  const int count = hi > lo ? random.range(lo, hi) : lo;
  // Checked once ahead of the loop, since drawTemplate would otherwise log the same warning for
  // each copy. A count of 0 stays silent.
  if (count > 0 && spawnableObject.empty()) {
    engine().log().warning(
        fmt::format("ClusterSpawner on '{}': spawnableObject is empty; nothing is created", object().path()));
    return;
  }
  Transform& self = transform();
  for (int i = 0; i < count; ++i) {
    const Template* chosen = drawTemplate(*this, spawnableObject, "spawnableObject");
    // A draw that hits an unset entry uses up its turn, so fewer than count copies may appear.
    if (!chosen) continue;
    Vec3 at = self.position();
    if (spherelike) {
      at += random.insideUnitSphere() * radius;
    } else {
      // The circle's second coordinate becomes z, which lays the disc flat at the spawner's
      // height.
      const Vec2 p = random.insideUnitCircle();
      at += Vec3(p.x * radius, 0.0f, p.y * radius);
    }
    SceneObject& copy = copyOf(engine(), *chosen, at);
    Transform& t = copy.transform();
    if (!spherelike) t.setRotation(t.rotation() * angleAxis(heading(engine()), kUp));
    // Comes after the heading and replaces it, so with randomRotation set on a disc neither the
    // heading nor the template's rotation remains.
    if (randomRotation) t.setRotation(random.rotation());
    t.setParent(&self, true);
  }
}

}  // namespace fernway
