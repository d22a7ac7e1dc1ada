#pragma once

// What the host's network looks like from this process, for telling why bridges are not found:
// its IPv4 interfaces, its default route and the processes that hold a UDP port. The look-ups
// are the system's own (Linux: getifaddrs and /proc); a system without a way to tell says that
// the look-up is not available there rather than guessing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wbu::platform {

// Addresses in host order.
struct Ipv4Interface {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t netmask = 0;
  std::optional<std::uint32_t> broadcast;  // the broadcast address, when one is set
  bool up = false;
  bool loopback = false;
  bool broadcastFlag = false;  // the interface can broadcast, whether or not an address is set
};

struct DefaultRoute {
  std::string interfaceName;
  std::uint32_t gateway = 0;  // 0 for a route without a gateway
};

// A process that holds a socket on a port; pid nothing when the socket's holder is a process this
// user cannot look into (another user's).
struct PortHolder {
  std::uint64_t inode = 0;
  unsigned uid = 0;
  std::optional<int> pid;
  std::string program;  // the process's name as the system keeps it
};

// A look-up's answer; `available` is false where this system offers no way to make it.
template <typename T>
struct Lookup {
  bool available = false;
  T found{};
};

Lookup<std::vector<Ipv4Interface>> ipv4Interfaces();
Lookup<std::optional<DefaultRoute>> defaultRoute();
// UDP sockets bound to the port on any address, IPv4 or IPv6.
Lookup<std::vector<PortHolder>> udpPortHolders(std::uint16_t port);

}  // namespace wbu::platform
