#pragma once
// Captions: a line low in the view for every sound that means something (a creature's call, the
// music's track, a world event), with the direction it came from relative to the head.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/math/math.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

struct CaptionedSound;

// "ahead", "to the left", "to the right", "behind you" or "above you": where `source` is as seen
// from a head at `head` turned by `facing`.
std::string_view directionFromHead(const Vec3& head, const Quat& facing, const Vec3& source);

// Shows the captions, when the "captions" preference is on, in a line under the view held by the
// scene's camera, at the "caption-size" scale; a short chime marks each new one. Off, it asks the
// audio for nothing and shows nothing.
class Captions : public Component {
  FERNWAY_COMPONENT(Captions)

 public:
  Ref<Toggle> toggle;
  Ref<Slider> sizeSlider;
  AssetRef<AudioClip> chime;
  Ref<AudioSource> chimeSource;
  float showSeconds = 4.0f;

  static constexpr const char* kOnPref = "captions";
  static constexpr const char* kSizePref = "caption-size";
  static constexpr float kSmallest = 0.75f;
  static constexpr float kLargest = 2.0f;
  static constexpr std::size_t kLines = 2;
  static constexpr const char* kLineName = "CaptionLine";

  static void describe(Describer<Captions>& d);

  void OnToggleCaptions(bool on);
  void OnChangeCaptionSize(float size);

  bool on() const { return on_; }
  float size() const { return size_; }
  // The lines shown now, oldest first.
  std::vector<std::string> shownLines() const;
  // The line's object while one is shown.
  SceneObject* line() const { return line_.get(); }

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  struct Shown {
    std::string text;
    double until = 0.0;
  };
  void listen(bool on);
  void heard(const CaptionedSound& sound);
  void show(std::string text, bool chimes);
  void redraw();

  bool read_ = false;
  bool on_ = false;
  float size_ = 1.0f;
  std::vector<Shown> shown_;
  Ref<SceneObject> line_;
  Ref<Text> text_;
  Ref<Image> backing_;
};

}  // namespace fernway
