#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/engine.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

// What a device reports of one controller in one frame.
struct ControllerState {
  std::uint32_t buttons = 0;  // digital buttons held (analog and flick buttons are derived)
  std::array<float, 4> axis1D{};  // by Axis1D
  std::array<Vec2, 3> axis2D{};   // by Axis2D
  std::array<bool, 4> nearTouch{};  // by NearTouch
  Vec3 position{0.0f};            // tracking-space pose of a hand controller
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline constexpr std::size_t kControllerSlots = 6;  // LeftTouch ... Gamepad

struct DeviceState {
  std::uint32_t connected = 0;  // Controller mask
  std::array<ControllerState, kControllerSlots> controllers{};
  Vec3 headPosition{0.0f};
  Quat headRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool inputFocus = true;
};

// Where headset input comes from.
class HeadsetDevice {
 public:
  virtual ~HeadsetDevice() = default;
  virtual void poll(DeviceState& state) = 0;
};

// The default device: tests, scripts and the desktop app set its state. Values that are not
// finite read as zero.
class SimulatedHeadset : public HeadsetDevice {
 public:
  SimulatedHeadset();
  void setConnected(Controller mask);
  void setButton(Controller controller, Button button, bool held);
  void setAxis(Controller controller, Axis1D axis, float value);
  void setAxis(Controller controller, Axis2D axis, Vec2 value);
  void setNearTouch(Controller controller, NearTouch sensor, bool touching);
  void setHeadPose(const Vec3& position, const Quat& rotation);
  void setHandPose(Controller hand, const Vec3& position, const Quat& rotation);
  void setInputFocus(bool focus) { state_.inputFocus = focus; }
  // Releases every button and centres every axis.
  void releaseAll();
  const DeviceState& state() const { return state_; }

  void poll(DeviceState& state) override { state = state_; }

 private:
  DeviceState state_;
};

// The headset service's input: per controller, buttons that went down or up this frame or are
// held, analog values and near-touch. Latched once per frame in the input phase.
class Headset : public EngineSystem {
 public:
  // A trigger counts as a held button from this value on, and until it falls below the release.
  static constexpr float kTriggerPress = 0.25f;
  static constexpr float kTriggerRelease = 0.15f;
  // A stick or touchpad flick presses Up/Down/Left/Right past this deflection.
  static constexpr float kFlickPress = 0.5f;
  static constexpr float kFlickRelease = 0.35f;

  Headset();

  // The simulated device, which is the default one.
  SimulatedHeadset& simulated() { return *simulated_; }
  void setDevice(std::unique_ptr<HeadsetDevice> device);

  bool getDown(Button button, Controller controller = Controller::Active) const;
  bool getUp(Button button, Controller controller = Controller::Active) const;
  bool get(Button button, Controller controller = Controller::Active) const;
  float axis(Axis1D axis, Controller controller = Controller::Active) const;
  Vec2 axis(Axis2D axis, Controller controller = Controller::Active) const;
  bool nearTouch(NearTouch sensor, Controller controller = Controller::Active) const;

  Controller connectedControllers() const { return static_cast<Controller>(current_.connected); }
  // Both touch controllers when either is connected, else the one-touchpad controller, remote
  // or gamepad, whichever is connected first.
  Controller activeController() const;
  const DeviceState& state() const { return current_; }

  void input(Engine& engine) override;

 private:
  // Controllers a query names, as slots.
  std::uint32_t resolve(Controller controller) const;
  // True when `test(held, heldLastFrame, state)` holds for any controller the query names.
  template <class Test>
  bool anySlot(Controller controller, Test test) const;
  static std::uint32_t derive(const ControllerState& state, std::uint32_t previouslyHeld);

  SimulatedHeadset* simulated_;
  std::unique_ptr<HeadsetDevice> device_;
  DeviceState current_;
  std::array<std::uint32_t, kControllerSlots> held_{};
  std::array<std::uint32_t, kControllerSlots> previous_{};
};

}  // namespace fernway
