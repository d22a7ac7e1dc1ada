/*
 * Runs the scan command against bridges on a virtual segment and checks the table, the JSON, the
 * exit code and what is left open afterwards. Each test puts bridges, junk or faults on the
 * segment first, then calls run, which returns the status and both outputs. Reports from the
 * discovery passes arrive separately in standardError, so JSON on the output stays parseable. Time
 * is the segment's own clock, which lets a scan of 30 s be checked without waiting.
 */
#include <nlohmann/json.hpp>

#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

class Scan : public CliFixture {};

TEST_F(Scan, ListsTheBridgesInScanOrderUnderAHeading) {
  addTwoBridges();
  const RunResult result = run({"scan"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "INDEX  IP         MAC                STATION    ESSID   SERIAL      FIRMWARE\n"
            "0      10.0.0.3   00:A0:F8:00:00:07  mast       campus  0000007     2.10\n"
            "1      10.0.0.20  00:A0:F8:01:02:FF  roof-east  campus  HNM0123456  3.00\n");
  EXPECT_EQ(result.err, "");
  // The command must close the session it opened, on success as on failure.
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(Scan, JsonIsAnArrayOfObjectsWithExactlyTheIdentityKeys) {
  addTwoBridges();
  const RunResult result = run({"scan", "--json"});
  ASSERT_EQ(result.status, 0);
  const Json list = Json::parse(result.out);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  for (const Json& bridge : list) {
    // Seven members, together with the index and the six keys looked up below, leave no room for
    // another key.
    ASSERT_EQ(bridge.size(), 7u);
    EXPECT_TRUE(bridge.at("index").is_number_integer());
    for (const char* key : {"ip", "mac", "station", "essid", "serial", "firmware"}) {
      EXPECT_TRUE(bridge.at(key).is_string()) << key;
    }
  }
  // Comparing parsed values leaves spacing and key order free.
  EXPECT_EQ(list[1], Json::parse(R"({"index": 1, "ip": "10.0.0.20", "mac": "00:A0:F8:01:02:FF",
      "station": "roof-east", "essid": "campus", "serial": "HNM0123456", "firmware": "3.00"})"));
  // The serial number must be a string: as a number it would lose its leading zeros.
  EXPECT_EQ(list[0].at("serial"), "0000007");
}

// Finding nothing is a valid result with status 0, and a script reading the JSON still gets an
// array.
TEST_F(Scan, EmptySegmentSaysSoAndGivesAnEmptyJsonArray) {
  const RunResult text = run({"scan"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "no bridges found\n");
  const RunResult json = run({"scan", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Json::parse(json.out), Json::array());
}

TEST_F(Scan, TextFromABridgeCannotDisturbTheTerminalButJsonKeepsIt) {
  ScriptedBridge& bridge = addBridge(bridgeAt({10, 0, 0, 3}, "0000007", 7));
  bridge.discovery.device.stationName = "caf\xE9\x1B[2J";  // 1252 e-acute, then a clear-screen sequence
  const RunResult table = run({"scan"});
  // The table turns the single byte E9 into UTF-8 and the escape character into "?". The rest of
  // the sequence, "[2J", is harmless as plain text and stays.
  EXPECT_THAT(table.out, HasSubstr("  caf\u00E9?[2J  "));
  EXPECT_EQ(table.out.find('\x1B'), std::string::npos);
  const RunResult json = run({"scan", "--json"});
  // JSON allows no raw control character in a string, so a successful parse shows that the escape
  // was written in escaped form.
  EXPECT_EQ(Json::parse(json.out)[0].at("station"), "caf\u00E9\x1B[2J");
}

// A device that sends to the host port every second never leaves the segment silent: the scan
// still ends, after three bounded passes, lists the bridges and names the sender once a pass.
TEST_F(Scan, EndsAndListsTheBridgesDespiteJunkEverySecond) {
  addTwoBridges();
  // Sixty seconds of junk outlast the scan, so the passes end by their bound and not because the
  // sender stopped.
  for (int second = 0; second < 60; ++second) {
    segment.deliverAt(transport::Micros{500000 + second * 1000000}, {0x4A, 0x55, 0x4E, 0x4B},
                      transport::SocketAddress{0x0A000007, 20035});
  }
  const RunResult result = run({"scan", "--json"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Json::parse(result.out).size(), 2u);
  EXPECT_EQ(segment.now(), transport::Micros{30000000});
  // Twelve datagrams a pass: the junk from 0.5 s to 9.5 s makes ten, and the two bridges answer
  // once each.
  const std::string report =
      "discovery pass cut short after 10 s: the segment was never silent for 2 s; most datagrams came from "
      "10.0.0.7:20035 (10 of 12)\n";
  EXPECT_EQ(standardError, report + report + report);
}

TEST_F(Scan, SegmentFailuresEndWithTheSessionExitCode) {
  // The message quotes the variable and its value, so the test must fix both.
  const com::test::ScopedEnv endpoint("WBU_ENDPOINT", "127.255.255.255:20035:20036");
  struct Case {
    const char* what;
    std::function<void(transport::VirtualSegment&)> fault;
    const char* message;
  };
  for (const Case& c : {
           Case{"session cannot open",
                [](auto& s) { s.failOpen(transport::OpenResult::Outcome::SocketFailed); },
                "cannot open a session on WBU_ENDPOINT=127.255.255.255:20035:20036: the report above "
                "names the step that failed"},
           Case{"scan cannot read",
                [](auto& s) { s.failNextReceives(1, transport::ReceiveResult::Outcome::WaitFailed, 5); },
                "the scan failed"},
       }) {
    SCOPED_TRACE(c.what);
    c.fault(segment);
    const RunResult result = run({"scan", "--json"});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Session));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(state.session.isOpen());
    // The open failure stays set until it is replaced; without this the second row would not get
    // as far as its scan. The receive failure is limited to one receive by its count.
    segment.failOpen(transport::OpenResult::Outcome::Opened);
  }
}

}  // namespace
}  // namespace wbu::testing
