// What the POSIX and the Winsock socket files share: the endpoint setting, the choice of the host's
// address and the network that never opens. Nothing here touches a socket, so it reads the same on
// every system.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "transport/udp_network.h"

namespace wbu::transport {
namespace {

// Dotted decimal as inet_pton reads it: exactly four parts of one to three digits, each at most
// 255 and without leading zeros (so that no part can be taken for octal), and nothing else. Parsed
// here rather than by each system's socket library, so that one setting reads alike everywhere.
std::optional<std::uint32_t> parseAddress(std::string_view text) {
  std::uint32_t address = 0;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return std::nullopt;
    unsigned value = 0;
    for (const char digit : part) {
      if (digit < '0' || digit > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value > 255) return std::nullopt;
    address = address << 8 | value;
    ++parts;
    if (end == text.size()) break;
    start = end + 1;
  }
  if (parts != 4) return std::nullopt;
  return address;
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

EndpointReading Endpoint::read(std::string_view text) {
  if (std::count(text.begin(), text.end(), ':') != 2) {
    return {std::nullopt, EndpointFault::PartCount, std::string(text)};
  }
  const auto firstColon = text.find(':');
  const auto secondColon = text.find(':', firstColon + 1);
  const std::string_view addressPart = text.substr(0, firstColon);
  const std::string_view hostPart = text.substr(firstColon + 1, secondColon - firstColon - 1);
  const std::string_view bridgePart = text.substr(secondColon + 1);
  const auto address = parseAddress(addressPart);
  if (!address) return {std::nullopt, EndpointFault::BroadcastAddress, std::string(addressPart)};
  const auto hostPort = parsePort(hostPart);
  if (!hostPort) return {std::nullopt, EndpointFault::HostPort, std::string(hostPart)};
  const auto bridgePort = parsePort(bridgePart);
  if (!bridgePort) return {std::nullopt, EndpointFault::BridgePort, std::string(bridgePart)};
  return {Endpoint{*address, *hostPort, *bridgePort}, EndpointFault::None, {}};
}

std::optional<Endpoint> Endpoint::parse(std::string_view text) { return read(text).endpoint; }

std::string endpointFaultText(const EndpointReading& reading) {
  const std::string part = "\"" + reading.part + "\"";
  switch (reading.fault) {
    case EndpointFault::None:
      break;
    case EndpointFault::PartCount:
      return part + " is not three parts separated by ':'";
    case EndpointFault::BroadcastAddress:
      return "BROADCAST_ADDRESS " + part +
             " is not an IPv4 address of four numbers 0-255 without leading zeros";
    case EndpointFault::HostPort:
      return "HOST_PORT " + part + " is not a port number from 1 to 65535";
    case EndpointFault::BridgePort:
      return "BRIDGE_PORT " + part + " is not a port number from 1 to 65535";
  }
  return {};
}

std::optional<std::string> endpointSetting() {
  const char* setting = std::getenv(kEndpointVariable);
  if (setting == nullptr) return std::nullopt;
  return std::string(setting);
}

std::optional<Endpoint> endpointFromEnvironment() {
  const auto setting = endpointSetting();
  if (!setting) return Endpoint{};
  return Endpoint::parse(*setting);
}

std::uint32_t UdpNetwork::takeHostAddress(Diagnostics& diagnostics) {
  const SocketAddress broadcast{endpoint_.broadcastAddress, endpoint_.bridgePort};
  const HostAddress host = findHostAddress(*hostAddresses_, broadcast);
  // The fallback is told once: a program opens many sessions and takes the same address each time.
  if (host.origin == HostAddress::Origin::Nowhere ||
      (host.origin == HostAddress::Origin::Route && !toldOfRoute_)) {
    const HostAddressWords words = describeHostAddress(host, broadcast);
    diagnostics.toStandardError("host address: " + words.found + ": " + words.advice + "\n");
    toldOfRoute_ = host.origin == HostAddress::Origin::Route;
  }
  return host.address;
}

OpenResult UnusableNetwork::open(Diagnostics& diagnostics) {
  diagnostics.toStandardError(reason_ + "\n");
  return {};
}

}  // namespace wbu::transport
