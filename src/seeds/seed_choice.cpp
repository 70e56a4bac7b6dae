/*
 * Turns touchpad clicks into choosing and firing seeds. Selectors and launchers each poll the same
 * click function every frame and compare the summed height with their own threshold, so they need
 * no link to one another. A selector switches objects on and off in its list, while a launcher
 * creates a seed and pushes it. Two smaller components hide an object after a delay and play a
 * random launch sound.
 */
#include "seeds/seed_choice.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// At and beyond these summed positions a click chooses (down) or fires (up).
constexpr float kChooseAt = -0.2f;
// Sums strictly between the two thresholds do nothing, and since the ranges do not overlap, one
// click cannot both choose and fire.
constexpr float kFireAt = 0.2f;

bool present(const Headset& headset, Controller c) { return any(headset.connectedControllers(), c); }

}  // namespace

// Adds up the heights of both controllers, including one that is touched but not clicked. A click
// at -0.5 with the other pad at 0.4 gives -0.1, which neither chooses nor fires. An empty result
// means no click began, which differs from a click at height 0.
std::optional<float> touchpadClick(const Headset& headset, Controller right, Controller left) {
  float v = 0.0f;
  bool clicked = false;
  for (Controller c : {right, left}) {
    if (!present(headset, c)) continue;
    v += headset.axis(Axis2D::PrimaryTouchpad, c).y;
    clicked = clicked || headset.getDown(Button::PrimaryTouchpad, c);
  }
  if (!clicked) return std::nullopt;
  return v;
}

// Moves the active state one element on, wrapping at the end: with three elements, index 2 becomes
// 3 and then 0. The old element is switched off before the new one is switched on, so a list of
// one ends with its element active. noClick starts at 0 and nothing here activates that first
// element, so the scene must do it. The list must not shrink below the current index while in use.
template <class Self>
void SeedSelector<Self>::btnClick() {
  if (objList.empty()) return;
  objList[static_cast<std::size_t>(noClick)]->setActive(false);
  if (++noClick >= static_cast<int>(objList.size())) noClick = 0;
  objList[static_cast<std::size_t>(noClick)]->setActive(true);
}

template <class Self>
void SeedSelector<Self>::onFrame() {
  const auto v = touchpadClick(engine().template system<Headset>(), controllerR, controllerL);
  if (v && *v <= kChooseAt) btnClick();
}

template class SeedSelector<KOVAGO_SelectSeed>;
template class SeedSelector<KOVAGO_SelectSeedIcon>;

void KOVAGO_SelectSeed::describe(Describer<KOVAGO_SelectSeed>& d) {
  d.summary("Keeps one seed launcher of its list active and moves on to the next on a click low on the touchpad");
  describeSelector(d,
                   "one launcher object per seed kind, element 0 set active; a click at a summed height of -0.2 or "
                   "lower deactivates the current one and activates the next, after the last the first");
}

void KOVAGO_SelectSeedIcon::describe(Describer<KOVAGO_SelectSeedIcon>& d) {
  d.summary("Keeps the icon of the chosen seed kind shown, moving on with each click low on the touchpad");
  describeSelector(d,
                   "one icon object per seed kind, in the order of KOVAGO_SelectSeed's list, element 0 set active; "
                   "each click low on the touchpad moves on to the next");
}

void KOVA_DisableIcon::describe(Describer<KOVA_DisableIcon>& d) {
  d.summary("Hides its object one second after each time it is shown");
}

// Started from onEnable and not onStart, so that each new showing gets its own one-second wait.
void KOVA_DisableIcon::onEnable() { startSequence(iconOff()); }

Sequence KOVA_DisableIcon::iconOff() {
  co_await waitSeconds(1.0f);
  object().setActive(false);
}

void KOVA_GO_FireSeed::describe(Describer<KOVA_GO_FireSeed>& d) {
  d.summary("A seed kind's launcher: a click high on the touchpad fires one copy of its seed from the launch point")
      .field("controllerR", &KOVA_GO_FireSeed::controllerR)
      .doc(
          "the controller read as the right one; the touchpad heights of both add up and a click at +0.2 or higher "
          "on either fires")
      .field("controllerL", &KOVA_GO_FireSeed::controllerL)
      .doc("the controller read as the left one")
      .field("prefabBall", &KOVA_GO_FireSeed::prefabBall)
      .doc("the seed it fires; it must carry a Rigidbody, pushed by a force of 1000 for one physics step")
      .field("spawn", &KOVA_GO_FireSeed::spawn)
      .doc("the launch point: the seed leaves from its position, in its rotation, along its forward axis")
      .method("btnFireSeed", &KOVA_GO_FireSeed::btnFireSeed);
}

// The launch transform is fetched once, so assigning another object to spawn later does not move
// the launch point. btnFireSeed dereferences it, so spawn has to be set before the first frame.
void KOVA_GO_FireSeed::onStart() {
  if (spawn) spawnTransform = spawn->transform();
}

void KOVA_GO_FireSeed::onFrame() {
  const auto v = touchpadClick(engine().system<Headset>(), controllerR, controllerL);
  if (v && *v >= kFireAt) btnFireSeed();
}

// Also registered as a method in describe, so it can run without a click. Position, rotation and
// forward axis are read at each launch.
void KOVA_GO_FireSeed::btnFireSeed() {
  if (!prefabBall) throw std::runtime_error("KOVA_GO_FireSeed has no seed template (prefabBall) to fire");
  const Transform& from = *spawnTransform;
  SceneObject& seed = engine().instantiate(prefabBall->root(), from.position(), from.rotation());
  Rigidbody* body = seed.getComponent<Rigidbody>();
  if (!body) {
    throw std::runtime_error(fmt::format("The seed template '{}' has no Rigidbody to push", prefabBall->name()));
  }
  // The speed gained depends on the seed's mass: with a mass of 2 and a physics step of 0.02 s, a
  // force of 1000 adds 1000 * 0.02 / 2 = 10 units per second.
  body->addForce(from.forward() * kLaunchForce, ForceMode::Force);
}

// The upper bound of the integer range is exclusive, so four clips give an index from 0 to 3. The
// empty check must come first, as there would be no valid index to draw.
void playRandomClip(Engine& engine, AudioSource& source, const std::vector<AssetRef<AudioClip>>& clips) {
  if (clips.empty()) return;
  source.clip = clips[static_cast<std::size_t>(engine.random().range(0, static_cast<int>(clips.size())))];
  source.play();
}

void KOVA_AudioSeedFire::describe(Describer<KOVA_AudioSeedFire>& d) {
  d.summary("On a seed: plays one of its launch sounds, drawn at random, on the seed's first frame")
      .field("randomShoot", &KOVA_AudioSeedFire::randomShoot)
      .doc("the audio source that plays the launch sound; required")
      .field("audioSources", &KOVA_AudioSeedFire::audioSources)
      .doc("the launch sounds, one drawn uniformly; when empty nothing plays");
}

// randomShoot is dereferenced before the list is checked, so the source is needed even when there
// are no clips.
void KOVA_AudioSeedFire::onStart() { playRandomClip(engine(), *randomShoot, audioSources); }

}  // namespace fernway
