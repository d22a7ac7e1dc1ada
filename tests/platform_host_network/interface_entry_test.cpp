// getifaddrs entries as the doctor describes the interfaces, on entries built here.
#include "host_network/interface_entry.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>

namespace wbu::platform {
namespace {

sockaddr_in ipv4(std::uint32_t hostOrder) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrder);
  return address;
}

TEST(InterfaceEntry, BroadcastIsTheAddressSetOrNoneAndTheFlagApart) {
  struct Case {
    const char* what;
    unsigned flags;
    std::uint32_t broadcastField;  // what glibc leaves in ifa_broadaddr
    std::optional<std::uint32_t> broadcast;
    bool broadcastFlag;
  };
  constexpr std::uint32_t kAddress = 0x0A090005;  // 10.9.0.5/24
  // The first two cases differ only in the field: 0x0A0900FF comes back as it stands, while
  // 0x0A090005, the interface's own address, must give no broadcast with the flag still true.
  const Case cases[] = {
      {"a broadcast address set", IFF_UP | IFF_BROADCAST, 0x0A0900FF, 0x0A0900FF, true},
      {"the flag without an address: glibc gives the own address", IFF_UP | IFF_BROADCAST, kAddress,
       std::nullopt, true},
      {"no flag: the field is the peer's or the own address", IFF_UP | IFF_POINTOPOINT, 0x0A090001,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sockaddr_in address = ipv4(kAddress);
    sockaddr_in netmask = ipv4(0xFFFFFF00);
    sockaddr_in broadcast = ipv4(c.broadcastField);
    // The entry holds only pointers, so this string and the three addresses must outlive the call
    // that reads them.
    std::string name = "v0";
    ifaddrs entry{};
    entry.ifa_name = name.data();
    entry.ifa_flags = c.flags;
    entry.ifa_addr = reinterpret_cast<sockaddr*>(&address);
    entry.ifa_netmask = reinterpret_cast<sockaddr*>(&netmask);
    // In glibc this member shares a union with ifa_dstaddr, so the same store serves as the peer's
    // address in the point-to-point case.
    entry.ifa_broadaddr = reinterpret_cast<sockaddr*>(&broadcast);
    const Ipv4Interface found = ipv4InterfaceOf(entry);
    EXPECT_EQ(found.name, "v0");
    EXPECT_EQ(found.address, kAddress);
    EXPECT_EQ(found.netmask, 0xFFFFFF00u);
    EXPECT_EQ(found.broadcast, c.broadcast);
    EXPECT_EQ(found.broadcastFlag, c.broadcastFlag);
    EXPECT_TRUE(found.up);
    EXPECT_FALSE(found.loopback);
  }
}

}  // namespace
}  // namespace wbu::platform
