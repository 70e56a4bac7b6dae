/*
 * Builds the controls page's text from the hands two movement cores serve and the input names the
 * headset reports, and keeps it current. Enabling the component writes the text. After that each
 * frame compares both hands and the names' revision with the values remembered at the last write,
 * and composes again only when one of them differs. While a reference is unset the text is left as
 * it stands.
 */
#include "shell/controls_help.hpp"

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// "Left stick left" and "Left stick right" read "Left stick left / right"; "A" and "B" read "A / B".
std::string either(const std::string& a, const std::string& b) {
  // The prefix compared includes the last space of `a`, so only whole words are merged. With "Left
  // stick up" and "Left stick down" the cut is 10, the first 11 characters match, and " down" is
  // appended to give "Left stick up / down".
  const std::size_t cut = a.rfind(' ');
  if (cut != std::string::npos && b.size() > cut && b.compare(0, cut + 1, a, 0, cut + 1) == 0) {
    return a + " /" + b.substr(cut);
  }
  return a + " / " + b;
}

}  // namespace

void ControlsHelp::describe(Describer<ControlsHelp>& d) {
  d.summary("Writes the controls page from the hands that walk and turn now, named as the user works them");
  d.field("walking", &ControlsHelp::walking)
      .doc("the movement core that walks and teleports")
      .field("turning", &ControlsHelp::turning)
      .doc("the movement core whose stick turns the rig")
      .field("text", &ControlsHelp::text)
      .doc("the page's text, written while it is shown");
}

std::string ControlsHelp::compose() const {
  const Headset& headset = engine().system<Headset>();
  const InputNames& names = headset.inputNames();
  // A core on both hands answers either; the right hand is named.
  const auto hand = [&](const VRMovementOculus& core) {
    return core.ControlsOn == eControllerType::Left ? core.defaultLeft : core.defaultRight;
  };
  const Controller walk = hand(*walking), turn = hand(*turning);
  const Controller right = walking->defaultRight, left = walking->defaultLeft;
  // With both cores on one hand, one controller does everything: the other hand is not named.
  const bool oneHand = walking->ControlsOn == turning->ControlsOn && walking->ControlsOn != eControllerType::Both;
  // With the cores on different hands, or either of them on both, the two controllers are named,
  // the right one first. The hands come from the walking core's defaults.
  const auto eitherHand = [&](Button button) {
    return oneHand ? names.of(walk, button) : names.of(right, button) + " or " + names.of(left, button);
  };
  // The six placeholders are filled in order, so a change to the sentence must keep the arguments
  // in step. Teleport and recentre are named on the walking hand, grab and menu on either hand.
  return fmt::format(
      "{}: walk where that hand points. Hold {}: aim the teleport, let go to jump there. {}: turn. "
      "{}: grab, let go to throw. {}: recentre. {}: this menu.",
      either(names.of(walk, Button::PrimaryThumbstickUp), names.of(walk, Button::PrimaryThumbstickDown)),
      names.of(walk, Button::One),
      either(names.of(turn, Button::PrimaryThumbstickLeft), names.of(turn, Button::PrimaryThumbstickRight)),
      eitherHand(Button::PrimaryHandTrigger), names.of(walk, Button::PrimaryThumbstick), eitherHand(Button::Two));
}

void ControlsHelp::refresh() {
  if (!walking || !turning || !text) {
    if (!warned_) {
      engine().log().warning(fmt::format(
          "ControlsHelp on '{}': walking, turning and text must all be set; the page keeps its text", object().path()));
    }
    // Never reset, so an incomplete component logs its warning once however often it is enabled.
    warned_ = true;
    return;
  }
  // Remembered together with the text, so onFrame compares against exactly what the text was
  // written for.
  walkingOn_ = walking->ControlsOn;
  turningOn_ = turning->ControlsOn;
  namesRevision_ = engine().system<Headset>().inputNames().revision();
  text->text = compose();
}

void ControlsHelp::onEnable() { refresh(); }

void ControlsHelp::onFrame() {
  // Checked here as well, since the comparison below reads through the references.
  if (!walking || !turning || !text) return;
  if (walking->ControlsOn != walkingOn_ || turning->ControlsOn != turningOn_ ||
      engine().system<Headset>().inputNames().revision() != namesRevision_) {
    refresh();
  }
}

}  // namespace fernway
