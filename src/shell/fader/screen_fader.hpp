#pragma once

#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/sequence.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// Covers the view with a flat colour and fades the cover away (or builds it up). It fades the
// view in whenever it is enabled; locomotion starts short fade-ins on it to hide jumps.
class VRFadeScript : public Component {
  FERNWAY_COMPONENT(VRFadeScript)

 public:
  float fadeTime = 2.0f;
  Color fadeColor{0.01f, 0.01f, 0.01f, 1.0f};

  static void describe(Describer<VRFadeScript>& d);

  // Fade-in over `fadeTime`, read again at every step.
  Sequence FadeIn();
  Sequence FadeIn(float time);
  Sequence FadeOut(float time);
  void StartFadeIn(float time);
  void StartFadeOut(float time);

  bool fading() const { return isFading; }
  const Material* material() const { return fadeMaterial.get(); }

  void onCreate() override;
  void onEnable() override;
  void onAfterRender() override;
  void onDestroy() override;

 private:
  // A fade-in whose duration is `*duration` when given, else `fadeTime` at each step.
  Sequence runFadeIn(float time, bool followFadeTime);
  void setFading(bool fading);

  std::unique_ptr<Material> fadeMaterial;
  bool isFading = false;
  const EndOfFrame fadeInstruction{};
};

}  // namespace fernway
