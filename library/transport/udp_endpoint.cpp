// What the POSIX and the Winsock socket files share: the endpoint setting and the network that
// never opens. Nothing here touches a socket, so it reads the same on every system.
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

std::optional<Endpoint> Endpoint::parse(std::string_view text) {
  const auto firstColon = text.find(':');
  const auto secondColon = text.find(':', firstColon == std::string_view::npos ? firstColon : firstColon + 1);
  if (firstColon == std::string_view::npos || secondColon == std::string_view::npos) return std::nullopt;
  const auto address = parseAddress(text.substr(0, firstColon));
  if (!address) return std::nullopt;
  const auto hostPort = parsePort(text.substr(firstColon + 1, secondColon - firstColon - 1));
  const auto bridgePort = parsePort(text.substr(secondColon + 1));
  if (!hostPort || !bridgePort) return std::nullopt;
  return Endpoint{*address, *hostPort, *bridgePort};
}

std::optional<Endpoint> endpointFromEnvironment() {
  const char* setting = std::getenv(kEndpointVariable);
  if (setting == nullptr) return Endpoint{};
  return Endpoint::parse(setting);
}

std::string dottedAddress(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

OpenResult UnusableNetwork::open(Diagnostics& diagnostics) {
  diagnostics.toStandardError(reason_ + "\n");
  return {};
}

}  // namespace wbu::transport
