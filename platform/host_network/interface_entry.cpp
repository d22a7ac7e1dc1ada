/*
 * Turns one getifaddrs entry into an Ipv4Interface, with its addresses changed from network to
 * host order.
 */
#include "host_network/interface_entry.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace wbu::platform {
namespace {

std::uint32_t hostOrder(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

Ipv4Interface ipv4InterfaceOf(const ifaddrs& entry) {
  Ipv4Interface found;
  found.name = entry.ifa_name;
  // Not checked for null here: the caller passes only entries with an IPv4 address.
  found.address = hostOrder(entry.ifa_addr);
  if (entry.ifa_netmask != nullptr) found.netmask = hostOrder(entry.ifa_netmask);
  found.broadcastFlag = (entry.ifa_flags & IFF_BROADCAST) != 0;
  // On a point-to-point link the same field holds the peer's address, so the flag is checked
  // first.
  if (found.broadcastFlag && entry.ifa_broadaddr != nullptr) {
    const std::uint32_t broadcast = hostOrder(entry.ifa_broadaddr);
    if (broadcast != found.address) found.broadcast = broadcast;
  }
  found.up = (entry.ifa_flags & IFF_UP) != 0;
  found.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
  return found;
}

}  // namespace wbu::platform
