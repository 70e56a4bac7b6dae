/*
 * Turns the captioned sounds reported by the audio system into short lines of text that hang in
 * front of the camera. While captions are on, a sink registered with the audio passes each sound
 * to heard, which adds a direction where there is one, and show then adds or renews a line. The
 * frame step drops lines whose time is up. Changes to the set of lines end in redraw, which builds
 * the line's objects when first needed and destroys them when nothing is left to show.
 */
#include "shell/captions.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

// Canvas units of one line at size 1 (the canvas is 1 mm a unit, 1.2 m ahead).
constexpr float kLineWidth = 1000.0f;
constexpr float kLineHeight = 76.0f;
constexpr int kFontSize = 58;
// Under the middle of the view, below the pause panel's lower edge, and nearer than the panel so
// that nothing of the world stands in front of it.
const Vec3 kUnderTheView(0.0f, -0.42f, 1.2f);

float saneSize(float size) {
  return std::isfinite(size) ? std::clamp(size, Captions::kSmallest, Captions::kLargest) : 1.0f;
}

}  // namespace

// The offset to the source is turned into the head's own frame, where z points ahead, x to the
// right and y up, so the answer follows the head as it turns or tilts.
std::string_view directionFromHead(const Vec3& head, const Quat& facing, const Vec3& source) {
  const Vec3 local = glm::inverse(facing) * (source - head);
  const float across = std::sqrt(local.x * local.x + local.z * local.z);
  // True when the source is more than about 63 degrees above the head's level. A source at the
  // head's own position fails this test, gets a bearing of 0 and reads as ahead. Sources below are
  // named by their bearing alone.
  if (local.y > 2.0f * across) return "above you";
  // With x given first, 0 is straight ahead and positive angles lie to the right. A local offset
  // of (1, 0, 1) gives 45 degrees, to the right; (-0.5, 0, 1) gives about -27, still ahead.
  const float bearing = glm::degrees(std::atan2(local.x, local.z));
  if (std::abs(bearing) <= 35.0f) return "ahead";
  if (std::abs(bearing) >= 145.0f) return "behind you";
  return bearing < 0.0f ? "to the left" : "to the right";
}

void Captions::describe(Describer<Captions>& d) {
  d.summary("Captions for the sounds that mean something, low in the view, with where they came from");
  d.field("toggle", &Captions::toggle)
      .doc("the settings' switch for captions, set from the stored choice when the world starts")
      .field("sizeSlider", &Captions::sizeSlider)
      .doc("the settings' slider for the captions' size (0.75 to 2), set from the stored choice")
      .field("chime", &Captions::chime)
      .doc("a short sound with each new caption; none: silent")
      .field("chimeSource", &Captions::chimeSource)
      .doc("the source the chime plays on (through the mixer's Captions group)")
      .field("showSeconds", &Captions::showSeconds)
      .range(0.5)
      .doc("how long a caption stays")
      .method("OnToggleCaptions", &Captions::OnToggleCaptions)
      .method("OnChangeCaptionSize", &Captions::OnChangeCaptionSize);
}

void Captions::onEnable() {
  // Read when the world is made, before any component's first frame, so that the first track's
  // caption is not missed whatever order the scene lists its objects in.
  if (!read_) {
    Preferences& prefs = engine().system<Preferences>();
    size_ = saneSize(prefs.getFloat(kSizePref, 1.0f));
    on_ = prefs.getInt(kOnPref, 0) == 1;
    read_ = true;
  }
  // on_ outlives a disable, so enabling the component again resumes listening without another look
  // at the store.
  if (on_) listen(true);
}

void Captions::onStart() {
  // The state is already what the store says, so setting the controls changes and stores nothing.
  if (sizeSlider) sizeSlider->setValue(size_);
  if (toggle) toggle->setIsOn(on_);
}

// The sink holds a pointer to this component, so it must not stay registered once the component is
// disabled.
void Captions::onDisable() { engine().system<AudioSystem>().clearCaptionSink(this); }

// Changes the state and the audio's sink but not the store, which lets onEnable use it as well.
// Switching off also removes the lines that are still up.
void Captions::listen(bool on) {
  on_ = on;
  AudioSystem& audio = engine().system<AudioSystem>();
  if (on) {
    audio.setCaptionSink(this, [this](const CaptionedSound& sound) { heard(sound); });
  } else {
    audio.clearCaptionSink(this);
    shown_.clear();
    redraw();
  }
}

// The comparison stops a control that is merely being set to the current state from storing or
// showing anything. The confirming line comes without a chime.
void Captions::OnToggleCaptions(bool on) {
  if (on == on_) return;
  listen(on);
  engine().system<Preferences>().setInt(kOnPref, on ? 1 : 0);
  if (on) show("captions on", false);
}

void Captions::OnChangeCaptionSize(float size) {
  const float sane = saneSize(size);
  // Compared after clamping, so pushing beyond a limit already reached stores nothing.
  if (sane == size_) return;
  size_ = sane;
  engine().system<Preferences>().setFloat(kSizePref, size_);
  // A sample line shows the size being chosen.
  if (on_ && shown_.empty()) show("caption size", false);
  // Needed when lines are already up, since no sample is added then and they must be rescaled.
  redraw();
}

void Captions::heard(const CaptionedSound& sound) {
  if (!sound.positional) {
    show(std::string(sound.text), true);
    return;
  }
  // Without a camera there is no head to measure from, so the caption goes out without its
  // direction.
  const Camera* camera = scene().findFirst<Camera>();
  if (!camera) {
    show(std::string(sound.text), true);
    return;
  }
  const Transform& head = camera->transform();
  show(fmt::format("{}, {}", sound.text, directionFromHead(head.position(), head.rotation(), sound.position)), true);
}

// Lines are matched by their whole text, direction included, so the same call from another side is
// a new line with its own chime.
void Captions::show(std::string text, bool chimes) {
  const double now = engine().time().time;
  const auto same = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.text == text; });
  // The same sound again while its caption is up keeps it up, without another chime.
  if (same != shown_.end()) {
    same->until = now + showSeconds;
    return;
  }
  engine().log().info("Caption: " + text);
  // The oldest line gives way even if its time is not up, which keeps the count at kLines or
  // below.
  if (shown_.size() == kLines) shown_.erase(shown_.begin());
  shown_.push_back({std::move(text), now + showSeconds});
  if (chimes && chime && chimeSource) chimeSource->playOneShot(chime);
  redraw();
}

std::vector<std::string> Captions::shownLines() const {
  std::vector<std::string> lines;
  for (const Shown& s : shown_) lines.push_back(s.text);
  return lines;
}

void Captions::onFrame() {
  if (shown_.empty()) return;
  const double now = engine().time().time;
  const auto before = shown_.size();
  // All lines are tested, because a repeated sound renews its line in place and an older line can
  // therefore outlast a newer one.
  std::erase_if(shown_, [&](const Shown& s) { return s.until <= now; });
  if (shown_.size() != before) redraw();
}

void Captions::redraw() {
  if (shown_.empty()) {
    if (line_) engine().destroy(*line_);
    line_ = {};
    return;
  }
  // Built once and reused until the lines run out. As a child of the camera it follows the head;
  // with no camera it stands at a fixed place in the scene.
  if (!line_) {
    const Camera* camera = scene().findFirst<Camera>();
    SceneObject& line = scene().createObject(kLineName, camera ? &camera->transform() : nullptr);
    line.transform().setLocalPosition(camera ? kUnderTheView : Vec3(0.0f, 1.2f, 1.2f));
    line.addComponent<Canvas>();
    backing_ = scene().createObject("Backing", &line.transform()).addComponent<Image>();
    backing_->color = Color(0.04f, 0.05f, 0.05f, 0.78f);
    SceneObject& label = scene().createObject("Text", &line.transform());
    // One unit nearer the viewer than the backing, which is 1 mm at size 1, so the text stands in
    // front of it.
    label.transform().setLocalPosition(Vec3(0.0f, 0.0f, -1.0f));
    text_ = label.addComponent<Text>();
    text_->fontSize = kFontSize;
    text_->color = Color(1.0f, 0.97f, 0.88f, 1.0f);
    line_ = line;
  }
  std::string joined;
  for (const Shown& s : shown_) joined += (joined.empty() ? "" : "\n") + s.text;
  // Two lines make the text 152 units high and the backing 1040 by 168, leaving a margin of 20 at
  // the sides and 8 above and below.
  const float height = kLineHeight * static_cast<float>(shown_.size());
  text_->text = std::move(joined);
  text_->size = Vec2(kLineWidth, height);
  backing_->size = Vec2(kLineWidth + 40.0f, height + 16.0f);
  // Set on every redraw, so a new size reaches a line that already exists. At size 1 the text area
  // is 1 m wide.
  line_->transform().setLocalScale(Vec3(0.001f * size_));
}

}  // namespace fernway
