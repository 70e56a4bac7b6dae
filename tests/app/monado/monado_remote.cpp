/*
 * Turns a simulated device state and the hands' finger curls into one fixed-size packet and sends
 * it over a loopback TCP connection to Monado's remote driver. The packet is a plain run of fields
 * with no tags, so the order of the writes is the format: a header, the head pose, then the left
 * and the right controller. A connection must have been made before anything is sent, and each
 * send carries the complete state, not a change.
 */
#include "monado_remote.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace fernway::testing {

namespace {

class PacketWriter {
 public:
  // Holds a reference to the caller's array and appends at a running offset. Nothing checks the
  // end, so all writes together must fit kRemotePacketSize.
  explicit PacketWriter(std::array<std::uint8_t, kRemotePacketSize>& bytes) : bytes_(bytes) {}
  void raw(const void* data, std::size_t size) {
    std::memcpy(bytes_.data() + at_, data, size);
    at_ += size;
  }
  void f(float v) { raw(&v, sizeof v); }
  void b(bool v) {
    const std::uint8_t byte = v ? 1 : 0;
    raw(&byte, 1);
  }
  // Our axes are left-handed with +Z forward; OpenXR's are right-handed with -Z forward.
  void pose(const Quat& q, const Vec3& p) {
    // Mirroring Z negates the position's z and the rotation's x and y, while turns about Z keep
    // their sign: position (0, 1.6, 2) is sent as (0, 1.6, -2).
    for (float v : {-q.x, -q.y, q.z, q.w, p.x, p.y, -p.z}) f(v);
  }

 private:
  std::array<std::uint8_t, kRemotePacketSize>& bytes_;
  std::size_t at_ = 0;
};

void writeController(PacketWriter& w, const ControllerState& c, bool connected, const RemoteHand& hand) {
  const auto held = [&](Button b) { return (c.buttons & static_cast<std::uint32_t>(b)) != 0; };
  // A held button counts as a full pull whatever the axis says: held with the axis at 0.3 gives 1,
  // not held gives 0.3.
  const auto value = [&](Axis1D axis, Button button) {
    return held(button) ? 1.0f : c.axis1D[static_cast<std::size_t>(axis)];
  };
  const float trigger = value(Axis1D::PrimaryIndexTrigger, Button::PrimaryIndexTrigger);
  const float squeeze = value(Axis1D::PrimaryHandTrigger, Button::PrimaryHandTrigger);
  const Vec2 stick = c.axis2D[static_cast<std::size_t>(Axis2D::PrimaryThumbstick)];
  w.pose(c.rotation, c.position);
  for (int i = 0; i < 6; ++i) w.f(0.0f);  // linear and angular velocity
  for (float curl : {hand.little, hand.ring, hand.middle, hand.index, hand.thumb}) w.f(curl);
  w.f(trigger);
  w.f(squeeze);
  w.f(squeeze);  // squeeze force
  w.f(stick.x);
  w.f(stick.y);
  for (int i = 0; i < 3; ++i) w.f(0.0f);  // trackpad force and position
  w.b(hand.tracked);
  w.b(connected);
  w.b(held(Button::Start));  // system click
  w.b(false);
  w.b(held(Button::One));
  w.b(held(Button::One));
  w.b(held(Button::Two));
  w.b(held(Button::Two));
  // Two flags come from one pull: 0.3 sets only the second, 0.6 sets both.
  w.b(trigger > 0.5f);
  w.b(trigger > 0.0f);
  w.b(held(Button::PrimaryThumbstick));
  w.b(false);
  w.b(false);  // trackpad touch
  for (int i = 0; i < 3; ++i) w.b(false);
}

}  // namespace

std::array<std::uint8_t, kRemotePacketSize> remotePacket(const DeviceState& state, const RemoteHands& hands) {
  std::array<std::uint8_t, kRemotePacketSize> bytes{};
  PacketWriter w(bytes);
  // Seven letters and the string's closing zero make the 8 bytes.
  w.raw("mndrmt2", 8);
  w.pose(state.headRotation, state.headPosition);
  writeController(w, state.controllers[0], any(static_cast<Controller>(state.connected), Controller::LeftTouch),
                  hands[0]);
  writeController(w, state.controllers[1], any(static_cast<Controller>(state.connected), Controller::RightTouch),
                  hands[1]);
  return bytes;
}

MonadoRemote::~MonadoRemote() {
  if (socket_ >= 0) close(socket_);
}

// Tries every 50 ms, so the listener may start later than this call. Each try takes a new socket,
// because one whose connect failed cannot be relied on for another. A timeout of zero returns
// false without trying.
bool MonadoRemote::connect(int port, double timeoutSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (std::chrono::steady_clock::now() < until) {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) return false;
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    close(socket_);
    socket_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool MonadoRemote::send(const DeviceState& state, const RemoteHands& hands) {
  const auto bytes = remotePacket(state, hands);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // A stream socket may take only part of the packet, so the loop goes on from what was
    // accepted. MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that
    // would end the process. After a false return, part of a packet may already have gone out.
    const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace fernway::testing
