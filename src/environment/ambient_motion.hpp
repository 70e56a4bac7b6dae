#pragma once
// Components that keep a world moving with no input: heaving water, drifting wind on leaves,
// flipping caustics, scrolling textures, a fading tint and a random colour.

#include <array>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/projector.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

// Heaves its mesh's vertices with noise that slides over the mesh with the time since the scene
// loaded. Heights are set afresh every step from x, z and the time alone, so copies of one mesh
// with the same settings move as one.
class KOVA_Waves : public Component {
  FERNWAY_COMPONENT(KOVA_Waves)

 public:
  float perlinScale = 4.56f;
  float waveSpeed = 1.0f;
  float waveHeight = 2.0f;

  static void describe(Describer<KOVA_Waves>& d);
  void onPhysicsStep() override;
  void AnimateMesh();

 private:
  AssetRef<Mesh> mesh;
};

// Lets the wind vector "_WaveAndDistance" of its material drift at a random rate scaled by its
// own fourth component.
class KOVA_LeafWave : public Component {
  FERNWAY_COMPONENT(KOVA_LeafWave)

 public:
  static void describe(Describer<KOVA_LeafWave>& d) {
    d.summary(
        "Keeps the wind of its material moving: each frame \"_WaveAndDistance\" x grows and y shrinks at a random "
        "rate scaled by its w");
  }
  void onStart() override;
  void onFrame() override;

 private:
  Material* mat = nullptr;
  AssetRef<Material> keep_;  // holds the instance `mat` points into
  Vec4 waving{0.0f};
  float wavingPower = 0.0f;
};

// Flips the shared material of the projector beside it through `frames`, `fps` times a second.
class KOVA_Caustics_Anim : public Component {
  FERNWAY_COMPONENT(KOVA_Caustics_Anim)

 public:
  float fps = 30.0f;
  std::vector<AssetRef<Texture>> frames;

  static void describe(Describer<KOVA_Caustics_Anim>& d);
  void onStart() override;
  void NextFrame();

 private:
  int frameIndex = 0;
  Ref<Projector> projector;
};

// After 4 s fades "_TintColor" of its material to transparent black over `fadeSpeed` seconds.
class KOVA_FadeObject : public Component {
  FERNWAY_COMPONENT(KOVA_FadeObject)

 public:
  float fadeSpeed = 1.0f;
  static constexpr float kDelay = 4.0f;

  static void describe(Describer<KOVA_FadeObject>& d);
  void onStart() override;
};

// Scrolls six texture layers from the time since the application started; speeds in tenths of
// a texture per second.
class Animate : public Component {
  FERNWAY_COMPONENT(Animate)

 public:
  Vec2 texture1Speed{0.0f}, texture2Speed{0.0f}, bumpMap1Speed{0.0f}, bumpMap2Speed{0.0f}, distort1Speed{0.0f},
      distort2Speed{0.0f};

  static void describe(Describer<Animate>& d);
  void onStart() override;
  void onFrame() override;

 private:
  std::array<Vec2, 6> speeds_{};
  std::array<Vec2, 6> offsets_{};
};

// Scrolls "_MainTex" upwards by `scrollSpeed` texture heights a second of application time.
class Waterfall_Scroll_Quest : public Component {
  FERNWAY_COMPONENT(Waterfall_Scroll_Quest)

 public:
  float scrollSpeed = 0.5f;

  static void describe(Describer<Waterfall_Scroll_Quest>& d);
  void onStart() override;
  void onFrame() override;

 private:
  Ref<Renderer> renderer_;
};

// Moves the main and the detail texture with the frame time; the offsets accumulate.
class StandardWater : public Component {
  FERNWAY_COMPONENT(StandardWater)

 public:
  Vec2 currentSpeed{0.0f};
  Vec2 altCurrentSpeed{0.0f};

  static void describe(Describer<StandardWater>& d);
  void onStart() override;
  void onFrame() override;

 private:
  float offsetX = 0.0f, offsetY = 0.0f, altOffsetX = 0.0f, altOffsetY = 0.0f;
  Ref<Renderer> renderer_;
};

// Gives its material a random opaque colour when a control asks.
class SetColorRandom : public Component {
  FERNWAY_COMPONENT(SetColorRandom)

 public:
  static void describe(Describer<SetColorRandom>& d);
  void SetColor();
  void Click() { SetColor(); }
};

}  // namespace fernway
