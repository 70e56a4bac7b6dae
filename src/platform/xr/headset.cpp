/*
 * Turns what a device reports into button, axis and pose state that stays the same for a whole
 * frame. The input phase polls the device, cleans the values, moves the held masks into the
 * previous ones, derives new masks, poses the rigs and then raises focus changes. Button queries
 * compare those two masks for each controller slot, while axis queries read the cleaned state.
 * After rendering, the haptics channels advance and their samples go to the device. Recentring
 * only stores a yaw, which is taken out when a rig is posed, so the polled state itself stays in
 * the device's own frame.
 */
#include "platform/xr/headset.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/xr/camera_rig.hpp"

namespace fernway {

namespace {

// Slot index of a single controller's bit: LeftPad, 1 << 2, gives 2. None, Active and combined
// masks such as Touch equal no single slot bit and give -1, which the axis, near-touch and
// hand-pose setters ignore.
int slotOf(Controller c) {
  const auto v = static_cast<std::uint32_t>(c);
  for (int i = 0; i < static_cast<int>(kControllerSlots); ++i) {
    if (v == (1u << i)) return i;
  }
  return -1;
}

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }
bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// A quaternion of almost no length is refused as well, since normalizing it would divide by nearly
// zero.
bool isUsable(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && glm::length(q) > 1e-6f;
}
Vec2 finite(Vec2 v) { return {finite(v.x), finite(v.y)}; }

// Held with hysteresis: pressed past `press`, kept until below `release`.
bool hysteresis(float value, bool wasHeld, float press, float release) {
  // With the trigger limits 0.25 and 0.15, a value of 0.2 keeps a held button held and leaves a
  // released one released.
  return wasHeld ? value >= release : value >= press;
}

}  // namespace

SimulatedHeadset::SimulatedHeadset() { state_.connected = static_cast<std::uint32_t>(Controller::Touch); }

void SimulatedHeadset::setConnected(Controller mask) { state_.connected = static_cast<std::uint32_t>(mask); }

void SimulatedHeadset::setButton(Controller controller, Button button, bool held) {
  // Takes a mask, unlike the axis setters: Touch changes the button on both touch controllers.
  // Active is bit 31, outside the six slots, and changes nothing.
  for (int i = 0; i < static_cast<int>(kControllerSlots); ++i) {
    if (!(static_cast<std::uint32_t>(controller) & (1u << i))) continue;
    auto& buttons = state_.controllers[static_cast<std::size_t>(i)].buttons;
    buttons = held ? buttons | bits(button) : buttons & ~bits(button);
  }
}

void SimulatedHeadset::setAxis(Controller controller, Axis1D axis, float value) {
  if (const int s = slotOf(controller); s >= 0) {
    state_.controllers[static_cast<std::size_t>(s)].axis1D[static_cast<std::size_t>(axis)] =
        std::clamp(finite(value), 0.0f, 1.0f);
  }
}

void SimulatedHeadset::setAxis(Controller controller, Axis2D axis, Vec2 value) {
  if (const int s = slotOf(controller); s >= 0) {
    state_.controllers[static_cast<std::size_t>(s)].axis2D[static_cast<std::size_t>(axis)] =
        glm::clamp(finite(value), Vec2(-1.0f), Vec2(1.0f));
  }
}

void SimulatedHeadset::setNearTouch(Controller controller, NearTouch sensor, bool touching) {
  if (const int s = slotOf(controller); s >= 0) {
    state_.controllers[static_cast<std::size_t>(s)].nearTouch[static_cast<std::size_t>(sensor)] = touching;
  }
}

void SimulatedHeadset::setHeadPose(const Vec3& position, const Quat& rotation) {
  // Position and rotation are checked separately, so a bad one keeps its old value without holding
  // back the other.
  if (isFinite(position)) state_.headPosition = position;
  if (isUsable(rotation)) state_.headRotation = glm::normalize(rotation);
}

void SimulatedHeadset::setHandPose(Controller hand, const Vec3& position, const Quat& rotation) {
  const int s = slotOf(hand);
  if (s < 0) return;
  auto& c = state_.controllers[static_cast<std::size_t>(s)];
  if (isFinite(position)) c.position = position;
  if (isUsable(rotation)) c.rotation = glm::normalize(rotation);
}

void SimulatedHeadset::recordHaptics(std::uint64_t frame, bool left, std::span<const std::uint8_t> samples) {
  if (!recordHaptics_) return;
  // Adds one entry per sample, so the record grows until clearPlayedHaptics() is called.
  for (const std::uint8_t v : samples) played_.push_back({frame, left, v});
}

std::vector<std::uint8_t> SimulatedHeadset::played(bool left) const {
  std::vector<std::uint8_t> out;
  for (const PlayedHaptics& p : played_) {
    if (p.left == left) out.push_back(p.value);
  }
  return out;
}

std::vector<std::uint8_t> SimulatedHeadset::played(bool left, std::uint64_t frame) const {
  std::vector<std::uint8_t> out;
  for (const PlayedHaptics& p : played_) {
    if (p.left == left && p.frame == frame) out.push_back(p.value);
  }
  return out;
}

void SimulatedHeadset::releaseAll() {
  // Poses, connections and input focus are left as they are.
  for (auto& c : state_.controllers) {
    c.buttons = 0;
    c.axis1D = {};
    c.axis2D = {};
    c.nearTouch = {};
  }
}

Headset::Headset() {
  auto device = std::make_unique<SimulatedHeadset>();
  // A non-owning view of the device that `device_` owns; it has to be taken before the move
  // empties `device`.
  simulated_ = device.get();
  device_ = std::move(device);
}

void Headset::setDevice(std::unique_ptr<HeadsetDevice> device) {
  if (!device) return;
  // Null for any other kind of device, which makes simulated() throw and afterRender() skip the
  // recording. The cast comes before the move, while `device` still holds the pointer.
  simulated_ = dynamic_cast<SimulatedHeadset*>(device.get());
  device_ = std::move(device);
}

SimulatedHeadset& Headset::simulated() {
  if (!simulated_) throw std::logic_error("The headset's device is not the simulated one");
  return *simulated_;
}

std::uint32_t Headset::derive(const ControllerState& s, std::uint32_t was) {
  // Analog values can only add to the digital buttons: one the device reports as held stays held
  // whatever its axis says.
  std::uint32_t held = s.buttons;
  auto analog = [&](Button b, float value, float press, float release) {
    if (hysteresis(value, (was & bits(b)) != 0, press, release)) held |= bits(b);
  };
  // The indices follow the order of the Axis1D enumerators, so reordering that enum would mix up
  // the triggers.
  analog(Button::PrimaryIndexTrigger, s.axis1D[0], kTriggerPress, kTriggerRelease);
  analog(Button::PrimaryHandTrigger, s.axis1D[1], kTriggerPress, kTriggerRelease);
  analog(Button::SecondaryIndexTrigger, s.axis1D[2], kTriggerPress, kTriggerRelease);
  analog(Button::SecondaryHandTrigger, s.axis1D[3], kTriggerPress, kTriggerRelease);
  const Vec2 stick = s.axis2D[static_cast<std::size_t>(Axis2D::PrimaryThumbstick)];
  const Vec2 pad = s.axis2D[static_cast<std::size_t>(Axis2D::PrimaryTouchpad)];
  const Vec2 second = s.axis2D[static_cast<std::size_t>(Axis2D::SecondaryThumbstick)];
  // The flicks follow whichever of stick and touchpad is deflected further.
  const Vec2 flick = glm::length(pad) > glm::length(stick) ? pad : stick;
  // Each deflection presses its four direction buttons: up, down, right, left.
  auto directions = [&](Vec2 v, Button up, Button down, Button right, Button left) {
    // Each component is judged alone: (0.6, 0.6) newly presses both up and right, while (0.4, 0.4)
    // presses neither although its length is about 0.57.
    analog(up, v.y, kFlickPress, kFlickRelease);
    analog(down, -v.y, kFlickPress, kFlickRelease);
    analog(right, v.x, kFlickPress, kFlickRelease);
    analog(left, -v.x, kFlickPress, kFlickRelease);
  };
  directions(flick, Button::Up, Button::Down, Button::Right, Button::Left);
  // These follow the stick alone, so a touchpad flick presses Up but not PrimaryThumbstickUp.
  directions(stick, Button::PrimaryThumbstickUp, Button::PrimaryThumbstickDown, Button::PrimaryThumbstickRight,
             Button::PrimaryThumbstickLeft);
  directions(second, Button::SecondaryThumbstickUp, Button::SecondaryThumbstickDown, Button::SecondaryThumbstickRight,
             Button::SecondaryThumbstickLeft);
  return held;
}

// Falls back on the poses in `current_`, so it must run before the polled state replaces them.
// Every slot is cleaned, connected or not.
void Headset::sanitize(DeviceState& polled) const {
  for (std::size_t i = 0; i < kControllerSlots; ++i) {
    ControllerState& c = polled.controllers[i];
    for (float& v : c.axis1D) v = std::clamp(finite(v), 0.0f, 1.0f);
    for (Vec2& v : c.axis2D) v = glm::clamp(finite(v), Vec2(-1.0f), Vec2(1.0f));
    if (!isFinite(c.position)) c.position = current_.controllers[i].position;
    if (!isUsable(c.rotation)) c.rotation = current_.controllers[i].rotation;
    c.rotation = glm::normalize(c.rotation);
  }
  if (!isFinite(polled.headPosition)) polled.headPosition = current_.headPosition;
  if (!isUsable(polled.headRotation)) polled.headRotation = current_.headRotation;
  polled.headRotation = glm::normalize(polled.headRotation);
}

void Headset::input(Engine& engine) {
  // Read before `current_` is replaced, to detect a focus change below.
  const bool hadFocus = current_.inputFocus;
  // The poll starts from the last state, so whatever a device does not write keeps its previous
  // value.
  DeviceState polled = current_;
  device_->poll(polled);
  sanitize(polled);
  current_ = polled;
  // Must come before the loop overwrites `held_`: derive() needs last frame's mask for its
  // hysteresis, and getDown() and getUp() compare against it.
  previous_ = held_;
  for (std::size_t i = 0; i < kControllerSlots; ++i) {
    const bool connected = (current_.connected & (1u << i)) != 0;
    // A disconnected controller holds nothing, so a button that is down when it connects again
    // counts as newly pressed.
    held_[i] = connected ? derive(current_.controllers[i], previous_[i]) : 0;
  }
  // Posed before the focus callbacks are raised, so listeners find this frame's buttons and
  // anchors.
  poseRigs();
  if (current_.inputFocus != hadFocus) {
    Callbacks<>& changed = current_.inputFocus ? inputFocusAcquired : inputFocusLost;
    engine.guard("input focus", [&] { changed.raise(); });
  }
}

void Headset::afterRender(Engine& engine) {
  const double seconds = engine.time().realDeltaTime;
  for (const bool left : {true, false}) {
    HapticsChannel& channel = haptics(left);
    // Advancing comes first because it fills the frameSamples() read below.
    channel.advance(seconds);
    if (channel.frameSamples().empty()) continue;
    device_->vibrate(left ? Controller::LeftTouch : Controller::RightTouch, channel.frameSamples());
    if (simulated_) simulated_->recordHaptics(engine.time().frameCount, left, channel.frameSamples());
  }
}

// ---- Recentring ----

void Headset::recenter() {
  // Yaw of the head's forward axis; looking straight up or down, that of its right axis.
  const Vec3 f = current_.headRotation * kForward;
  const Vec3 r = current_.headRotation * kRight;
  // When the forward axis is almost vertical its horizontal part is too small to give a direction.
  // With the head turned 90 degrees, forward (1, 0, 0) gives atan2(1, 0), and the right axis (0,
  // 0, -1) gives the same angle.
  const float radians = f.x * f.x + f.z * f.z > 1e-6f ? std::atan2(f.x, f.z) : std::atan2(-r.z, r.x);
  recenterYaw_ = wrapDegrees(glm::degrees(radians));
  // Built from the device's own head rotation, not the recentred one, so recentring twice in a row
  // does not add up. Only yaw is taken, which keeps the floor level.
  recenterRotation_ = angleAxis(recenterYaw_, kUp);
  // Poses the rigs now, so the view turns without waiting for the next input phase.
  poseRigs();
}

void Headset::recenterPose() {
  ++poseRecenters_;
  recenter();
}

void Headset::recenterTracking() {
  ++trackingRecenters_;
  recenter();
}

bool Headset::requestRoomScale() {
  roomScale_ = roomScaleSupported_;
  return roomScale_;
}

// ---- Render settings ----

bool Headset::setEyeTextureResolutionScale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.0f) return false;
  eyeTextureScale_ = scale;
  return true;
}

bool Headset::setMaxRenderScale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.0f) return false;
  maxRenderScale_ = scale;
  return true;
}

void Headset::setFoveationLevel(FoveationLevel level) {
  // Clamping goes by the enumerators' numbers, so Off must stay the lowest and High the highest.
  foveation_ = static_cast<FoveationLevel>(std::clamp(static_cast<int>(level), static_cast<int>(FoveationLevel::Off),
                                                      static_cast<int>(FoveationLevel::High)));
}

void Headset::setAntiAliasing(AntiAliasing level) {
  antiAliasing_ = static_cast<AntiAliasing>(
      std::clamp(static_cast<int>(level), static_cast<int>(AntiAliasing::Off), static_cast<int>(AntiAliasing::FXAA)));
}

int sampleCount(AntiAliasing level) {
  switch (level) {
    case AntiAliasing::MSAA2x: return 2;
    case AntiAliasing::MSAA4x: return 4;
    case AntiAliasing::MSAA8x: return 8;
    case AntiAliasing::Off:
    case AntiAliasing::FXAA: break;
  }
  // A value that is none of the enumerators also ends here, with one sample.
  return 1;
}

// ---- Camera rigs ----

void Headset::addRig(CameraRig& rig) {
  // Adding a rig that is already listed changes nothing, so it is not posed twice a frame.
  if (std::find(rigs_.begin(), rigs_.end(), Ref<CameraRig>(rig)) == rigs_.end()) rigs_.emplace_back(rig);
}

void Headset::removeRig(const CameraRig& rig) {
  // Also sweeps out references whose rig is gone.
  std::erase_if(rigs_, [&](const Ref<CameraRig>& r) { return !r || r.get() == &rig; });
}

CameraRig* Headset::firstRig() const {
  CameraRig* first = nullptr;
  for (const Ref<CameraRig>& r : rigs_) {
    CameraRig* rig = r.get();
    // Goes by creation order, not by the order of enabling, so switching rigs off and on does not
    // change which one is first. Rigs about to be destroyed are passed over.
    if (rig && !rig->destroyPending() && (!first || rig->creationOrder() < first->creationOrder())) first = rig;
  }
  return first;
}

void Headset::poseRig(CameraRig& rig) const {
  // Turns positions as well as rotations, about the tracking space's origin. After a 90 degree
  // recentre, a head 1 m along +X and facing +X is placed 1 m along +Z and facing +Z.
  const Quat undo = glm::inverse(recenterRotation_);
  auto place = [&](const Ref<Transform>& anchor, const Vec3& position, const Quat& rotation) {
    if (Transform* t = anchor.get()) {
      t->setLocalPosition(undo * position);
      t->setLocalRotation(undo * rotation);
    }
  };
  // A hand anchor follows that hand's touch controller, or the one-touchpad controller held in it.
  auto hand = [&](Controller touch, Controller pad) -> const ControllerState& {
    // The touch controller wins when both are connected. With neither, the touch slot's last known
    // pose is used.
    const bool padOnly = !any(static_cast<Controller>(current_.connected), touch) &&
                         any(static_cast<Controller>(current_.connected), pad);
    return current_.controllers[static_cast<std::size_t>(slotOf(padOnly ? pad : touch))];
  };
  place(rig.centerEyeAnchor, current_.headPosition, current_.headRotation);
  const ControllerState& left = hand(Controller::LeftTouch, Controller::LeftPad);
  const ControllerState& right = hand(Controller::RightTouch, Controller::RightPad);
  place(rig.leftHandAnchor, left.position, left.rotation);
  place(rig.rightHandAnchor, right.position, right.rotation);
}

void Headset::poseRigs() {
  // Dead references have to go first, because the loop below dereferences each entry unchecked.
  std::erase_if(rigs_, [](const Ref<CameraRig>& r) { return !r; });
  for (const Ref<CameraRig>& rig : rigs_) poseRig(*rig);
}

Controller Headset::activeController() const {
  const std::uint32_t c = current_.connected;
  // With one touch controller connected the result is that one alone; with both it is the pair.
  if (c & static_cast<std::uint32_t>(Controller::Touch))
    return static_cast<Controller>(c & static_cast<std::uint32_t>(Controller::Touch));
  for (Controller candidate : {Controller::LeftPad, Controller::RightPad, Controller::Remote, Controller::Gamepad}) {
    if (c & static_cast<std::uint32_t>(candidate)) return candidate;
  }
  return Controller::None;
}

std::uint32_t Headset::resolve(Controller controller) const {
  // Active is replaced first, since its own bit names no slot and would be masked away. The result
  // is 0 when nothing the query names is connected, so button queries then give false and axes
  // zero.
  const Controller c = controller == Controller::Active ? activeController() : controller;
  return static_cast<std::uint32_t>(c) & current_.connected;
}

template <class Test>
bool Headset::anySlot(Controller controller, Test test) const {
  const std::uint32_t slots = resolve(controller);
  for (std::size_t i = 0; i < kControllerSlots; ++i) {
    // Each controller is tested against its own history; the masks of different controllers are
    // never merged.
    if ((slots & (1u << i)) && test(held_[i], previous_[i], current_.controllers[i])) return true;
  }
  return false;
}

bool Headset::getDown(Button button, Controller controller) const {
  return anySlot(controller, [b = bits(button)](std::uint32_t now, std::uint32_t before, const ControllerState&) {
    // With Touch, a press on the right hand counts even while the left already holds the same
    // button. For a mask of several buttons, none may have been held the frame before.
    return (now & b) && !(before & b);
  });
}

bool Headset::getUp(Button button, Controller controller) const {
  return anySlot(controller, [b = bits(button)](std::uint32_t now, std::uint32_t before, const ControllerState&) {
    // For a mask of several buttons, all must be up now and at least one held the frame before.
    return !(now & b) && (before & b);
  });
}

bool Headset::get(Button button, Controller controller) const {
  return anySlot(controller, [b = bits(button)](std::uint32_t now, std::uint32_t, const ControllerState&) {
    return (now & b) != 0;
  });
}

bool Headset::nearTouch(NearTouch sensor, Controller controller) const {
  return anySlot(controller, [sensor](std::uint32_t, std::uint32_t, const ControllerState& s) {
    return s.nearTouch[static_cast<std::size_t>(sensor)];
  });
}

float Headset::axis(Axis1D axis, Controller controller) const {
  const std::uint32_t slots = resolve(controller);
  float best = 0.0f;
  for (std::size_t i = 0; i < kControllerSlots; ++i) {
    // Starting from zero works because sanitize() keeps these axes within 0 to 1.
    if (slots & (1u << i)) best = std::max(best, current_.controllers[i].axis1D[static_cast<std::size_t>(axis)]);
  }
  return best;
}

Vec2 Headset::axis(Axis2D axis, Controller controller) const {
  const std::uint32_t slots = resolve(controller);
  Vec2 best(0.0f);
  for (std::size_t i = 0; i < kControllerSlots; ++i) {
    if (!(slots & (1u << i))) continue;
    const Vec2 v = current_.controllers[i].axis2D[static_cast<std::size_t>(axis)];
    // The longer deflection is taken whole, without mixing components: (0.9, 0) and (0, 0.5) give
    // (0.9, 0). On a tie the lower slot wins.
    if (glm::length(v) > glm::length(best)) best = v;
  }
  return best;
}

}  // namespace fernway
