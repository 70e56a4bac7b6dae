/*
 * Turns what happens in a run into stamped text entries, kept in memory and optionally printed at
 * once. Some news is pushed in: add takes finished text, fadeChanged only notes which fade to look
 * at, and the grab and drop events call into a watch object per grabbable. The rest is found by
 * poll, which compares the current state with what was last recorded and writes an entry only on a
 * change. Unloading a scene drops the fade records and grab subscriptions; loading one records it
 * and polls at once, which subscribes to the new grabbables.
 */
#include "app/timeline.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

std::string_view toString(TimelineKind kind) {
  static constexpr std::string_view kNames[] = {"scene", "fade", "script",  "log",  "warning",
                                                "error", "grab", "haptics", "debug"};
  // The names stand in the order of the enumerators, so a new TimelineKind needs its name at the
  // same place here.
  return kNames[static_cast<std::size_t>(kind)];
}

namespace {

std::string vec(const Vec3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

}  // namespace

// Writes one grabbable's GrabE and DropE down, and where it comes to rest after a drop.
struct Timeline::GrabWatch {
  Timeline* timeline;
  // Tested before use in poll and before unsubscribing, since the grabbable may be destroyed while
  // its watch still exists.
  Ref<VRGrabObject> object;
  bool flying = false;
  bool landed = false;
  Vec3 droppedAt{0.0f};
  float lastFall = 0.0f;  // vertical speed seen in the last frame

  void grabbed() {
    const VRSimpleGrabSystem* hand = object->grabScript.get();
    const std::string by = hand ? fmt::format("'{}'", hand->object().path()) : "a holder without a hand";
    timeline->add(*timeline->clock_, TimelineKind::Grab, fmt::format("GrabE '{}' by {}", object->object().path(), by));
    flying = false;
  }
  void dropped() {
    droppedAt = object->transform().position();
    const Rigidbody* body = object->yourBody.get();
    const Vec3 v = body ? body->velocity() : Vec3(0.0f);
    timeline->add(*timeline->clock_, TimelineKind::Grab,
                  fmt::format("DropE '{}' at {} moving {} ({:.2f} m/s)", object->object().path(), vec(droppedAt),
                              vec(v), glm::length(v)));
    // Only a free, physics-driven body is followed. One that is kinematic or still held after the
    // drop would never give a meaningful landing.
    flying = body && !body->isKinematic && !object->isGrabbed;
    landed = false;
    lastFall = v.y;
  }
  // Once a dropped body has slowed to a crawl after leaving the hand.
  void poll(double frameStart) {
    // Being grabbed again ends the report for this throw; the next drop sets up a fresh one.
    if (!flying || !object || object->isGrabbed) return;
    const Rigidbody& body = *object->yourBody;
    const Vec3 at = object->transform().position();
    const float fall = body.velocity().y;
    // The first impact: falling, then stopped or bounced up.
    if (!landed && lastFall < -1.0f && fall > lastFall * 0.5f) {
      landed = true;
      timeline->add(frameStart, TimelineKind::Grab,
                    fmt::format("'{}' landed at {}, {:.2f} m from where it was dropped", object->object().path(),
                                vec(at), glm::distance(Vec2(at.x, at.z), Vec2(droppedAt.x, droppedAt.z))));
    }
    // Updated after the impact test, which needs the speed of the frame before.
    lastFall = fall;
    if (glm::length(body.velocity()) > 0.05f) return;
    if (glm::distance(at, droppedAt) < 0.01f) return;  // not thrown yet (the impulse is a step away)
    flying = false;
    timeline->add(frameStart, TimelineKind::Grab,
                  fmt::format("'{}' came to rest at {}, {:.2f} m from where it was dropped", object->object().path(),
                              vec(at), glm::distance(Vec2(at.x, at.z), Vec2(droppedAt.x, droppedAt.z))));
  }
};

Timeline::Timeline(std::ostream* out, const double* clock) : out_(out), clock_(clock) {}

Timeline::~Timeline() { forgetGrabbables(); }

// Unsubscribes before the map is cleared, because clearing frees the watches that the events would
// otherwise still point to. A grabbable that is already gone has no event left to leave.
void Timeline::forgetGrabbables() {
  for (auto& [component, watch] : grabbables_) {
    if (!watch->object) continue;
    watch->object->GrabE.unsubscribe(watch.get(), &GrabWatch::grabbed);
    watch->object->DropE.unsubscribe(watch.get(), &GrabWatch::dropped);
  }
  grabbables_.clear();
}

void Timeline::add(double time, TimelineKind kind, std::string text) {
  entries_.push_back({time, kind, std::move(text)});
  // The text was moved into the entry above, so it is printed from there. The flush keeps the
  // output complete up to this entry if the run stops abruptly.
  if (out_) *out_ << fmt::format("{:9.3f}  {:<8}{}\n", time, toString(kind), entries_.back().text) << std::flush;
}

std::size_t Timeline::count(TimelineKind kind) const {
  std::size_t n = 0;
  for (const Entry& e : entries_) n += e.kind == kind;
  return n;
}

void Timeline::fadeChanged(Component& fade) {
  // A fade that reports several changes in one frame is listed once, so poll looks at it once, in
  // its final state.
  if (std::none_of(changed_.begin(), changed_.end(), [&](const Ref<Component>& c) { return c.get() == &fade; })) {
    changed_.emplace_back(&fade);
  }
}

void Timeline::watchNewGrabbables(Engine& engine) {
  // Only when components were attached since the last look: the scene is not scanned each frame.
  if (engine.componentsAttached() == attachedSeen_) return;
  attachedSeen_ = engine.componentsAttached();
  for (Component* c : engine.scene().components()) {
    auto* grabbable = dynamic_cast<VRGrabObject*>(c);
    if (!grabbable) continue;
    auto& watch = grabbables_[c];
    // A live watch stays as it is, or its events would be subscribed twice. A dead one means that
    // a new component now has the old one's address, and it is replaced.
    if (watch && watch->object) continue;
    // Held by pointer so that its address, which the subscriptions below use, stays the same as
    // the map grows.
    watch = std::make_unique<GrabWatch>(GrabWatch{this, Ref<VRGrabObject>(grabbable)});
    grabbable->GrabE.subscribe(watch.get(), &GrabWatch::grabbed);
    grabbable->DropE.subscribe(watch.get(), &GrabWatch::dropped);
  }
}

void Timeline::poll(Engine& engine, double frameStart) {
  if (const Headset* headset = engine.findSystem<Headset>()) {
    for (const bool left : {true, false}) {
      const HapticsChannel& channel = headset->haptics(left);
      const bool now = !channel.frameSamples().empty();
      bool& was = vibrating_[left ? 0 : 1];
      if (now && !was) {
        // The count joins this frame's samples with those still pending, so it covers what is
        // queued so far and not just one frame's share.
        add(frameStart, TimelineKind::Haptics,
            fmt::format("{} channel: {} samples starting at {}", left ? "left" : "right",
                        channel.frameSamples().size() + channel.pending(), channel.frameSamples().front()));
      }
      was = now;
    }
  }
  for (auto& [component, watch] : grabbables_) watch->poll(frameStart);
  watchNewGrabbables(engine);
  for (const Ref<Component>& changed : changed_) {
    Component* c = changed.get();
    if (!c) continue;  // destroyed since
    const auto* screen = dynamic_cast<const ScreenFade*>(c);
    const auto* fader = dynamic_cast<const VRFadeScript*>(c);
    if (!screen && !fader) continue;
    const bool fading = screen ? screen->fading() : fader->fading();
    // A fade seen for the first time starts as not fading, so if it is idle nothing is written.
    bool& was = fading_[c];
    if (fading == was) continue;
    was = fading;
    const std::string where = c->object().path();
    if (screen) {
      // The screen fade ramps its alpha: near 0 at the start of a fade-out, near 1 of a fade-in.
      const bool out = fading ? screen->alpha() < 0.5f : screen->alpha() > 0.5f;
      // For example, a fade-out starts at alpha 0.02 and ends at 0.98, and both give "out"; a
      // fade-in starting at 0.98 gives "in".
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
  // The keys are component addresses, which the next scene may use again for other fades.
  fading_.clear();
  forgetGrabbables();  // a grabbable torn down with the scene may still raise its events
  changed_.clear();
}

void Timeline::sceneLoaded(Engine& engine, Scene& scene) {
  scenes_.push_back(scene.name());
  const double now = *clock_;
  add(now, TimelineKind::Scene,
      fmt::format("'{}' loaded (build index {}, {} objects)", scene.name(), scene.buildIndex(),
                  scene.objects().size()));
  // Without this, a grab in the new scene's first frame could come before its grabbables are
  // watched.
  poll(engine, now);
}

}  // namespace fernway
