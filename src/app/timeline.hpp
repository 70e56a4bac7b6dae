#pragma once
// The run's timeline: scene loads, fades, log lines, script steps, grab events, the start of each
// vibration and where thrown objects come to rest, each stamped with the start time of the
// frame in which it happened.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/fade_listener.hpp"
#include "platform/core/ref.hpp"

namespace fernway {

enum class TimelineKind { Scene, Fade, Script, Log, Warning, Error, Grab, Haptics, Debug };
std::string_view toString(TimelineKind kind);

class Timeline : public FadeListener {
 public:
  static constexpr ServiceId kService = ServiceId::Timeline;

  struct Entry {
    double time = 0.0;
    TimelineKind kind = TimelineKind::Log;
    std::string text;
  };

  // Entries are printed as they come when `out` is given; `clock` is the run's time.
  Timeline(std::ostream* out, const double* clock);

  void add(double time, TimelineKind kind, std::string text);
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;
  ~Timeline() override;

  // Records the fades that began or ended in the frame that started at `frameStart` (those that
  // told it so, as they stand at the end of the frame), vibrations that began, grabbables not
  // yet watched and dropped objects that came to rest.
  void poll(Engine& engine, double frameStart);
  void fadeChanged(Component& fade) override;

  void sceneUnloading(Engine& engine, Scene& scene) override;
  void sceneLoaded(Engine& engine, Scene& scene) override;

  const std::vector<Entry>& entries() const { return entries_; }
  const std::vector<std::string>& scenesLoaded() const { return scenes_; }
  std::size_t count(TimelineKind kind) const;

 private:
  std::ostream* out_;
  const double* clock_;
  std::vector<Entry> entries_;
  std::vector<std::string> scenes_;
  std::map<const Component*, bool> fading_;  // by fade component, as last recorded
  std::vector<Ref<Component>> changed_;      // fades that told of a change since the last poll
  struct GrabWatch;
  void forgetGrabbables();
  void watchNewGrabbables(Engine& engine);
  std::map<const Component*, std::unique_ptr<GrabWatch>> grabbables_;
  std::uint64_t attachedSeen_ = 0;      // the engine's count of attached components, when last looked
  bool vibrating_[2] = {false, false};  // left, right, as last seen
};

}  // namespace fernway
