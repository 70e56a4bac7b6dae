#include "app/timeline.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "platform/core/scene_object.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

std::string_view toString(TimelineKind kind) {
  static constexpr std::string_view kNames[] = {"scene", "fade", "script", "log", "warning", "error"};
  return kNames[static_cast<std::size_t>(kind)];
}

void Timeline::add(double time, TimelineKind kind, std::string text) {
  entries_.push_back({time, kind, std::move(text)});
  if (out_) *out_ << fmt::format("{:9.3f}  {:<8}{}\n", time, toString(kind), entries_.back().text) << std::flush;
}

std::size_t Timeline::count(TimelineKind kind) const {
  std::size_t n = 0;
  for (const Entry& e : entries_) n += e.kind == kind;
  return n;
}

void Timeline::fadeChanged(Component& fade) {
  if (std::none_of(changed_.begin(), changed_.end(), [&](const Ref<Component>& c) { return c.get() == &fade; })) {
    changed_.emplace_back(&fade);
  }
}

void Timeline::poll(Engine&, double frameStart) {
  for (const Ref<Component>& changed : changed_) {
    Component* c = changed.get();
    if (!c) continue;  // destroyed since
    const auto* screen = dynamic_cast<const ScreenFade*>(c);
    const auto* fader = dynamic_cast<const VRFadeScript*>(c);
    if (!screen && !fader) continue;
    const bool fading = screen ? screen->fading() : fader->fading();
    bool& was = fading_[c];
    if (fading == was) continue;
    was = fading;
    const std::string where = c->object().path();
    if (screen) {
      // The screen fade ramps its alpha: near 0 at the start of a fade-out, near 1 of a fade-in.
      const bool out = fading ? screen->alpha() < 0.5f : screen->alpha() > 0.5f;
      add(frameStart, TimelineKind::Fade,
          fmt::format("screen fade-{} {} on '{}' ({} s)", out ? "out" : "in", fading ? "started" : "ended", where,
                      screen->fadeTime));
    } else {
      // Only the end of a fade-in takes the cover away.
      add(frameStart, TimelineKind::Fade,
          fading ? fmt::format("VRFadeScript fade started on '{}' (fadeTime {} s)", where, fader->fadeTime)
                 : fmt::format("VRFadeScript fade-in ended on '{}'", where));
    }
  }
  changed_.clear();
}

void Timeline::sceneUnloading(Engine&, Scene&) {
  fading_.clear();
  changed_.clear();
}

void Timeline::sceneLoaded(Engine& engine, Scene& scene) {
  scenes_.push_back(scene.name());
  const double now = *clock_;
  add(now, TimelineKind::Scene,
      fmt::format("'{}' loaded (build index {}, {} objects)", scene.name(), scene.buildIndex(),
                  scene.objects().size()));
  poll(engine, now);
}

}  // namespace fernway
