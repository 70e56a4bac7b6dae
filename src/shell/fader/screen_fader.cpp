/*
 * Drives the alpha of one flat-colour material over time and lays it across the view after each
 * render while the fading flag is set. Enabling the component starts a fade-in over `fadeTime`,
 * and the Start methods run a fade of a given length as a sequence. Every fade writes the same
 * material and flag, which onAfterRender reads. The material is made in onCreate and must exist
 * before a fade runs.
 */
#include "shell/fader/screen_fader.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/fade_listener.hpp"
#include "platform/render/overlay.hpp"

namespace fernway {

void VRFadeScript::describe(Describer<VRFadeScript>& d) {
  d.summary("Fades the view in from near-black when its object is enabled (on the rig's CenterEyeAnchor)");
  d.field("fadeTime", &VRFadeScript::fadeTime)
      .doc("seconds the fade-in takes")
      .field("fadeColor", &VRFadeScript::fadeColor)
      .doc("the colour the view fades in from")
      .method("StartFadeIn", &VRFadeScript::StartFadeIn)
      .method("StartFadeOut", &VRFadeScript::StartFadeOut);
}

void VRFadeScript::onCreate() {
  fadeMaterial = std::make_unique<Material>(Shader::find("Unlit/TransparentColor"), "VRFadeScript");
}

void VRFadeScript::onEnable() { startSequence(FadeIn()); }

void VRFadeScript::onDestroy() { fadeMaterial.reset(); }

Sequence VRFadeScript::FadeIn() { return runFadeIn(0.0f, true); }

Sequence VRFadeScript::FadeIn(float time) { return runFadeIn(time, false); }

Sequence VRFadeScript::runFadeIn(float time, bool followFadeTime) {
  float elapsed = 0.0f;
  fadeMaterial->setColor(fadeColor);
  // Copied once, so a change to `fadeColor` shows from the next fade on, while `fadeTime` can
  // still change this one: 1 s into a 2 s fade alpha is 0.5, and raising `fadeTime` to 4 makes it
  // 0.75.
  const Color working = fadeColor;
  setFading(true);
  while (elapsed < (followFadeTime ? fadeTime : time)) {
    co_await fadeInstruction;
    elapsed += engine().time().deltaTime;
    const float duration = followFadeTime ? fadeTime : time;
    // `fadeTime` may drop to zero while the loop waits. The fade then counts as complete instead
    // of dividing by zero.
    const float alpha = 1.0f - std::clamp(duration > 0.0f ? elapsed / duration : 1.0f, 0.0f, 1.0f);
    fadeMaterial->setColor(working.withAlpha(alpha));
  }
  setFading(false);
}

Sequence VRFadeScript::FadeOut(float time) {
  float elapsed = 0.0f;
  fadeMaterial->setColor(fadeColor);
  // Alpha is zero before the flag goes up, so the cover starts out clear.
  fadeMaterial->setColor(fadeColor.withAlpha(0.0f));
  const Color working = fadeColor;
  setFading(true);
  while (elapsed < time) {
    co_await fadeInstruction;
    elapsed += engine().time().deltaTime;
    fadeMaterial->setColor(working.withAlpha(std::clamp(elapsed / time, 0.0f, 1.0f)));
  }
  // The cover stays drawn at full alpha until the next fade-in clears the flag.
}

void VRFadeScript::setFading(bool fading) {
  // Only real changes are reported: a fade-in that follows a fade-out finds the flag already set
  // and reports just its end.
  if (fading == isFading) return;
  isFading = fading;
  reportFadeChange(*this);
}

void VRFadeScript::StartFadeIn(float time) { startSequence(FadeIn(time)); }

void VRFadeScript::StartFadeOut(float time) { startSequence(FadeOut(time)); }

void VRFadeScript::onAfterRender() {
  if (!isFading || !fadeMaterial) return;
  engine().system<Overlay>().coverView(*fadeMaterial, -12.0f);
}

}  // namespace fernway
