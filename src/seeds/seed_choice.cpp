#include "seeds/seed_choice.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// At and beyond these summed positions a click chooses (down) or fires (up).
constexpr float kChooseAt = -0.2f;
constexpr float kFireAt = 0.2f;

bool present(const Headset& headset, Controller c) { return any(headset.connectedControllers(), c); }

}  // namespace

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

void KOVA_DisableIcon::onEnable() { startSequence(iconOff()); }

Sequence KOVA_DisableIcon::iconOff() {
  co_await waitSeconds(1.0f);
  object().setActive(false);
}

void KOVA_GO_FireSeed::describe(Describer<KOVA_GO_FireSeed>& d) {
  d.field("controllerR", &KOVA_GO_FireSeed::controllerR)
      .field("controllerL", &KOVA_GO_FireSeed::controllerL)
      .field("prefabBall", &KOVA_GO_FireSeed::prefabBall)
      .field("spawn", &KOVA_GO_FireSeed::spawn)
      .method("btnFireSeed", &KOVA_GO_FireSeed::btnFireSeed);
}

void KOVA_GO_FireSeed::onStart() {
  if (spawn) spawnTransform = spawn->transform();
}

void KOVA_GO_FireSeed::onFrame() {
  const auto v = touchpadClick(engine().system<Headset>(), controllerR, controllerL);
  if (v && *v >= kFireAt) btnFireSeed();
}

void KOVA_GO_FireSeed::btnFireSeed() {
  if (!prefabBall) throw std::runtime_error("KOVA_GO_FireSeed has no seed template (prefabBall) to fire");
  const Transform& from = *spawnTransform;
  SceneObject& seed = engine().instantiate(prefabBall->root(), from.position(), from.rotation());
  Rigidbody* body = seed.getComponent<Rigidbody>();
  if (!body) {
    throw std::runtime_error(fmt::format("The seed template '{}' has no Rigidbody to push", prefabBall->name()));
  }
  body->addForce(from.forward() * kLaunchForce, ForceMode::Force);
}

void playRandomClip(Engine& engine, AudioSource& source, const std::vector<AssetRef<AudioClip>>& clips) {
  if (clips.empty()) return;
  source.clip = clips[static_cast<std::size_t>(engine.random().range(0, static_cast<int>(clips.size())))];
  source.play();
}

void KOVA_AudioSeedFire::describe(Describer<KOVA_AudioSeedFire>& d) {
  d.field("randomShoot", &KOVA_AudioSeedFire::randomShoot).field("audioSources", &KOVA_AudioSeedFire::audioSources);
}

void KOVA_AudioSeedFire::onStart() { playRandomClip(engine(), *randomShoot, audioSources); }

}  // namespace fernway
