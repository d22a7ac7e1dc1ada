// wbu and wbusim over real loopback sockets with wbufault between them: the one fault run that
// takes wall time (three 2-second scan silences); the full matrix runs on virtual time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "process.h"

namespace wbu::testing {
namespace {

using nlohmann::json;

TEST(FaultRelay, ScanAndExchangesGetThroughTwentyPercentLossEachWay) {
  com::test::TempDir directory;
  const int base = 30000 + (::getpid() % 600) * 4;  // apart from the e2e ports, below the ephemeral ones
  const auto port = [&](int offset) { return std::to_string(base + offset); };
  // Workstation on base, bridges on base + 1; each sends to one of the relay's ports.
  const EnvironmentChanges workstation = {{"WBU_ENDPOINT", "127.255.255.255:" + port(0) + ":" + port(2)},
                                          {"WBU_REGISTRY", (directory.path() / "registry.txt").string()},
                                          {"WBU_PASSWORD", "public"}};
  const EnvironmentChanges bridges = {{"WBU_ENDPOINT", "127.255.255.255:" + port(3) + ":" + port(1)}};
  Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, workstation, directory.path(), "regsvr");
  ASSERT_EQ(registration.wait(), 0) << registration.errors();

  const std::vector<std::string> served = {"10.0.0.3", "10.0.0.4", "10.0.0.5"};
  json segment = {{"seed", 5}, {"bridges", json::array()}};
  for (const std::string& ip : served) segment["bridges"].push_back({{"ip", ip}, {"firmware", "2.10"}});
  com::test::writeFile(directory.path() / "segment.json", segment.dump());
  Process simulator({WBUSIM_PROGRAM, "--config", (directory.path() / "segment.json").string()}, bridges,
                    directory.path(), "wbusim");
  ASSERT_TRUE(simulator.waitForOutput("wbusim: serving")) << simulator.errors();
  Process relay(
      {WBUFAULT_PROGRAM, "--broadcast", "127.255.255.255", "--host-port", port(0), "--bridge-port", port(1),
       "--from-host", port(2), "--from-bridges", port(3), "--drop-share", "0.2", "--seed", "3"},
      {}, directory.path(), "wbufault");
  ASSERT_TRUE(relay.waitForOutput("wbufault: relaying")) << relay.errors();

  // A bridge is missed only when all three of its discovery passes are lost (about one time in
  // twenty at this loss), so the scan lists served bridges, not necessarily all of them.
  Process scan({WBU_PROGRAM, "scan", "--json"}, workstation, directory.path(), "scan");
  ASSERT_EQ(scan.wait(), 0) << scan.errors();
  for (const json& bridge : json::parse(scan.output())) {
    const std::string ip = bridge.at("ip").get<std::string>();
    EXPECT_NE(std::find(served.begin(), served.end(), ip), served.end()) << ip;
  }

  // Each run scans again, then exchanges with the bridge, retrying through the losses: it either
  // reads the firmware or did not find the bridge, and three misses in a row are rare (about 1 in 10000).
  int answered = 0;
  for (int run = 0; run < 3 && answered == 0; ++run) {
    Process version({WBU_PROGRAM, "version", served.front(), "--json"}, workstation, directory.path(),
                    "version");
    const int exitCode = version.wait();
    if (exitCode == 0) {
      EXPECT_EQ(json::parse(version.output()).at("firmware"), "2.10") << version.output();
      ++answered;
    } else {
      EXPECT_NE(version.errors().find("no bridge has IP address"), std::string::npos) << version.errors();
    }
  }
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(relay.stop(), 0) << relay.errors();
  EXPECT_EQ(simulator.stop(), 0) << simulator.errors();
}

}  // namespace
}  // namespace wbu::testing
