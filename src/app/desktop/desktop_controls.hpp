#pragma once

#include <optional>
#include <string>

#include <SDL.h>

#include "app/desktop/cursor_sight.hpp"
#include "platform/core/engine.hpp"
#include "platform/xr/headset.hpp"
#include "shell/body_settings.hpp"

namespace fernway::desktop {

// Maps a desktop's keyboard, mouse and gamepad onto the simulated headset and the engine's
// keyboard: the mouse turns the head, its buttons and keys drive the controllers, and the hand
// the mouse drives points its ray through the cursor's pixel, or reaches out along it (the wheel).
class DesktopControls {
 public:
  // `stereo`: the window shows both eyes side by side (see StereoView).
  DesktopControls(Engine& engine, eHMD kind, bool stereo = false);
  ~DesktopControls();
  DesktopControls(const DesktopControls&) = delete;
  DesktopControls& operator=(const DesktopControls&) = delete;

  // Handles one window event; false when it asks to close the window.
  bool handle(const SDL_Event& event);
  // Writes what the desktop changed since the last call into the simulated device (before the
  // engine's frame), so that states an input script set stay until the user changes them.
  void apply();
  // The window's size in the pixels its mouse events count in; also told by its resize events.
  void setViewSize(int width, int height);
  // How far the mouse's hand reaches out along the cursor's line of sight, in metres; 0 while it
  // rests low in the view and points at what the cursor is over.
  float reach() const { return reach_; }
  // Drives a gamepad's rumble from the hands' haptics channels (after the engine's frame).
  void rumble();
  // F1 toggles it.
  bool helpShown() const { return helpShown_; }
  std::string helpText() const;
  // Grows whenever the help's visibility or text changes.
  int helpRevision() const { return helpRevision_; }

 private:
  struct Hand {
    bool index = false, grip = false, one = false, two = false, stickClick = false, padClick = false;
    Vec2 stick{0.0f};
    friend bool operator==(const Hand&, const Hand&) = default;
  };
  struct Written {
    Hand mouse, second;
    float yaw = 0.0f, pitch = 0.0f;
    Vec2 cursor{0.0f};
    float reach = 0.0f;
    bool rightHandDriven = true;
    Vec3 handAt{0.0f};
    Quat handTurn{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  // The mouse's hand in tracking space, for the head at `eye`/`head` there.
  Pose mouseHand(const Vec3& eye, const Quat& head);
  void stepReach(int steps);
  Controller driven() const;
  Controller other() const;
  // Follows the world's body settings: the mouse drives the leading hand, and with one
  // controller the other is not connected.
  void followBody();
  // Tells the headset service which keys work each controller's inputs, for help texts.
  void nameKeys();
  void applyHand(Controller c, const Hand& hand);
  // Keys and mouse buttons share one table: the mouse buttons follow the scancodes.
  static constexpr int kMouseLeft = SDL_NUM_SCANCODES;
  static constexpr int kMouseMiddle = SDL_NUM_SCANCODES + 1;
  static constexpr int kInputs = SDL_NUM_SCANCODES + 2;
  void press(int input, bool down);
  void releaseTapped();

  Engine& engine_;
  eHMD kind_;
  SDL_GameController* gamepad_ = nullptr;
  float yaw_ = 0.0f, pitch_ = 0.0f;  // degrees
  Vec2 cursor_{640.0f, 360.0f};      // window pixels from the top left; the middle until the mouse moves
  bool cursorMoved_ = false;
  Vec2 viewSize_{1280.0f, 720.0f};
  bool stereo_ = false;
  float reach_ = 0.0f;
  PointablePicker picker_;
  bool looking_ = false;  // right mouse button held
  bool rightHandDriven_ = true;
  struct BodyLayout {
    bool oneController = false, leftHanded = false;
    friend bool operator==(const BodyLayout&, const BodyLayout&) = default;
  };
  BodyLayout body_;
  Ref<BodySettings> bodySettings_;
  bool helpShown_ = false;
  int helpRevision_ = 0;
  std::optional<Written> written_;
  bool held_[kInputs] = {};
  // A press and release within one frame still show as held for that frame: the release waits.
  bool downUnapplied_[kInputs] = {};
  bool releaseWaiting_[kInputs] = {};
  Uint16 rumbleLow_ = 0, rumbleHigh_ = 0;
};

}  // namespace fernway::desktop
