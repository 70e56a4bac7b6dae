#pragma once
// Timed input for the simulated headset, read from a YAML script: at a time, press, release or
// hold a button, set an axis or the touchpad, rest a finger on a touch sensor or lift it, place
// the head or a hand.

#include <functional>
#include <string>
#include <vector>

#include "content/yaml_reader.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// No step of a script or tour may come later than this (seconds since the start of the run).
inline constexpr double kMaxScriptSeconds = 86400.0;

struct ScriptStep {
  double at = 0.0;   // seconds since the start of the run
  std::string text;  // what it does, for the timeline
  std::function<void(SimulatedHeadset&)> apply;
};

// Reads a script's steps, in time order (a hold gives a press and a later release). "left" and
// "right" mean the hands' controllers for the kind of headset. A time beyond kMaxScriptSeconds
// is refused.
bool readInputScript(const YAML::Node& document, const std::string& file, eHMD kind, std::vector<ScriptStep>& out,
                     ContentProblems& problems);

// Plays steps in order as time passes.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptStep> steps = {});
  void add(ScriptStep step);
  // Applies every step due by `now`; returns them for the timeline.
  std::vector<const ScriptStep*> applyDue(double now, SimulatedHeadset& device);
  bool finished() const { return next_ >= steps_.size(); }
  double lastTime() const { return steps_.empty() ? 0.0 : steps_.back().at; }
  std::size_t applied() const { return next_; }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
};

}  // namespace fernway
