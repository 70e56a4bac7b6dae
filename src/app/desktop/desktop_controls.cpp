/*
 * Turns SDL events into the state of a simulated headset. Between frames handle() records held
 * inputs, cursor, head angles and reach; apply() then works out what both hands hold and where
 * they point, compares that with what it last wrote and sends the device just the differences.
 * Inputs are kept per key or button, so a hand can be fed by keyboard, mouse and gamepad together.
 * rightHandDriven_ decides which controller the mouse works, so a change to it has to be followed
 * by nameKeys(), which fills the names that helpText() reads. rumble() goes the other way, from
 * the headset's haptics to the gamepad.
 */
#include "app/desktop/desktop_controls.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "gl/renderer.hpp"
#include "locomotion/arc_teleport.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/scene.hpp"
#include "platform/xr/camera_rig.hpp"

namespace fernway::desktop {

namespace {

// A right drag of 100 pixels turns the head by 25 degrees.
constexpr float kMouseDegreesPerPixel = 0.25f;
constexpr float kStickDeadZone = 0.12f;
constexpr float kEyeHeight = 1.6f;  // above the tracking space's floor
// Where a hand sits relative to the head, in the head's frame.
constexpr Vec3 kHandOffset{0.18f, -0.22f, 0.45f};  // low in the view, still in it
// How far the resting mouse's hand moves across the view with the cursor (at the view's edges),
// so that a quick stroke of the mouse swings what the hand holds and throws it.
constexpr Vec2 kCursorReach{0.35f, 0.25f};
// Reaching out along the cursor's line of sight: from arm's length to the grass at the feet.
constexpr float kReachNearest = 0.4f, kReachFarthest = 2.0f, kReachStep = 0.1f;

// Letters, digits 1 to 9 and F1 to F12 are mapped by offset, so Key has to list A to Z from value
// 0 in order, and Num1 to Num9 and F1 to F12 without gaps: scancode C is A + 2 and becomes the Key
// of value 2. Key::Count stands for a scancode that has no Key.
Key toKey(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<Key>(code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
  switch (code) {
    // SDL places 0 after 9 in its scancodes, so it falls outside the range of 1 to 9 above.
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    default: return Key::Count;
  }
}

// Reads a stick or trigger as −1 to 1. SDL reports down to −32768, which divided by 32767 falls
// just below −1, hence the clamp. Values inside the dead zone become exactly 0, so a stick at rest
// neither moves the player nor looks like a change to apply(); beyond it nothing is rescaled, so
// the first value to pass is about 0.12.
float stickAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  const float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
  return std::abs(v) < kStickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

bool padButton(SDL_GameController* pad, SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; }

}  // namespace

DesktopControls::DesktopControls(Engine& engine, eHMD kind, bool stereo)
    : engine_(engine), kind_(kind), stereo_(stereo) {
  engine_.system<Headset>().simulated().setConnected(controllersOf(kind_));
  // Reads kind_ and rightHandDriven_ through driven(), so both have to be set by now.
  nameKeys();
}

// Rebuilds the table of key names from nothing, so that no name stays with the hand that had it
// before a switch. The keys are written out here by hand and have to agree with those that apply()
// reads.
void DesktopControls::nameKeys() {
  InputNames& names = engine_.system<Headset>().inputNames();
  names.clear();
  const Controller mouse = driven();
  const auto name = [&](Controller c, std::initializer_list<std::pair<Button, const char*>> keys) {
    for (const auto& [button, key] : keys) names.set(c, button, key);
  };
  name(mouse, {{Button::PrimaryIndexTrigger, "Left mouse / F"}, {Button::PrimaryHandTrigger, "G / middle mouse"}});
  // This kind has a single controller with a touchpad, so there is no other hand to name.
  if (kind_ == eHMD::Go) {
    name(mouse, {{Button::PrimaryTouchpad, "Space / T"},
                 {Button::Up, "W"},
                 {Button::Down, "S"},
                 {Button::Left, "A"},
                 {Button::Right, "D"}});
    return;
  }
  name(mouse, {{Button::One, "1"},
               {Button::Two, "2"},
               {Button::PrimaryThumbstick, "Space"},
               {Button::PrimaryThumbstickUp, "W"},
               {Button::PrimaryThumbstickDown, "S"},
               {Button::PrimaryThumbstickLeft, "A"},
               {Button::PrimaryThumbstickRight, "D"}});
  name(other(), {{Button::PrimaryIndexTrigger, "E"},
                 {Button::PrimaryHandTrigger, "Q"},
                 {Button::One, "3"},
                 {Button::Two, "4"},
                 {Button::PrimaryThumbstick, "R"},
                 {Button::PrimaryThumbstickUp, "Up arrow"},
                 {Button::PrimaryThumbstickDown, "Down arrow"},
                 {Button::PrimaryThumbstickLeft, "Left arrow"},
                 {Button::PrimaryThumbstickRight, "Right arrow"}});
}

// The gamepad is owned here and has to be closed while SDL is still running, so this object must
// go before SDL_Quit.
DesktopControls::~DesktopControls() {
  if (gamepad_) SDL_GameControllerClose(gamepad_);
}

Controller DesktopControls::driven() const { return handController(kind_, rightHandDriven_); }

// Names a Touch controller whatever the kind, so callers rule out eHMD::Go first.
Controller DesktopControls::other() const { return rightHandDriven_ ? Controller::LeftTouch : Controller::RightTouch; }

// Records an input as held or let go. An input is an SDL scancode or one of the mouse's indices;
// those from SDL_NUM_SCANCODES up have no Key, so the engine's keyboard isn't told of them.
void DesktopControls::press(int input, bool down) {
  if (input < 0 || input >= kInputs) return;
  // A key that goes down and up between two apply() calls would otherwise never be seen as held.
  // Its release is put off: the next apply() reads it as held and clears downUnapplied_, and the
  // one after that lets it go through releaseTapped().
  if (!down && downUnapplied_[input]) {
    releaseWaiting_[input] = true;
    return;
  }
  if (down) downUnapplied_[input] = !held_[input];
  releaseWaiting_[input] = false;
  held_[input] = down;
  if (input >= SDL_NUM_SCANCODES) return;
  if (const Key key = toKey(static_cast<SDL_Scancode>(input)); key != Key::Count) engine_.keyboard().setHeld(key, down);
}

// Has to run before apply() reads held_. By then the previous apply() has cleared downUnapplied_
// for the presses it read, so press(i, false) takes effect instead of being put off again.
void DesktopControls::releaseTapped() {
  for (int i = 0; i < kInputs; ++i) {
    if (releaseWaiting_[i] && !downUnapplied_[i]) {
      releaseWaiting_[i] = false;
      press(i, false);
    }
  }
}

// Returns false when the program should end, on SDL_QUIT or when the window is closed, and true
// for the rest. Most input is just recorded here and reaches the device with the next apply().
bool DesktopControls::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
      // SDL gives this size in the same window coordinates as the mouse position, so the cursor
      // can be divided by it directly.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setViewSize(event.window.data1, event.window.data2);
      return event.window.event != SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      // Scancodes name the key's place, not its letter, so W A S D keep their shape on other
      // keyboard layouts.
      const SDL_Scancode code = event.key.keysym.scancode;
      // Auto-repeat is left out, or holding F1 or H would flip the setting over and over.
      if (down && !event.key.repeat) {
        if (code == SDL_SCANCODE_F1 || code == SDL_SCANCODE_H) ++helpRevision_;
        if (code == SDL_SCANCODE_F1) helpShown_ = !helpShown_;
        // With one controller, switching hands means unplugging one and plugging in the other.
        // Whatever the old one held is released first so that it can't stay pressed, and driven()
        // is read after the flip to name the new one.
        if (code == SDL_SCANCODE_H && (kind_ == eHMD::Go || body_.oneController)) {
          rightHandDriven_ = !rightHandDriven_;
          engine_.system<Headset>().simulated().releaseAll();
          engine_.system<Headset>().simulated().setConnected(driven());
        } else if (code == SDL_SCANCODE_H) {
          // Both controllers stay connected here; apply() notices the switch and writes both hands
          // anew.
          rightHandDriven_ = !rightHandDriven_;
        }
        if (code == SDL_SCANCODE_H) nameKeys();
      }
      // Repeats count here, so holding the key keeps moving the hand.
      if (down && code == SDL_SCANCODE_PAGEUP) stepReach(1);
      if (down && code == SDL_SCANCODE_PAGEDOWN) stepReach(-1);
      if (!event.key.repeat) press(code, down);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT) press(kMouseLeft, down);
      if (event.button.button == SDL_BUTTON_MIDDLE) press(kMouseMiddle, down);
      // The right button is no headset input; it just makes mouse motion turn the head.
      if (event.button.button == SDL_BUTTON_RIGHT) looking_ = down;
      return true;
    }
    case SDL_MOUSEWHEEL:
      // With a flipped wheel SDL negates the value, so it is negated back and the same stroke
      // reaches out on either setting.
      stepReach(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
      return true;
    case SDL_MOUSEMOTION:
      cursor_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
      // From now on a change of window size leaves the cursor where the mouse put it.
      cursorMoved_ = true;
      if (looking_) {
        yaw_ += static_cast<float>(event.motion.xrel) * kMouseDegreesPerPixel;
        // Stopping at 85 degrees keeps the head short of looking straight up or down, where yaw
        // would become a roll about the line of sight.
        pitch_ = std::clamp(pitch_ + static_cast<float>(event.motion.yrel) * kMouseDegreesPerPixel, -85.0f, 85.0f);
      }
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // One gamepad is used at a time; another that arrives while it is open is ignored. For this
      // event `which` is a device index, as SDL_GameControllerOpen expects.
      if (!gamepad_) gamepad_ = SDL_GameControllerOpen(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // For a removal `which` is an instance id, not an index, so it is compared with the id of
      // the open gamepad; the loss of a different one changes nothing.
      if (gamepad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_)) == event.cdevice.which) {
        SDL_GameControllerClose(gamepad_);
        gamepad_ = nullptr;
      }
      return true;
    default: return true;
  }
}

// Ignores empty sizes and keeps the last usable one. Until the mouse has moved, the cursor is
// taken to be in the middle, at 640, 360 in a window of 1280 by 720, so the hand aims straight
// ahead from the start.
void DesktopControls::setViewSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  viewSize_ = {static_cast<float>(width), static_cast<float>(height)};
  if (!cursorMoved_) cursor_ = viewSize_ * 0.5f;
}

// reach_ is 0 at rest, otherwise between kReachNearest and kReachFarthest. From rest, one step
// gives 0.4, three at once give 0.6, and a step back does nothing; from 0.4 a step back gives 0.3,
// which becomes 0.
void DesktopControls::stepReach(int steps) {
  if (steps == 0) return;
  // Out of rest the first step reaches arm's length; back below it the hand rests again.
  float reach = reach_ > 0.0f ? reach_ + kReachStep * static_cast<float>(steps)
                              : (steps > 0 ? kReachNearest + kReachStep * static_cast<float>(steps - 1) : 0.0f);
  // Adding and taking away 0.1 in floats can land a hair under 0.4; without the slack the hand
  // would drop to rest one step early.
  if (reach < kReachNearest - 1e-4f) reach = 0.0f;
  reach_ = std::min(reach, kReachFarthest);
}

// Works out the pose of the mouse's hand in tracking space, for a head at `eye` turned by `head`.
// The aiming is done in world space, where the scene's controls and colliders are, and converted
// at the end.
DesktopControls::Pose DesktopControls::mouseHand(const Vec3& eye, const Quat& head) {
  const Scene& scene = engine_.scene();
  const Camera* camera = gl::GlRenderer::viewCamera(engine_.scene());
  const CameraRig* rig = scene.findFirst<CameraRig>();
  // Tracking space in the world: the rig's, or the world itself where no rig moves the player.
  const Transform* space = rig ? rig->trackingSpace.get() : nullptr;
  const Vec3 spaceAt = space ? space->position() : Vec3(0.0f);
  const Quat spaceTurn = space ? space->rotation() : Quat(1.0f, 0.0f, 0.0f, 0.0f);
  // The view as it is drawn this frame: a rig's camera takes the head pose written now.
  Vec3 viewAt = spaceAt + spaceTurn * eye;
  Quat viewTurn = spaceTurn * head;
  // A camera that isn't the rig's centre eye doesn't take the head pose, so its own transform says
  // where the view is. For the rig's camera the transform can still hold the last frame's pose,
  // hence the computed one.
  if (camera && !(rig && rig->centerEyeAnchor.get() == &camera->transform())) {
    viewAt = camera->transform().position();
    viewTurn = camera->transform().rotation();
  }
  const ViewPoint at = viewPointOf(cursor_, viewSize_, stereo_);
  const SightLine line = sightLine(camera ? camera->fieldOfView : 60.0f, viewAt, viewTurn, at, viewSize_);
  const Vec3 up = viewTurn * kUp;
  Vec3 hand, forward;
  // Reaching out, the hand lies on the line of sight itself and points along it, so it stays under
  // the cursor at any reach.
  if (reach_ > 0.0f) {
    hand = line.origin + line.direction * reach_;
    forward = line.direction;
  } else {
    const float side = rightHandDriven_ ? 1.0f : -1.0f;
    // For the right hand the cursor at the right edge gives x = 0.18 + 0.35 = 0.53, and in the
    // middle 0.18. The clamp matters when a drag carries the cursor outside the window.
    const Vec2 sway = glm::clamp(at.ndc, Vec2(-1.0f), Vec2(1.0f)) * kCursorReach;
    hand = viewAt + viewTurn * Vec3(kHandOffset.x * side + sway.x, kHandOffset.y + sway.y, kHandOffset.z);
    // The hand sits beside and below the eye, so a ray parallel to the line of sight would miss
    // what the cursor covers. It is aimed at the point where that line first meets something; with
    // nothing nearer, at the point kReach away.
    const float toTarget = picker_.distance(scene, engine_.findSystem<PhysicsWorld>(), line, WorldPointer::kReach);
    forward = line.origin + line.direction * toTarget - hand;
    // If that point is at the hand itself, normalizing would divide by zero and give an invalid
    // rotation.
    if (glm::length(forward) < 1e-4f) forward = line.direction;
  }
  // The device takes poses in tracking space, so the rig's turn and position are taken out again.
  const Quat undo = glm::inverse(spaceTurn);
  return {undo * (hand - spaceAt), undo * lookRotation(glm::normalize(forward), up)};
}

// Writes a whole hand, including what is not pressed, so inputs that were let go are cleared as
// well. The near touches follow the buttons: a finger counts as resting there just while it
// presses.
void DesktopControls::applyHand(Controller c, const Hand& hand) {
  SimulatedHeadset& device = engine_.system<Headset>().simulated();
  device.setAxis(c, Axis1D::PrimaryIndexTrigger, hand.index ? 1.0f : 0.0f);
  device.setAxis(c, Axis1D::PrimaryHandTrigger, hand.grip ? 1.0f : 0.0f);
  device.setButton(c, Button::One, hand.one);
  device.setButton(c, Button::Two, hand.two);
  device.setButton(c, Button::PrimaryThumbstick, hand.stickClick);
  device.setButton(c, Button::PrimaryTouchpad, hand.padClick);
  device.setAxis(c, kind_ == eHMD::Go ? Axis2D::PrimaryTouchpad : Axis2D::PrimaryThumbstick, hand.stick);
  device.setNearTouch(c, NearTouch::PrimaryIndexTrigger, hand.index);
  device.setNearTouch(c, NearTouch::PrimaryThumbButtons, hand.one || hand.two);
}

// Keeps the connected controllers and the driven hand in step with the scene's BodySettings.
// Without settings both flags are false, which means two controllers with no left-handed
// preference.
void DesktopControls::followBody() {
  if (kind_ != eHMD::Rift) return;
  if (!bodySettings_) bodySettings_ = Ref<BodySettings>(engine_.scene().findFirst<BodySettings>());
  const BodySettings* body = bodySettings_.get();
  const BodyLayout now{body && body->oneController(), body && body->leftHanded()};
  // Acting on changes alone lets a hand chosen with H stand until the setting itself changes.
  if (now == body_) return;
  // Has to come before setConnected and nameKeys, which both depend on the driven hand.
  if (now.leftHanded != body_.leftHanded) rightHandDriven_ = !now.leftHanded;
  body_ = now;
  SimulatedHeadset& device = engine_.system<Headset>().simulated();
  if (now.oneController) device.releaseAll();
  device.setConnected(now.oneController ? driven() : Controller::Touch);
  nameKeys();
  ++helpRevision_;
}

// To be called once a frame, after the frame's events. followBody() comes first because it may
// change the driven hand, which the rest relies on.
void DesktopControls::apply() {
  followBody();
  // Releases that waited for their press to be seen go out now, a frame after it.
  releaseTapped();
  const auto held = [&](int input) { return held_[input]; };
  const auto axis = [&](SDL_Scancode negative, SDL_Scancode positive) {
    // Opposite keys held together cancel out: A and D give 1 − 1 = 0.
    return (held(positive) ? 1.0f : 0.0f) - (held(negative) ? 1.0f : 0.0f);
  };
  Hand mouse;
  mouse.index = held(kMouseLeft) || held(SDL_SCANCODE_F);
  mouse.grip = held(kMouseMiddle) || held(SDL_SCANCODE_G);
  mouse.one = held(SDL_SCANCODE_1);
  mouse.two = held(SDL_SCANCODE_2);
  mouse.stickClick = held(SDL_SCANCODE_SPACE);
  mouse.padClick = held(SDL_SCANCODE_SPACE) || held(SDL_SCANCODE_T);
  mouse.stick = {axis(SDL_SCANCODE_A, SDL_SCANCODE_D), axis(SDL_SCANCODE_S, SDL_SCANCODE_W)};
  Hand second;
  second.stick = {axis(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT), axis(SDL_SCANCODE_DOWN, SDL_SCANCODE_UP)};
  second.grip = held(SDL_SCANCODE_Q);
  second.index = held(SDL_SCANCODE_E);
  second.one = held(SDL_SCANCODE_3);
  second.two = held(SDL_SCANCODE_4);
  second.stickClick = held(SDL_SCANCODE_R);

  if (gamepad_ && kind_ == eHMD::Rift) {
    Hand left, right;
    // SDL counts a stick's y downwards; it is negated so that pushing forward gives +1, as W does.
    left.stick = {stickAxis(gamepad_, SDL_CONTROLLER_AXIS_LEFTX), -stickAxis(gamepad_, SDL_CONTROLLER_AXIS_LEFTY)};
    right.stick = {stickAxis(gamepad_, SDL_CONTROLLER_AXIS_RIGHTX), -stickAxis(gamepad_, SDL_CONTROLLER_AXIS_RIGHTY)};
    left.index = stickAxis(gamepad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    right.index = stickAxis(gamepad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    left.grip = padButton(gamepad_, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    right.grip = padButton(gamepad_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    right.one = padButton(gamepad_, SDL_CONTROLLER_BUTTON_A);
    right.two = padButton(gamepad_, SDL_CONTROLLER_BUTTON_B);
    left.one = padButton(gamepad_, SDL_CONTROLLER_BUTTON_X);
    left.two = padButton(gamepad_, SDL_CONTROLLER_BUTTON_Y);
    left.stickClick = padButton(gamepad_, SDL_CONTROLLER_BUTTON_LEFTSTICK);
    right.stickClick = padButton(gamepad_, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    // The gamepad has a left and a right side, the keys a mouse's hand and another. This pairs
    // them, so the pad's sides stay put when H switches the mouse's hand.
    Hand& mouseSide = rightHandDriven_ ? right : left;
    Hand& otherSide = rightHandDriven_ ? left : right;
    const auto merge = [](Hand& into, const Hand& keys) {
      into.index = into.index || keys.index, into.grip = into.grip || keys.grip, into.one = into.one || keys.one;
      into.two = into.two || keys.two, into.stickClick = into.stickClick || keys.stickClick;
      into.padClick = into.padClick || keys.padClick;
      // A held direction key overrides the pad's stick instead of adding to it; with none held, or
      // opposite ones, the stick's value stays.
      if (glm::length(keys.stick) > 0.0f) into.stick = keys.stick;
    };
    merge(mouseSide, mouse);
    merge(otherSide, second);
    mouse = mouseSide;
    second = otherSide;
  }

  SimulatedHeadset& device = engine_.system<Headset>().simulated();
  const Quat head = fromEuler({pitch_, yaw_, 0.0f});
  const Vec3 eye(0.0f, kEyeHeight, 0.0f);
  const Controller mouseController = driven();
  const Pose hand = mouseHand(eye, head);
  // written_ is empty until the first call, which therefore writes everything.
  const bool first = !written_;
  const bool switched = !first && written_->rightHandDriven != rightHandDriven_;
  // Exact comparison is enough, since these values change through user input and not by
  // calculation each frame.
  const bool posesChanged = first || switched || written_->yaw != yaw_ || written_->pitch != pitch_ ||
                            written_->cursor != cursor_ || written_->reach != reach_;
  // What the cursor is over moves as the world does; a pose a script set stays until the user
  // moves, though.
  const auto slot = static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(mouseController)));
  const ControllerState& now = device.state().controllers[slot];
  // If the device's pose differs from the one last written here, something else has set it, and a
  // moving world must not overwrite it. The comparison is exact, which is why the pose is read
  // back from the device after writing.
  const bool handStillOurs = !first && now.position == written_->handAt && now.rotation == written_->handTurn;
  // Small differences are dropped so that rounding doesn't cause a write each frame. A quaternion
  // and its negative are the same rotation, hence abs; the limit is roughly a twentieth of a
  // degree.
  const bool aimMoved = handStillOurs && (glm::length(hand.position - written_->handAt) > 1e-5f ||
                                          std::abs(glm::dot(hand.rotation, written_->handTurn)) < 1.0f - 1e-7f);
  const bool mouseChanged = first || switched || !(written_->mouse == mouse);
  const bool secondChanged = first || switched || !(written_->second == second);
  // written_ is replaced as a whole next, so the last written hand pose is carried over; otherwise
  // a frame that doesn't move the hand would lose it and handStillOurs would fail from then on.
  const Written before = written_.value_or(Written{});
  written_ = Written{mouse, second, yaw_, pitch_, cursor_, reach_, rightHandDriven_, before.handAt, before.handTurn};
  // Has to come before the early return: a press that changes nothing on the device, such as F1,
  // would otherwise stay unapplied and its release would wait on.
  std::fill(std::begin(downUnapplied_), std::end(downUnapplied_), false);
  if (!posesChanged && !aimMoved && !mouseChanged && !secondChanged) return;

  if (posesChanged) device.setHeadPose(eye, head);
  if (posesChanged || aimMoved) {
    device.setHandPose(mouseController, hand.position, hand.rotation);
    written_->handAt = now.position;  // as the device keeps it
    written_->handTurn = now.rotation;
  }
  if (mouseChanged) applyHand(mouseController, mouse);
  const float side = rightHandDriven_ ? 1.0f : -1.0f;
  if (kind_ == eHMD::Rift) {
    const Quat resting = fromEuler({0.0f, yaw_, 0.0f});
    if (posesChanged) {
      // The other hand mirrors the resting offset and follows yaw but not pitch, so it stays level
      // when the user looks up or down. With the right hand driven and yaw 0 it sits at −0.18,
      // 1.38, 0.45.
      device.setHandPose(other(), eye + resting * Vec3(-kHandOffset.x * side, kHandOffset.y, kHandOffset.z), resting);
    }
    if (secondChanged) applyHand(other(), second);
  }
}

void DesktopControls::rumble() {
  if (!gamepad_) return;
  // The left hand's channel drives the heavy (low-frequency) motor, the right hand's the light one.
  const Headset& headset = engine_.system<Headset>();
  // Scales an intensity of 0 to 1 to the motor's full 16-bit range: 0.5 becomes 32768. The clamp
  // keeps larger values from wrapping round in the cast.
  const auto strength = [&](bool left) {
    return static_cast<Uint16>(std::lround(std::clamp(headset.haptics(left).intensity(), 0.0f, 1.0f) * 65535.0f));
  };
  const Uint16 low = strength(true), high = strength(false);
  if (low == rumbleLow_ && high == rumbleHigh_) return;
  rumbleLow_ = low;
  rumbleHigh_ = high;
  // Held a little longer than a frame; the next frame renews or stops it.
  SDL_GameControllerRumble(gamepad_, low, high, low || high ? 100 : 0);
}

// Builds the text afresh from the current hand, layout and scene, so it is out of date once one of
// them changes; helpRevision_ counts the switches of hand and layout made here.
std::string DesktopControls::helpText() const {
  const bool go = kind_ == eHMD::Go;
  const InputNames& names = engine_.system<Headset>().inputNames();
  const Controller mouse = driven();
  const bool one = body_.oneController;
  std::string text = go    ? "Simulated one-touchpad controller\n"
                     : one ? "One simulated Touch controller does everything\n"
                           : "Simulated Touch controllers\n";
  text += std::string("Mouse drives the ") + (rightHandDriven_ ? "right" : "left") + " hand (H switches)\n";
  text +=
      "Right mouse drag: turn the head    The mouse's hand points its ray through the cursor\n"
      "Left mouse / F: index trigger (presses what the ray points at)\n"
      "Wheel or Page Up / Page Down: the mouse's hand reaches out along the cursor's ray, or back to rest\n";
  if (go) {
    text += "G / middle mouse: grab (stroke the mouse to throw)\n";
    text += "W A S D: touchpad position    Space / T: touchpad click\n";
    text += "To move and turn: the touchpad (W A S D) and its click    Look: right mouse drag\n";
  } else {
    text += one ? "Grab: G / middle mouse (stroke the mouse while holding and let go to throw)\n"
                : "Grab: G / middle mouse, the other hand Q (stroke the mouse while holding and let go to throw)\n";
    // The keys of the hands that walk and turn in this scene, which the "Movement" setting moves.
    // (Switched off while the pause menu is open, they still say which hands they serve.)
    const VRMovementOculus *walking = nullptr, *turning = nullptr;
    // The first teleport and the first rotate component that have a VRMovementOculus on their
    // object decide; one without it is passed over and the search goes on.
    for (const Component* c : engine_.scene().components()) {
      if (!walking && dynamic_cast<const VROculusTeleport*>(c)) walking = c->getComponent<VRMovementOculus>();
      if (!turning && dynamic_cast<const VROculusRotate*>(c)) turning = c->getComponent<VRMovementOculus>();
    }
    const auto hand = [](const VRMovementOculus& core) {
      return core.ControlsOn == eControllerType::Left ? core.defaultLeft : core.defaultRight;
    };
    // If the scene lacks either of them, the line about walking and turning is left out.
    if (walking && turning) {
      const Controller walk = hand(*walking), turn = hand(*turning);
      text += fmt::format(
          "Walk: {} / {} (where the {} hand points)    Teleport: hold {}, let go to jump    Turn: {} / {}\n",
          names.of(walk, Button::PrimaryThumbstickUp), names.of(walk, Button::PrimaryThumbstickDown),
          walk == Controller::LeftTouch ? "left" : "right", names.of(walk, Button::One),
          names.of(turn, Button::PrimaryThumbstickLeft), names.of(turn, Button::PrimaryThumbstickRight));
    }
    if (one) {
      text += fmt::format("Pause menu: {}    Recentre: {}\n", names.of(mouse, Button::Two),
                          names.of(mouse, Button::PrimaryThumbstick));
      text += "1 / 2: button One / Two    W A S D: thumbstick    Space: thumbstick click\n";
    } else {
      text += fmt::format("Pause menu: {} or {}    Recentre: {} or {}\n", names.of(mouse, Button::Two),
                          names.of(other(), Button::Two), names.of(mouse, Button::PrimaryThumbstick),
                          names.of(other(), Button::PrimaryThumbstick));
      text +=
          "1 / 2: button One / Two    W A S D: thumbstick    Space: thumbstick click\n"
          "Other hand: arrows thumbstick, E index trigger, Q hand trigger, 3 / 4 One / Two, R thumbstick click\n";
    }
    text +=
        "Fingers rest on the index trigger and on One / Two while held: a free one points or gives a thumbs-up\n"
        "Gamepad: sticks, triggers, shoulders (hand triggers), A B X Y (One / Two)\n";
  }
  text += "F1: hide this help";
  return text;
}

}  // namespace fernway::desktop
