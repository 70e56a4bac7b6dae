/*
 * Turns a YAML list of timed steps into closures that act on the simulated headset, and plays them
 * back in order of time. Each step is checked, given a line of text for the timeline and reduced
 * to a lambda that holds its values, so playback needs nothing of the YAML. Problems are
 * collected, and a bad step does not keep the ones after it from being read. The player relies on
 * a list sorted by time, in which a single index parts the applied steps from the waiting ones.
 */
#include "app/input_script.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "content/value_reader.hpp"

namespace fernway {

namespace {

// These tables hold the names a script may use, and also feed the suggestions made for a name that
// is not found.
const std::vector<std::pair<std::string, Axis1D>> kAxes1D = {{"PrimaryIndexTrigger", Axis1D::PrimaryIndexTrigger},
                                                             {"PrimaryHandTrigger", Axis1D::PrimaryHandTrigger},
                                                             {"SecondaryIndexTrigger", Axis1D::SecondaryIndexTrigger},
                                                             {"SecondaryHandTrigger", Axis1D::SecondaryHandTrigger}};
const std::vector<std::pair<std::string, Axis2D>> kAxes2D = {{"PrimaryThumbstick", Axis2D::PrimaryThumbstick},
                                                             {"SecondaryThumbstick", Axis2D::SecondaryThumbstick},
                                                             {"PrimaryTouchpad", Axis2D::PrimaryTouchpad}};
const std::vector<std::pair<std::string, NearTouch>> kSensors = {
    {"PrimaryIndexTrigger", NearTouch::PrimaryIndexTrigger},
    {"PrimaryThumbButtons", NearTouch::PrimaryThumbButtons},
    {"SecondaryIndexTrigger", NearTouch::SecondaryIndexTrigger},
    {"SecondaryThumbButtons", NearTouch::SecondaryThumbButtons}};
// readStep looks for these keys to tell what a step does. Its error message spells the same names
// out by hand, so a new action has to go into both.
const std::vector<std::string> kActions = {"press", "release", "hold",  "axis",   "touchpad",
                                           "head",  "hand",    "touch", "untouch"};

// A member's name; a combination of flags ("One | Two") by its number.
std::string nameOf(const EnumInfo& info, int value) {
  const auto* member = info.find(value);
  return member ? member->first : fmt::format("buttons {:#x}", static_cast<unsigned>(value));
}

std::string beyondLimit(std::string_view what, double seconds) {
  return fmt::format("{} ({:g} s) is beyond the limit of a script, {:g} s (a day)", what, seconds, kMaxScriptSeconds);
}

std::string vec(const Vec3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

template <class E>
std::vector<std::string> namesOf(const std::vector<std::pair<std::string, E>>& table) {
  std::vector<std::string> out;
  for (const auto& [name, value] : table) out.push_back(name);
  return out;
}

// Resolves the optional 'controller' key, which defaults to the right hand. What left and right
// stand for depends on the kind of headset; other text has to be a name from the enum. `out` is
// set only on success.
bool readController(MapReader& keys, ValueContext& where, eHMD kind, Controller& out) {
  std::string name = "right";
  if (!keys.read("controller", name)) return false;
  if (name == "right" || name == "left") {
    out = handController(kind, name == "right");
    return true;
  }
  const EnumInfo& info = describeEnum(static_cast<const Controller*>(nullptr));
  const auto* member = info.find(name);
  // Members with the value 0 and the name Active are turned down like unknown names, even where
  // the enum lists them.
  if (!member || member->second == 0 || name == "Active") {
    where.field = "controller";
    return where.fail(keys.get("controller"),
                      fmt::format("unknown controller '{}'; left, right or one of the controller names", echo(name)));
  }
  out = static_cast<Controller>(member->second);
  return true;
}

// Appends one entry to `out`, or two for a hold, and returns true. Whatever is wrong with the step
// is found before the first entry is added, so a failed step leaves `out` untouched.
bool readStep(const YAML::Node& node, ValueContext& where, eHMD kind, std::vector<ScriptStep>& out) {
  MapReader keys(node, where);
  if (!keys.isMap()) return where.fail(node, "a step is a map with 'at' and one action");
  double at = 0.0;
  if (!keys.require("at", at)) return false;
  if (at < 0.0) return where.fail(keys.get("at"), "a step's time cannot be negative");
  // Written as a negated <= so that NaN is turned down as well: it compares false with everything
  // and so passes the test for negative times.
  if (!(at <= kMaxScriptSeconds)) return where.fail(keys.get("at"), beyondLimit("a step's time", at));
  std::vector<std::string> actions;
  for (const std::string& a : kActions) {
    if (keys.has(a)) actions.push_back(a);
  }
  if (actions.size() != 1) {
    return where.fail(
        node,
        fmt::format(
            "a step has exactly one of: press, release, hold, axis, touchpad, head, hand, touch, untouch (found {})",
            actions.size()));
  }
  const std::string action = actions.front();
  // Each action adds the further keys it accepts, and finish() checks the step against this list.
  std::vector<std::string> known = {"at", action};
  bool ok = true;
  if (action == "press" || action == "release" || action == "hold") {
    Button button = Button::None;
    Controller controller = Controller::None;
    double duration = 0.0;
    // Each key is read even after a bad one, so that a sibling is not reported as unknown.
    ok = keys.require(action, button);
    ok = readController(keys, where, kind, controller) && ok;
    known.push_back("controller");
    if (action == "hold") {
      ok = keys.require("for", duration) && ok;
      known.push_back("for");
      if (ok && duration <= 0.0) return where.fail(keys.get("for"), "a hold lasts more than 0 s");
      // The end needs its own check: a hold of 1000 s that begins at 86000 s starts within the day
      // but would be released at 87000 s, past its 86400 s.
      if (ok && !(at + duration <= kMaxScriptSeconds))
        return where.fail(keys.get("for"), beyondLimit("a hold's release", at + duration));
    }
    if (!keys.finish(known) || !ok) return false;
    const std::string buttonName = nameOf(describeEnum(static_cast<const Button*>(nullptr)), static_cast<int>(button));
    const std::string controllerName =
        nameOf(describeEnum(static_cast<const Controller*>(nullptr)), static_cast<int>(controller));
    const bool pressFirst = action != "release";
    // The lambda captures by value, because it runs long after this function's locals are gone.
    out.push_back({at, fmt::format("{} {} on {}", pressFirst ? "press" : "release", buttonName, controllerName),
                   [=](SimulatedHeadset& d) { d.setButton(controller, button, pressFirst); }});
    // A hold becomes two independent entries: with 'at' 2 and 'for' 0.5, a press at 2 s and a
    // release at 2.5 s. Other steps may fall between the two, which is one reason why the list is
    // sorted after reading.
    if (action == "hold") {
      out.push_back({at + duration, fmt::format("release {} on {}", buttonName, controllerName),
                     [=](SimulatedHeadset& d) { d.setButton(controller, button, false); }});
    }
    return true;
  }
  if (action == "touch" || action == "untouch") {
    // A finger resting on (or lifted off) a near-touch sensor.
    Controller controller = Controller::None;
    std::string sensorName;
    ok = keys.require(action, sensorName);
    ok = readController(keys, where, kind, controller) && ok;
    known.push_back("controller");
    if (!keys.finish(known) || !ok) return false;
    const auto sensor =
        std::find_if(kSensors.begin(), kSensors.end(), [&](const auto& s) { return s.first == sensorName; });
    if (sensor == kSensors.end()) {
      where.field = action;
      return where.fail(keys.get(action), fmt::format("unknown touch sensor '{}'; {}", echo(sensorName),
                                                      suggest(sensorName, namesOf(kSensors))));
    }
    const bool touching = action == "touch";
    const NearTouch which = sensor->second;
    const std::string controllerName =
        nameOf(describeEnum(static_cast<const Controller*>(nullptr)), static_cast<int>(controller));
    out.push_back({at, fmt::format("{} {} on {}", touching ? "touch" : "lift off", sensorName, controllerName),
                   [=](SimulatedHeadset& d) { d.setNearTouch(controller, which, touching); }});
    return true;
  }
  if (action == "axis" || action == "touchpad") {
    Controller controller = Controller::None;
    ok = readController(keys, where, kind, controller);
    known.push_back("controller");
    // A touchpad step is a short form of an axis step for PrimaryTouchpad. It has its value under
    // its own key, whereas an axis step names the axis there and has the value under 'value'.
    std::string axisName = "PrimaryTouchpad";
    YAML::Node value = keys.get(action);
    if (action == "axis") {
      ok = keys.read("axis", axisName) && ok;
      value = keys.get("value");
      known.push_back("value");
      if (!value.IsDefined()) return keys.missing("value");
    }
    if (!keys.finish(known) || !ok) return false;
    where.field = action == "axis" ? "value" : "touchpad";
    // The name decides the shape of the value, a single number or a pair, so it has to be looked
    // up before the value can be read.
    const auto one = std::find_if(kAxes1D.begin(), kAxes1D.end(), [&](const auto& a) { return a.first == axisName; });
    const auto two = std::find_if(kAxes2D.begin(), kAxes2D.end(), [&](const auto& a) { return a.first == axisName; });
    if (one != kAxes1D.end()) {
      float v = 0.0f;
      if (!readValue(value, fieldTypeOf<float>(), &v, where)) return false;
      const Axis1D axis = one->second;
      out.push_back({at, fmt::format("set {} to {:.2f}", axisName, v),
                     [=](SimulatedHeadset& d) { d.setAxis(controller, axis, v); }});
      return true;
    }
    if (two == kAxes2D.end()) {
      where.field = "axis";
      return where.fail(keys.get("axis"), fmt::format("unknown axis '{}'; {}", echo(axisName), suggest(axisName, [] {
                                                        auto all = namesOf(kAxes1D);
                                                        for (auto& n : namesOf(kAxes2D)) all.push_back(n);
                                                        return all;
                                                      }())));
    }
    Vec2 v(0.0f);
    if (!readValue(value, fieldTypeOf<Vec2>(), &v, where)) return false;
    const Axis2D axis = two->second;
    out.push_back({at, fmt::format("set {} to ({:.2f}, {:.2f})", axisName, v.x, v.y),
                   [=](SimulatedHeadset& d) { d.setAxis(controller, axis, v); }});
    return true;
  }
  // head or hand: a pose.
  // A fresh node for the head's map: assigning to a node that already refers to the step
  // would overwrite the step itself.
  const YAML::Node pose = action == "head" ? keys.get("head") : YAML::Node();
  Controller hand = Controller::None;
  if (action != "head") {
    std::string side;
    ok = keys.require("hand", side);
    if (ok && side != "left" && side != "right") {
      where.field = "hand";
      return where.fail(keys.get("hand"), "a hand is left or right");
    }
    hand = handController(kind, side == "right");
  }
  ValueContext poseWhere = where;
  poseWhere.field = where.field + ".head";
  std::optional<MapReader> headKeys;
  // A head step nests its pose in a map under 'head', while a hand step has the same keys beside
  // 'hand' in the step itself. The pointer selects the reader for either layout, so the reads
  // below serve both.
  MapReader* poseKeys = &keys;
  if (action == "head") poseKeys = &headKeys.emplace(pose, poseWhere);
  Vec3 position(0.0f), rotation(0.0f), aim(0.0f);
  ok = poseKeys->read("position", position) && ok;
  ok = poseKeys->read("rotation", rotation) && ok;
  ok = poseKeys->read("aim", aim) && ok;
  const bool aims = poseKeys->has("aim");
  if (action == "head") {
    ok = headKeys->finish({"position", "rotation", "aim"}) && ok;
    ok = keys.finish(known) && ok;
  } else {
    ok = keys.finish({"at", "hand", "position", "rotation", "aim"}) && ok;
  }
  if (!ok) return false;
  // The aim is a point, not a direction, so the position is subtracted first: from (0, 1, 0),
  // aiming at (0, 1, 5) looks along (0, 0, 5). When an aim is given, the rotation has no effect.
  const Quat rot = aims ? lookRotation(aim - position) : fromEuler(rotation);
  const std::string what =
      action == "head" ? "head" : fmt::format("{} hand", hand == handController(kind, true) ? "right" : "left");
  const std::string text = aims ? fmt::format("{} at {} aiming at {}", what, vec(position), vec(aim))
                                : fmt::format("{} at {} turned {}", what, vec(position), vec(rotation));
  if (action == "head") {
    out.push_back({at, text, [=](SimulatedHeadset& d) { d.setHeadPose(position, rot); }});
  } else {
    out.push_back({at, text, [=](SimulatedHeadset& d) { d.setHandPose(hand, position, rot); }});
  }
  return true;
}

}  // namespace

// True only if this document added no problem. The list may already hold some from elsewhere, so
// its size is compared with the size at the start. The good steps are in `out` even when the
// result is false.
bool readInputScript(const YAML::Node& document, const std::string& file, eHMD kind, std::vector<ScriptStep>& out,
                     ContentProblems& problems) {
  const std::size_t before = problems.size();
  ValueContext where(file, problems);
  MapReader top(document, where);
  if (!top.isMap()) return where.fail(document, "an input script is a map with the key 'steps'");
  const YAML::Node steps = top.get("steps");
  top.finish({"steps"});
  if (!steps.IsDefined()) return top.missing("steps");
  if (!steps.IsSequence()) return where.fail(steps, "'steps' is a list of timed steps");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Each step gets a fresh context, because readStep changes the field name while it reports
    // problems.
    ValueContext at(file, problems);
    at.field = fmt::format("steps[{}]", i);
    readStep(steps[i], at, kind, out);
  }
  // A stable sort keeps steps with equal times in the order of the file, so a press and a release
  // both at 1 s are applied as written.
  std::stable_sort(out.begin(), out.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return problems.size() == before;
}

// The steps are taken as they come, without sorting. They have to be in order of time already,
// since applyDue stops at the first one not yet due and a late step would hold back those behind
// it.
ScriptPlayer::ScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

void ScriptPlayer::add(ScriptStep step) {
  // Only the waiting part is searched, so a step whose time has passed is put at or after next_
  // and is still applied by the next applyDue. Among equal times the new step goes last.
  const auto at = std::upper_bound(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end(), step.at,
                                   [](double t, const ScriptStep& s) { return t < s.at; });
  steps_.insert(at, std::move(step));
}

// Applies the waiting steps that are due and returns them in order. With frames of 0.02 s, a step
// at 0.01 is applied in the frame at 0.02 and one at 0.05 in the frame at 0.06. The pointers lead
// into steps_, so they are good only until the next add, which may move the elements.
std::vector<const ScriptStep*> ScriptPlayer::applyDue(double now, SimulatedHeadset& device) {
  std::vector<const ScriptStep*> applied;
  // A step is due in the first frame that starts at or after its time (within rounding).
  while (next_ < steps_.size() && steps_[next_].at <= now + 1e-9) {
    steps_[next_].apply(device);
    applied.push_back(&steps_[next_]);
    ++next_;
  }
  return applied;
}

}  // namespace fernway
