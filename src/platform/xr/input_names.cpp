/*
 * Picks the wording shown for a controller input. Names handed in by a caller sit in a map keyed
 * by the controller and button values, and a lookup that misses there falls back to a label built
 * on the spot. The revision moves when the stored names change, so a text made from them can be
 * kept until the number differs.
 */
#include "platform/xr/input_names.hpp"

namespace fernway {

namespace {

// Any controller other than the two left ones gets the right-hand wording. RightPad with
// PrimaryThumbstickUp gives "Right touchpad forward", LeftTouch with One gives "X".
std::string ownLabel(Controller controller, Button button) {
  const bool left = controller == Controller::LeftTouch || controller == Controller::LeftPad;
  const bool pad = controller == Controller::LeftPad || controller == Controller::RightPad;
  const std::string side = left ? "Left" : "Right";
  const std::string stick = pad ? " touchpad" : " stick";
  switch (button) {
    case Button::One: return pad ? "Touchpad click" : (left ? "X" : "A");
    case Button::Two: return pad ? "Back" : (left ? "Y" : "B");
    case Button::Start: return "Menu";
    case Button::Back: return "Back";
    case Button::PrimaryIndexTrigger: return side + " trigger";
    case Button::PrimaryHandTrigger: return side + " grip";
    case Button::PrimaryThumbstick: return side + stick + " click";
    case Button::PrimaryTouchpad: return "Touchpad click";
    case Button::PrimaryThumbstickUp:
    case Button::Up: return side + stick + " forward";
    case Button::PrimaryThumbstickDown:
    case Button::Down: return side + stick + " back";
    case Button::PrimaryThumbstickLeft:
    case Button::Left: return side + stick + " left";
    case Button::PrimaryThumbstickRight:
    case Button::Right: return side + stick + " right";
    default: return side + " controller";
  }
}

}  // namespace

void InputNames::set(Controller controller, Button button, std::string name) {
  auto& slot = given_[{static_cast<std::uint32_t>(controller), static_cast<std::uint32_t>(button)}];
  // Setting an unchanged name again, even every frame, must not make dependent texts rebuild.
  if (slot == name) return;
  slot = std::move(name);
  ++revision_;
}

void InputNames::clear() {
  if (given_.empty()) return;
  given_.clear();
  ++revision_;
}

std::string InputNames::of(Controller controller, Button button) const {
  const auto found = given_.find({static_cast<std::uint32_t>(controller), static_cast<std::uint32_t>(button)});
  return found != given_.end() ? found->second : ownLabel(controller, button);
}

}  // namespace fernway
