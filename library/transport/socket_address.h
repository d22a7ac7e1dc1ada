#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace wbu::transport {

// An IPv4 address and UDP port, both in host order.
struct SocketAddress {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  friend auto operator<=>(const SocketAddress&, const SocketAddress&) = default;
};

// Formats an IPv4 address given in host order as dotted decimal.
std::string dottedAddress(std::uint32_t hostOrderAddress);

// "10.0.0.7:20035".
std::string socketAddressText(const SocketAddress& address);

}  // namespace wbu::transport
