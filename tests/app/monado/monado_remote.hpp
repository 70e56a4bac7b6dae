#pragma once
// A client of Monado's remote driver: the head and both touch controllers of a device state,
// sent as the driver's packets over TCP. Monado (a real OpenXR runtime) then reports them to
// fernway as a headset would.

#include <array>
#include <cstdint>

#include "platform/xr/headset.hpp"

namespace fernway::testing {

inline constexpr std::size_t kRemotePacketSize = 280;

// A hand as the remote driver simulates it from five finger curls (0 open, 1 closed), on the
// controller's pose: with `tracked` the runtime reports it through hand tracking.
struct RemoteHand {
  bool tracked = false;
  float thumb = 0.0f, index = 0.0f, middle = 0.0f, ring = 0.0f, little = 0.0f;
};
using RemoteHands = std::array<RemoteHand, 2>;  // left, right

// One packet: the head and the left and right touch controllers, in OpenXR's axes.
std::array<std::uint8_t, kRemotePacketSize> remotePacket(const DeviceState& state, const RemoteHands& hands = {});

class MonadoRemote {
 public:
  MonadoRemote() = default;
  ~MonadoRemote();
  MonadoRemote(const MonadoRemote&) = delete;
  MonadoRemote& operator=(const MonadoRemote&) = delete;

  // The runtime listens once the application has created its instance: try until then.
  bool connect(int port, double timeoutSeconds);
  bool send(const DeviceState& state, const RemoteHands& hands = {});

 private:
  int socket_ = -1;
};

}  // namespace fernway::testing
