// Where the library takes the host's address from: its name, and when the name has none, the
// route towards the broadcast address; what it says about it; and the system's own look-ups.
#include "transport/host_address.h"

#include <gtest/gtest.h>

#include "scripted_host_addresses.h"

namespace wbu::transport {
namespace {

using testing::ScriptedHostAddresses;

const NameLookup kNamed{"mast", 0x0A000005, ""};
const NameLookup kUnknownName{"mast", 0, "Name or service not known"};
const NameLookup kNoName{"", 0, "Operation not permitted"};
const RouteLookup kRoute{0x0A000009, ""};
const RouteLookup kNoRoute{0, "Network is unreachable"};
constexpr SocketAddress kBroadcast{0xFFFFFFFF, 20035};

TEST(HostAddress, FromTheNameElseFromTheRouteTowardsTheBroadcast) {
  struct Case {
    const char* what;
    NameLookup name;
    RouteLookup route;
    HostAddress::Origin origin;
    std::uint32_t address;
    const char* found;
    std::string advice;
  };
  const std::string hosts = kHostsFile;
  const Case cases[] = {
      {"a name with an address", kNamed, kRoute, HostAddress::Origin::Name, 0x0A000005,
       "the host name \"mast\" has the IPv4 address 10.0.0.5", "nothing to do"},
      {"a name without one", kUnknownName, kRoute, HostAddress::Origin::Route, 0x0A000009,
       "the host name \"mast\" has no IPv4 address (Name or service not known); the library takes 10.0.0.9, "
       "this host's address towards 255.255.255.255",
       "put \"mast\" in " + hosts +
           " with this host's address on the bridges' segment, so that the choice is yours"},
      {"neither", kUnknownName, kNoRoute, HostAddress::Origin::Nowhere, 0,
       "the host name \"mast\" has no IPv4 address (Name or service not known), and no route leads to "
       "255.255.255.255 (Network is unreachable)",
       "put \"mast\" in " + hosts + " with this host's address on the bridges' segment"},
      {"no name at all", kNoName, kNoRoute, HostAddress::Origin::Nowhere, 0,
       "the host's name cannot be read (Operation not permitted), and no route leads to 255.255.255.255 "
       "(Network is unreachable)",
       "set a host name and put it in " + hosts + " with this host's address on the bridges' segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostAddresses source(c.name, c.route);
    const HostAddress host = findHostAddress(source, kBroadcast);
    EXPECT_EQ(host.origin, c.origin);
    EXPECT_EQ(host.address, c.address);
    // The route is asked only when the name gives nothing, and then towards the bridges' port.
    EXPECT_EQ(source.asked, c.origin == HostAddress::Origin::Name ? std::vector<SocketAddress>{}
                                                                  : std::vector<SocketAddress>{kBroadcast});
    const HostAddressWords words = describeHostAddress(host, kBroadcast);
    EXPECT_EQ(words.found, c.found);
    EXPECT_EQ(words.advice, c.advice);
  }
}

// The route's address is that of the interface it leaves by; towards the loopback network that
// is the loopback address, on every system.
TEST(SystemHostAddresses, RouteTowardsTheLoopbackBroadcastLeavesFromTheLoopbackAddress) {
  SystemHostAddresses system;
  const RouteLookup route = system.addressTowards({0x7FFFFFFF, 20035});
  EXPECT_EQ(route.address, 0x7F000001u) << route.failure;
  EXPECT_EQ(route.failure, "");
}

}  // namespace
}  // namespace wbu::transport
