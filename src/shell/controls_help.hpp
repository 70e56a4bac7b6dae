#pragma once

#include <string>

#include "locomotion/movement_core.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/ui/canvas.hpp"

namespace fernway {

// The controls page's text, written from what is in force while the page is shown: which hand
// walks and teleports and which turns (the "Movement" preference moves them), named the way the
// user works them (a controller's labels, or the window's keys).
class ControlsHelp : public Component {
  FERNWAY_COMPONENT(ControlsHelp)

 public:
  Ref<VRMovementOculus> walking;  // the core that walks and teleports
  Ref<VRMovementOculus> turning;  // the core whose stick turns the rig
  Ref<Text> text;

  static void describe(Describer<ControlsHelp>& d);

  // The text for the hands the cores serve now.
  std::string compose() const;

  void onEnable() override;
  void onFrame() override;

 private:
  void refresh();
  eControllerType walkingOn_ = eControllerType::Both, turningOn_ = eControllerType::Both;
  int namesRevision_ = -1;
  bool warned_ = false;
};

}  // namespace fernway
