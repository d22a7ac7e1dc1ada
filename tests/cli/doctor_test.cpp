// How wbu doctor judges the broadcast's way out, from the interfaces and the default route, the
// host's address and one discovery pass, on surroundings of the test's own.
#include "cli/doctor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripted_host_addresses.h"
#include "transport/virtual_segment.h"

namespace wbu::cli::doctor {
namespace {

using platform::DefaultRoute;
using platform::Ipv4Interface;
using platform::Lookup;

const Ipv4Interface kLoopback{"lo", 0x7F000001, 0xFF000000, std::nullopt, true, true};
const Ipv4Interface kEthernet{"eth0", 0x0A000005, 0xFFFFFF00, 0x0A0000FF, true, false, true};
// Up, but neither flagged for broadcast nor given a broadcast address, so a default route through
// it cannot carry a limited broadcast.
const Ipv4Interface kTunnel{"tun0", 0xC0A86402, 0xFFFFFF00, std::nullopt, true, false};
const Ipv4Interface kDown{"eth1", 0xC0A80105, 0xFFFFFF00, 0xC0A801FF, false, false, true};
// The broadcast flag, but no broadcast address set.
const Ipv4Interface kUnset{"eth2", 0xAC100105, 0xFFFFFF00, std::nullopt, true, false, true};

// judgeRoute gets the address and both look-ups as arguments, so each row runs without touching
// the host's real interfaces or routes.
TEST(DoctorRoute, BroadcastNeedsANetworkOrTheDefaultRoute) {
  struct Case {
    const char* what;
    std::uint32_t broadcast;
    Lookup<std::vector<Ipv4Interface>> interfaces;
    Lookup<std::optional<DefaultRoute>> route;
    Level level;
    const char* text;
  };
  const Lookup<std::vector<Ipv4Interface>> usual{true, {kLoopback, kEthernet, kDown}};
  const Lookup<std::optional<DefaultRoute>> viaEthernet{true, DefaultRoute{"eth0", 0x0A000001}};
  // A look-up that worked and found no default route. This differs from the empty {} in some rows,
  // which is a look-up the system could not do: the first is a Problem for a limited broadcast,
  // the second no more than a Note.
  const Lookup<std::optional<DefaultRoute>> none{true, std::nullopt};
  const Case cases[] = {
      {"the loopback segment", 0x7FFFFFFF, usual, none, Level::Ok,
       "127.255.255.255 lies in the network of lo (127.0.0.1/8)"},
      {"a directed broadcast", 0x0A0000FF, usual, none, Level::Ok,
       "10.0.0.255 lies in the network of eth0 (10.0.0.5/24)"},
      {"an address of the network, not its broadcast", 0x0A00007F, usual, none, Level::Problem,
       "10.0.0.127 lies in the network of eth0 (10.0.0.5/24) but is not its broadcast address"},
      {"a network no interface has", 0x0A0909FF, usual, viaEthernet, Level::Problem,
       "no interface that is up has a network that holds 10.9.9.255"},
      {"the network of an interface that is down", 0xC0A801FF, usual, viaEthernet, Level::Problem,
       "no interface that is up has a network that holds 192.168.1.255"},
      {"limited, by the default route", 0xFFFFFFFF, usual, viaEthernet, Level::Ok,
       "255.255.255.255 leaves by the default route on eth0 (gateway 10.0.0.1)"},
      {"limited, without a default route", 0xFFFFFFFF, usual, none, Level::Problem,
       "no default route: a limited broadcast (255.255.255.255) leaves by it, so sending fails with "
       "\"Network is "
       "unreachable\""},
      {"limited, by a route that cannot broadcast",
       0xFFFFFFFF,
       {true, {kLoopback, kTunnel}},
       {true, DefaultRoute{"tun0", 0}},
       Level::Problem,
       "255.255.255.255 leaves by the default route on tun0, which cannot broadcast"},
      {"limited, the routes unknown",
       0xFFFFFFFF,
       usual,
       {},
       Level::Note,
       "the default route: not available on this system; an interface can broadcast"},
      {"the network of an interface without a broadcast address set",
       0xAC1001FF,
       {true, {kLoopback, kUnset}},
       none,
       Level::Ok,
       "172.16.1.255 lies in the network of eth2 (172.16.1.5/24)"},
      {"limited, by a route whose interface has no broadcast address set",
       0xFFFFFFFF,
       {true, {kLoopback, kUnset}},
       {true, DefaultRoute{"eth2", 0xAC100101}},
       Level::Ok,
       "255.255.255.255 leaves by the default route on eth2 (gateway 172.16.1.1)"},
      {"nothing known",
       0x0A0000FF,
       {},
       {},
       Level::Note,
       "whether a route covers 10.0.0.255: not available on this system"},
  };
  // Each finding must carry advice, the Ok ones included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Finding finding = judgeRoute(c.broadcast, c.interfaces, c.route);
    EXPECT_EQ(finding.check, Check::Route);
    EXPECT_EQ(finding.level, c.level);
    EXPECT_EQ(finding.text, c.text);
    EXPECT_FALSE(finding.advice.empty());
  }
  // The advice for a network that no interface has names those that there are.
  EXPECT_THAT(judgeRoute(0x0A0909FF, usual, none).advice, ::testing::HasSubstr("10.0.0.255"));
}

// The flag and the address are told apart: eth2 has the flag without an address, while lo has
// neither and reads "no broadcast". A down interface still shows its broadcast address.
TEST(DoctorInterfaces, StateSaysWhetherABroadcastAddressIsSet) {
  EXPECT_EQ(interfaceStateText(kEthernet), "up, broadcast 10.0.0.255");
  EXPECT_EQ(interfaceStateText(kUnset), "up, broadcast flag but no broadcast address set");
  EXPECT_EQ(interfaceStateText(kLoopback), "up, loopback, no broadcast");
  EXPECT_EQ(interfaceStateText(kDown), "down, broadcast 192.168.1.255");
}

// The doctor on a virtual segment with a loopback interface and this host's look-ups as the test
// gives them.
class DoctorOnAVirtualSegment : public ::testing::Test {
 protected:
  // The look-up results are captured by value because the host address factory runs after this
  // method has returned. The network function captures the fixture and hands out its one segment
  // whatever the endpoint, so the result must not outlive the fixture.
  Surroundings surroundings(transport::NameLookup name, transport::RouteLookup route) {
    return {
        .endpointSetting = "127.255.255.255:20035:20036",
        .network = [this](const transport::Endpoint&) { return segment.network(); },
        .hostAddresses = [name, route]() -> std::unique_ptr<transport::HostAddressSource> {
          return std::make_unique<testing::ScriptedHostAddresses>(name, route);
        },
        .interfaces =
            [] {
              return Lookup<std::vector<Ipv4Interface>>{true, {kLoopback}};
            },
        .defaultRoute =
            [] {
              return Lookup<std::optional<DefaultRoute>>{true, std::nullopt};
            },
        .udpPortHolders =
            [](std::uint16_t) {
              // The look-up works and finds no holder for whichever port is asked about.
              return Lookup<std::vector<platform::PortHolder>>{true, {}};
            },
    };
  }

  // Returns the first finding of that check, or null when the report has none. The pointer leads
  // into the report, so the report must be kept in a variable for as long as the finding is used.
  static const Finding* find(const Report& report, Check check) {
    for (const Finding& finding : report.findings)
      if (finding.check == check) return &finding;
    return nullptr;
  }

  // GoogleTest builds a new fixture for each test, so clock, deliveries and faults start afresh
  // per test, though not per row of a table within one.
  transport::VirtualSegment segment;
};

// 192.168.1.10. The host id expected from it is 0x40A8010A: the same number with its top bit
// cleared, 0xC0 becoming 0x40.
const transport::NameLookup kNamed{"mast", 0xC0A8010A, ""};
// Address 0 stands for a name without an address, and the text beside it is the reason that the
// finding quotes.
const transport::NameLookup kUnknownName{"mast", 0, "Name or service not known"};

// The three rows follow the order of the sources: the host's name first, then the local address of
// the route towards the broadcast, then neither. The level drops from Ok through Note to Problem
// accordingly.
TEST_F(DoctorOnAVirtualSegment, ChecksTheHostAddressTheLibraryTakes) {
  struct Case {
    const char* what;
    transport::NameLookup name;
    transport::RouteLookup route;
    Level level;
    const char* text;
  };
  const Case cases[] = {
      {"from the name",
       kNamed,
       {},
       Level::Ok,
       "the host name \"mast\" has the IPv4 address 192.168.1.10, from which the library takes its host id "
       "0x40A8010A"},
      {"from the route",
       kUnknownName,
       {0x7F000001, ""},
       Level::Note,
       "the host name \"mast\" has no IPv4 address (Name or service not known); the library takes 127.0.0.1, "
       "this host's address towards 127.255.255.255"},
      {"from nowhere",
       kUnknownName,
       {0, "Network is unreachable"},
       Level::Problem,
       "the host name \"mast\" has no IPv4 address (Name or service not known), and no route leads to "
       "127.255.255.255 (Network is unreachable)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The segment does not see the scripted look-ups, so the test must make its open fail in the
    // row where the host has no address. The other rows set Opened explicitly, because an outcome
    // stays in force until it is replaced.
    segment.failOpen(c.level == Level::Problem ? transport::OpenResult::Outcome::HostAddressUnavailable
                                               : transport::OpenResult::Outcome::Opened);
    const Report report = examine(surroundings(c.name, c.route));
    const Finding* host = find(report, Check::HostAddress);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->level, c.level);
    EXPECT_EQ(host->text, c.text);
    EXPECT_THAT(host->advice,
                ::testing::StartsWith(c.level == Level::Ok ? "nothing to do" : "put \"mast\" in "));
    // Without the host's address the library opens no endpoint, and nothing is listened to.
    EXPECT_EQ(report.listened, c.level != Level::Problem);
  }
}

// A device that sends to the host port every second cannot keep the doctor's pass open: it ends at
// its bound and names the sender.
TEST_F(DoctorOnAVirtualSegment, DiscoveryEndsDespiteJunkEverySecondAndNamesItsSender) {
  // The datagrams arrive at 0.5 s, 1.5 s and so on up to 29.5 s. Their gaps of 1 s never reach the
  // 2 s of silence that would end a pass early.
  for (int second = 0; second < 30; ++second) {
    segment.deliverAt(transport::Micros{500000 + second * 1000000}, {0x4A, 0x55, 0x4E, 0x4B},
                      transport::SocketAddress{0x0A000007, 20035});
  }
  // The name gives the host's address, so the route look-up can stay empty.
  const Report report = examine(surroundings(kNamed, {}));
  // The clock is the segment's own: the pass takes 10 s of virtual time.
  EXPECT_EQ(segment.now(), transport::Micros{10000000});
  const Finding* discovery = find(report, Check::Discovery);
  ASSERT_NE(discovery, nullptr);
  EXPECT_EQ(discovery->level, Level::Problem);
  // Ten of the datagrams, those from 0.5 s to 9.5 s, fall within the 10 s of the pass. No bridge
  // is on the segment, so the sender accounts for 10 of 10.
  EXPECT_EQ(
      discovery->text,
      "discovery pass cut short after 10 s: the segment was never silent for 2 s; most datagrams came from "
      "10.0.0.7:20035 (10 of 10); one pass heard 10 datagrams: 0 bridges accepted, 10 dropped for a fault");
  // The 30 s are three passes of 10 s, which is what a scan takes under the same junk.
  EXPECT_EQ(discovery->advice,
            "find what keeps sending to UDP port 20035 from 10.0.0.7 and stop it: until then every scan "
            "takes 30 s");
  // Dropped datagrams are kept in the report as well, not just counted.
  EXPECT_EQ(report.answers.size(), 10u);
}

}  // namespace
}  // namespace wbu::cli::doctor
