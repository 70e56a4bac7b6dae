/*
 * Turns the hooks a component receives into an ordered list of strings, so that a test can compare
 * a whole call order at once; several recorders may share a journal and are told apart by label.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway::testing {

// Writes every hook it receives into a shared journal, as "<name>:<hook>".
class Recorder : public Component {
  FERNWAY_COMPONENT(Recorder)

 public:
  std::string label = "r";
  std::vector<std::string>* journal = nullptr;
  // When set, throws from onFrame.
  bool failInFrame = false;

  static void describe(Describer<Recorder>& d) { d.field("label", &Recorder::label); }

  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onPhysicsStep() override { note("physics"); }
  void onFrame() override {
    // Noted before the throw, so a failing frame still shows up in the journal.
    note("frame");
    if (failInFrame) throw std::runtime_error("recorder failed on purpose");
  }
  void onLateFrame() override { note("late"); }
  void onAfterRender() override { note("render"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

  void note(const std::string& hook) {
    // A null journal drops the entry. The journal is not owned and must outlive the recorder's
    // last hook.
    if (journal) journal->push_back(label + ":" + hook);
  }
};

}  // namespace fernway::testing
