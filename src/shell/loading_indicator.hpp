#pragma once
// While a world loads, the view is not left a black void: a calm indicator stands in front of it
// (a slow bar that fills with the load's progress, and three lights breathing in turn), drawn
// over the fades in every eye, from the moment the view has gone dark until the next world has
// faded in.

#include <string>
#include <string_view>

#include "platform/core/engine.hpp"

namespace fernway {

class LoadingIndicator : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Loading;

  // The indicator shows only over a view this dark (the fade's cover), fully from kFullyShown.
  static constexpr float kFirstShown = 0.6f;
  static constexpr float kFullyShown = 0.95f;
  // Of the bar: what the wait before the load fills; the new world's fade-in fills the rest.
  static constexpr float kBeforeLoad = 0.7f;
  // A world that never fades in ends the indicator this long after its load.
  static constexpr float kLongestAfterLoad = 6.0f;

  // A world loader has asked for `scene`, to be loaded `wait` seconds from now.
  void begin(Engine& engine, std::string_view scene, float wait);

  bool active() const { return active_; }
  const std::string& scene() const { return scene_; }
  // 0 when asked, kBeforeLoad when the scene is built, 1 once it has faded in.
  float progress() const { return progress_; }
  // How much of the indicator the last frame drew (0: none).
  float shown() const { return shown_; }

  void sceneLoaded(Engine& engine, Scene& scene) override;
  void sceneLoadFailed(Engine& engine, std::string_view scene, const std::string& message) override;
  void afterRender(Engine& engine) override;

 private:
  void end();

  bool active_ = false;
  bool loaded_ = false;
  std::string scene_;
  double askedAt_ = 0.0;
  double loadedAt_ = 0.0;
  float wait_ = 0.0f;
  float progress_ = 0.0f;
  float shown_ = 0.0f;
};

// How dark the fades of `scene` make the view: 0 clear, 1 covered.
float viewDarkness(const Scene& scene);

}  // namespace fernway
