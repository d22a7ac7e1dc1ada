#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "transport/udp_network.h"

namespace wbu::transport {
namespace {

TEST(Endpoint, DefaultsToTheProtocolsOwn) {
  const Endpoint endpoint;
  EXPECT_EQ(endpoint.broadcastAddress, 0xFFFFFFFFu);
  EXPECT_EQ(endpoint.hostPort, 20035);
  EXPECT_EQ(endpoint.bridgePort, 20035);
}

TEST(Endpoint, ParsesTheOverride) {
  struct Case {
    const char* text;
    std::optional<Endpoint> expected;
  };
  const Case cases[] = {
      {"127.255.255.255:20035:20036", Endpoint{0x7FFFFFFF, 20035, 20036}},
      {"198.51.100.255:1:65535", Endpoint{0xC63364FF, 1, 65535}},
      {"", std::nullopt},
      {"127.255.255.255", std::nullopt},
      {"127.255.255.255:20035", std::nullopt},
      {"127.255.255.255:20035:", std::nullopt},
      {"127.255.255.255:0:20036", std::nullopt},
      {"127.255.255.255:20035:65536", std::nullopt},
      {"127.255.255.255:20035:20036:1", std::nullopt},
      {"127.255.255.255:x:20036", std::nullopt},
      {"localhost:20035:20036", std::nullopt},
      {"300.1.1.1:20035:20036", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Endpoint::parse(c.text), c.expected) << c.text;
}

// A setting that names no endpoint says which part is wrong, the first in reading order.
TEST(Endpoint, ReadingNamesThePartAtFault) {
  struct Case {
    const char* text;
    EndpointFault fault;
    const char* words;
  };
  const Case cases[] = {
      {"127.255.255.255:20035:20036", EndpointFault::None, ""},
      {"127.255.255.255:20035", EndpointFault::PartCount,
       "\"127.255.255.255:20035\" is not three parts separated by ':'"},
      {"127.255.255.255:20035:20036:1", EndpointFault::PartCount,
       "\"127.255.255.255:20035:20036:1\" is not three parts separated by ':'"},
      {"localhost:0:0", EndpointFault::BroadcastAddress,
       "BROADCAST_ADDRESS \"localhost\" is not an IPv4 address of four numbers 0-255 without leading zeros"},
      {"127.255.255.255:0:x", EndpointFault::HostPort,
       "HOST_PORT \"0\" is not a port number from 1 to 65535"},
      {"127.255.255.255:20035:", EndpointFault::BridgePort,
       "BRIDGE_PORT \"\" is not a port number from 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const EndpointReading reading = Endpoint::read(c.text);
    EXPECT_EQ(reading.fault, c.fault);
    EXPECT_EQ(reading.endpoint.has_value(), c.fault == EndpointFault::None);
    EXPECT_EQ(endpointFaultText(reading), c.words);
  }
}

// The address is dotted decimal as inet_pton reads it, on every system alike; a part with a
// leading zero, which some readers take for octal, is refused.
TEST(Endpoint, AddressIsFourDecimalParts) {
  struct Case {
    const char* address;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"0.0.0.0", 0x00000000},      {"255.255.255.255", 0xFFFFFFFF}, {"10.0.0.3", 0x0A000003},
      {"01.2.3.4", std::nullopt},   {"1.2.3.00", std::nullopt},      {"1.2.3.256", std::nullopt},
      {"1.2.3.0255", std::nullopt}, {"1.2.3", std::nullopt},         {"1.2.3.4.5", std::nullopt},
      {"1.2.3.4.", std::nullopt},   {".1.2.3", std::nullopt},        {"1..2.3", std::nullopt},
      {" 1.2.3.4", std::nullopt},   {"1.2.3.4 ", std::nullopt},      {"1.2.3.+4", std::nullopt},
      {"0x7f.0.0.1", std::nullopt}, {"127.1", std::nullopt},
  };
  for (const Case& c : cases) {
    // The ports appended are valid ones, so the address alone decides the result.
    const auto parsed = Endpoint::parse(std::string(c.address) + ":20035:20036");
    // This must stop the test on a mismatch, because the comparison below reads both optionals.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.address;
    if (parsed) {
      EXPECT_EQ(parsed->broadcastAddress, *c.expected) << c.address;
    }
  }
}

TEST(Endpoint, EnvironmentSettingOrNothingWhenMalformed) {
  {
    // An unset variable means the default endpoint, while a malformed one, in the last block,
    // gives nullopt, so a typing mistake is not taken for the default. Each scope restores the
    // variable at its end.
    com::test::ScopedEnv unset("WBU_ENDPOINT", std::nullopt);
    EXPECT_EQ(endpointFromEnvironment(), Endpoint{});
  }
  {
    com::test::ScopedEnv set("WBU_ENDPOINT", "127.255.255.255:20035:20036");
    EXPECT_EQ(endpointFromEnvironment(), (Endpoint{0x7FFFFFFF, 20035, 20036}));
  }
  {
    com::test::ScopedEnv typo("WBU_ENDPOINT", "127.255.255.255:20035");
    EXPECT_EQ(endpointFromEnvironment(), std::nullopt);
  }
}

TEST(Endpoint, DottedAddress) {
  EXPECT_EQ(dottedAddress(0x0A000003), "10.0.0.3");
  EXPECT_EQ(dottedAddress(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace wbu::transport
