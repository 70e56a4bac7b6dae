#pragma once

#include <cstdint>

#include "platform/core/reflection.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// Physical controllers, as a mask. `Active` answers for whatever is in use: both touch
// controllers together, or the one-touchpad controller.
enum class Controller : std::uint32_t {
  None = 0,
  LeftTouch = 1u << 0,
  RightTouch = 1u << 1,
  Touch = (1u << 0) | (1u << 1),
  LeftPad = 1u << 2,   // the one-touchpad controller held in the left hand
  RightPad = 1u << 3,  // ... in the right hand
  Remote = 1u << 4,
  Gamepad = 1u << 5,
  Active = 1u << 31,
};
FERNWAY_ENUM(Controller, None, LeftTouch, RightTouch, Touch, LeftPad, RightPad, Remote, Gamepad, Active)

constexpr Controller operator|(Controller a, Controller b) {
  return static_cast<Controller>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool any(Controller mask, Controller c) {
  return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(c)) != 0;
}

// The headset kind: two tracked touch controllers, or one touchpad controller in either hand.
enum class eHMD { Rift = 0, Go = 1 };
FERNWAY_ENUM(eHMD, Rift, Go)

// The controllers a headset of this kind connects: the touch pair, or the one-touchpad
// controller (held in the right hand until said otherwise).
constexpr Controller controllersOf(eHMD kind) { return kind == eHMD::Go ? Controller::RightPad : Controller::Touch; }
// The controller in the right or left hand for this kind of headset.
constexpr Controller handController(eHMD kind, bool right) {
  if (kind == eHMD::Go) return right ? Controller::RightPad : Controller::LeftPad;
  return right ? Controller::RightTouch : Controller::LeftTouch;
}

// Virtual buttons of a controller, as a mask. On a single controller its own trigger, grip
// and stick are the primary ones. Up/Down/Left/Right are flicks of the stick or touchpad.
enum class Button : std::uint32_t {
  None = 0,
  One = 1u << 0,
  Two = 1u << 1,
  Three = 1u << 2,
  Four = 1u << 3,
  Start = 1u << 4,
  Back = 1u << 5,
  PrimaryShoulder = 1u << 6,
  PrimaryIndexTrigger = 1u << 7,
  PrimaryHandTrigger = 1u << 8,
  PrimaryThumbstick = 1u << 9,
  PrimaryThumbstickUp = 1u << 10,
  PrimaryThumbstickDown = 1u << 11,
  PrimaryThumbstickLeft = 1u << 12,
  PrimaryThumbstickRight = 1u << 13,
  PrimaryTouchpad = 1u << 14,
  SecondaryShoulder = 1u << 15,
  SecondaryIndexTrigger = 1u << 16,
  SecondaryHandTrigger = 1u << 17,
  SecondaryThumbstick = 1u << 18,
  SecondaryThumbstickUp = 1u << 19,
  SecondaryThumbstickDown = 1u << 20,
  SecondaryThumbstickLeft = 1u << 21,
  SecondaryThumbstickRight = 1u << 22,
  Up = 1u << 23,
  Down = 1u << 24,
  Left = 1u << 25,
  Right = 1u << 26,
};
FERNWAY_ENUM(Button, None, One, Two, Three, Four, Start, Back, PrimaryShoulder, PrimaryIndexTrigger, PrimaryHandTrigger,
             PrimaryThumbstick, PrimaryThumbstickUp, PrimaryThumbstickDown, PrimaryThumbstickLeft,
             PrimaryThumbstickRight, PrimaryTouchpad, SecondaryShoulder, SecondaryIndexTrigger, SecondaryHandTrigger,
             SecondaryThumbstick, SecondaryThumbstickUp, SecondaryThumbstickDown, SecondaryThumbstickLeft,
             SecondaryThumbstickRight, Up, Down, Left, Right)

constexpr std::uint32_t bits(Button b) { return static_cast<std::uint32_t>(b); }

enum class Axis1D { PrimaryIndexTrigger, PrimaryHandTrigger, SecondaryIndexTrigger, SecondaryHandTrigger };
enum class Axis2D { PrimaryThumbstick, SecondaryThumbstick, PrimaryTouchpad };
enum class NearTouch { PrimaryIndexTrigger, PrimaryThumbButtons, SecondaryIndexTrigger, SecondaryThumbButtons };

}  // namespace fernway
