#pragma once
// A client of Monado's remote driver: the head and both touch controllers of a device state,
// sent as the driver's packets over TCP. Monado (a real OpenXR runtime) then reports them to
// fernway as a headset would.

#include <array>
#include <cstdint>

#include "platform/xr/headset.hpp"

namespace fernway::testing {

inline constexpr std::size_t kRemotePacketSize = 280;

// One packet: the head and the left and right touch controllers, in OpenXR's axes.
std::array<std::uint8_t, kRemotePacketSize> remotePacket(const DeviceState& state);

class MonadoRemote {
 public:
  MonadoRemote() = default;
  ~MonadoRemote();
  MonadoRemote(const MonadoRemote&) = delete;
  MonadoRemote& operator=(const MonadoRemote&) = delete;

  // The runtime listens once the application has created its instance: try until then.
  bool connect(int port, double timeoutSeconds);
  bool send(const DeviceState& state);

 private:
  int socket_ = -1;
};

}  // namespace fernway::testing
