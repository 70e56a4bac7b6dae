#pragma once

#include "platform/core/scene_object.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// The services the shell's components use: the headset, and preferences and analytics in memory.
class ShellFixture : public EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  Preferences& prefs = engine.install<Preferences>();
  Analytics& analytics = engine.install<Analytics>();
  SimulatedHeadset& device = headset.simulated();

  // A world at build index 3.
  ShellFixture() {
    engine.resetScene("World", 3);
    device.setConnected(Controller::LeftTouch | Controller::RightTouch);
  }

  // Presses `button` on `hand` for one frame and releases it in the next.
  void click(Button button, Controller hand = Controller::RightTouch) {
    device.setButton(hand, button, true);
    runFrames(1);
    device.setButton(hand, button, false);
    runFrames(1);
  }
};

}  // namespace fernway::testing
