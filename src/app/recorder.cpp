/*
 * Compares the device's state after each frame with what was last written and appends the
 * differences as lines of an input script. Buttons and axes have one reference state, poses
 * another, because poses are written at intervals and only after a noticeable move. Both begin as
 * the state at the start, so a device that is left alone gives an empty list of steps.
 */
#include "app/recorder.hpp"

#include <bit>
#include <cmath>

#include <fmt/format.h>

namespace fernway {

namespace {

constexpr const char* kAxes1D[] = {"PrimaryIndexTrigger", "PrimaryHandTrigger", "SecondaryIndexTrigger",
                                   "SecondaryHandTrigger"};
constexpr const char* kAxes2D[] = {"PrimaryThumbstick", "SecondaryThumbstick", "PrimaryTouchpad"};

// Poses closer than this are the same pose: a tenth of a millimetre; for rotations, 1 - |dot|
// of the unit quaternions (about 0.05°).
constexpr float kSamePosition = 1e-4f;
constexpr float kSameRotation = 1e-7f;

std::string controllerName(std::size_t slot) {
  const EnumInfo& info = describeEnum(static_cast<const Controller*>(nullptr));
  // A controller's slot is the position of its bit: slot 1 is the member with value 2.
  const auto* member = info.find(static_cast<int>(1u << slot));
  return member ? member->first : "None";
}

// Adding zero turns a negative zero into a plain one, which would otherwise be written as -0.0000.
std::string number(float v) { return fmt::format("{:.4f}", v + 0.0f); }
std::string vec(const Vec3& v) { return fmt::format("[{}, {}, {}]", number(v.x), number(v.y), number(v.z)); }
std::string pose(const Vec3& position, const Quat& rotation) {
  return fmt::format("position: {}, rotation: {}", vec(position), vec(toEuler(rotation)));
}

bool moved(const Vec3& p0, const Quat& r0, const Vec3& p1, const Quat& r1) {
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  return glm::length(p1 - p0) > kSamePosition || 1.0f - std::abs(glm::dot(r0, r1)) > kSameRotation;
}

}  // namespace

InputRecorder::InputRecorder(const DeviceState& start, eHMD kind) : kind_(kind), last_(start), posed_(start) {}

void InputRecorder::add(double at, const std::string& action) {
  // The shortest text that reads back as the same double: a rounded time could fall after the
  // frame it was recorded in, and the replay would act a frame late.
  text_ += fmt::format("  - {{at: {}, {}}}\n", at, action);
  ++steps_;
}

void InputRecorder::poses(double at, const DeviceState& state, bool force) {
  // With the last check at 1.0, a frame at 1.05 is skipped and one at 1.1 goes through; the small
  // tolerance keeps rounding from delaying it by a frame.
  if (!force && at < lastPoseAt_ + kPoseInterval - 1e-9) return;
  bool wrote = false;
  if (moved(posed_.headPosition, posed_.headRotation, state.headPosition, state.headRotation)) {
    add(at, fmt::format("head: {{{}}}", pose(state.headPosition, state.headRotation)));
    // Updated only when written, so a slow drift adds up against the old pose until it counts as a
    // move.
    posed_.headPosition = state.headPosition;
    posed_.headRotation = state.headRotation;
    wrote = true;
  }
  for (const bool right : {false, true}) {
    const Controller hand = handController(kind_, right);
    // The reverse of `controllerName`: the flag 0x2 gives slot 1.
    const std::size_t slot = static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(hand)));
    const ControllerState& now = state.controllers[slot];
    ControllerState& was = posed_.controllers[slot];
    if (!moved(was.position, was.rotation, now.position, now.rotation)) continue;
    add(at, fmt::format("hand: {}, {}", right ? "right" : "left", pose(now.position, now.rotation)));
    was.position = now.position;
    was.rotation = now.rotation;
    wrote = true;
  }
  // A forced call that wrote nothing leaves the interval alone. After a check at 1.0, a button at
  // 1.05 with everything still does not put off the check due at 1.1.
  if (wrote || !force) lastPoseAt_ = at;
}

void InputRecorder::sample(double at, const DeviceState& state) {
  bool changed = false;
  for (std::size_t slot = 0; slot < kControllerSlots; ++slot) {
    const ControllerState& a = last_.controllers[slot];
    const ControllerState& b = state.controllers[slot];
    changed = changed || a.buttons != b.buttons || a.axis1D != b.axis1D || a.axis2D != b.axis2D;
  }
  // A press aims where the hand was when it came: its pose goes first.
  poses(at, state, changed);
  if (!changed) return;
  const EnumInfo& buttons = describeEnum(static_cast<const Button*>(nullptr));
  for (std::size_t slot = 0; slot < kControllerSlots; ++slot) {
    const ControllerState& a = last_.controllers[slot];
    const ControllerState& b = state.controllers[slot];
    const std::string controller = controllerName(slot);
    for (const auto& [name, bit] : buttons.members) {
      const auto mask = static_cast<std::uint32_t>(bit);
      if (mask == 0 || (a.buttons & mask) == (b.buttons & mask)) continue;
      add(at, fmt::format("{}: {}, controller: {}", (b.buttons & mask) ? "press" : "release", name, controller));
    }
    for (std::size_t i = 0; i < a.axis1D.size(); ++i) {
      if (a.axis1D[i] == b.axis1D[i]) continue;
      add(at, fmt::format("axis: {}, value: {}, controller: {}", kAxes1D[i], number(b.axis1D[i]), controller));
    }
    for (std::size_t i = 0; i < a.axis2D.size(); ++i) {
      if (a.axis2D[i] == b.axis2D[i]) continue;
      add(at, fmt::format("axis: {}, value: [{}, {}], controller: {}", kAxes2D[i], number(b.axis2D[i].x),
                          number(b.axis2D[i].y), controller));
    }
    // Poses are left out on purpose of this copy: `posed_` keeps track of those.
    last_.controllers[slot].buttons = b.buttons;
    last_.controllers[slot].axis1D = b.axis1D;
    last_.controllers[slot].axis2D = b.axis2D;
  }
}

std::string InputRecorder::script() const {
  // Without steps an explicit empty list is written, because `readInputScript` accepts only a
  // sequence under 'steps'.
  return "# Recorded by fernway --record; play it back with --script.\nsteps:\n" + (text_.empty() ? "  []\n" : text_);
}

}  // namespace fernway
