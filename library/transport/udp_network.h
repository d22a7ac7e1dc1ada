#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transport/host_address.h"
#include "transport/transport.h"

namespace wbu::transport {

// Where the workstation sends and listens. The protocol's own endpoint is the limited broadcast
// address with port 20035 both ways; WBU_ENDPOINT=BROADCAST_ADDRESS:HOST_PORT:BRIDGE_PORT moves
// it, for example to 127.255.255.255:20035:20036 so that simulated bridges on the same machine
// can bind the bridge port while the library binds the host port.
struct EndpointReading;

struct Endpoint {
  std::uint32_t broadcastAddress = 0xFFFFFFFF;  // host order
  std::uint16_t hostPort = 20035;
  std::uint16_t bridgePort = 20035;

  // The endpoint a setting names, or which part of it is wrong.
  static EndpointReading read(std::string_view text);
  static std::optional<Endpoint> parse(std::string_view text);
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The first fault of a setting that names no endpoint, in the order the parts are read.
enum class EndpointFault : std::uint8_t {
  None,
  PartCount,         // not three parts separated by ':'
  BroadcastAddress,  // not four decimal numbers 0-255 without leading zeros
  HostPort,          // not a number from 1 to 65535
  BridgePort,
};

struct EndpointReading {
  std::optional<Endpoint> endpoint;
  EndpointFault fault = EndpointFault::None;
  std::string part;  // the part at fault, as given
};

// What is wrong with a setting, in words: HOST_PORT "0" is not a port number from 1 to 65535.
std::string endpointFaultText(const EndpointReading& reading);

inline constexpr const char* kEndpointVariable = "WBU_ENDPOINT";
inline constexpr const char* kEndpointForm = "BROADCAST_ADDRESS:HOST_PORT:BRIDGE_PORT";

// The WBU_ENDPOINT setting as it stands; nothing when it is unset.
std::optional<std::string> endpointSetting();

// The endpoint the environment asks for: the protocol's own when WBU_ENDPOINT is unset, nothing
// when it is set but malformed (so that a typo never falls back to broadcasting on the real network).
std::optional<Endpoint> endpointFromEnvironment();

// The real UDP socket. The host's address, for its id, comes from `hostAddresses` after the bind
// (findHostAddress); the first open that has to take it from the route says so on standard error.
class UdpNetwork final : public Network {
 public:
  explicit UdpNetwork(Endpoint endpoint, std::unique_ptr<HostAddressSource> hostAddresses =
                                             std::make_unique<SystemHostAddresses>())
      : endpoint_(endpoint), hostAddresses_(std::move(hostAddresses)) {}
  OpenResult open(Diagnostics& diagnostics) override;

 private:
  // The host's address, or 0 when there is none, which is reported.
  std::uint32_t takeHostAddress(Diagnostics& diagnostics);

  Endpoint endpoint_;
  std::unique_ptr<HostAddressSource> hostAddresses_;
  bool toldOfRoute_ = false;
};

// A network that fails every open, for a process whose endpoint setting is unusable.
class UnusableNetwork final : public Network {
 public:
  explicit UnusableNetwork(std::string reason) : reason_(std::move(reason)) {}
  OpenResult open(Diagnostics& diagnostics) override;

 private:
  std::string reason_;
};

}  // namespace wbu::transport
