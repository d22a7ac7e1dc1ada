/*
 * Checks how one piece of text picks a bridge from a scan, and how the info command uses that
 * choice. The first part calls cli::selectBridge directly on a fixed list whose serial numbers,
 * indexes and addresses are made to collide. The second part runs whole commands through
 * CliFixture and compares exit status, output and the state of the session afterwards.
 */
#include <nlohmann/json.hpp>

#include "cli/bridges.h"
#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;

cli::BridgeIdentity identity(INT index, std::string ip, std::string mac, std::string serial) {
  cli::BridgeIdentity bridge;
  bridge.index = index;
  bridge.ip = std::move(ip);
  bridge.mac = std::move(mac);
  bridge.serial = std::move(serial);
  return bridge;
}

std::vector<cli::BridgeIdentity> threeBridges() {
  return {
      // A serial number of digits alone, equal to another bridge's index.
      identity(0, "10.0.0.3", "00:A0:F8:00:00:07", "2"),
      identity(1, "10.0.0.20", "00:A0:F8:01:02:FF", "HNM0123456"),
      // Twelve hex digits: a serial number that also reads as a bare MAC address.
      identity(2, "10.0.0.21", "00:A0:F8:01:02:AB", "0112345678AB"),
  };
}

struct SelectionCase {
  std::string name;
  std::string bridge;
  int index;              // -1: not found
  // Must be set when index is -1, because HasSubstr builds a string from it; found cases leave it
  // null and return before it is used.
  const char* message{};  // part of the error when not found
};

class SelectBridge : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectBridge, FindsTheBridgeOrSaysWhatWasSearched) {
  const SelectionCase& c = GetParam();
  const auto bridges = threeBridges();
  if (c.index >= 0) {
    EXPECT_EQ(cli::selectBridge(bridges, c.bridge).index, c.index);
    return;
  }
  try {
    cli::selectBridge(bridges, c.bridge);
    FAIL() << "selected a bridge";
  } catch (const cli::CliError& error) {
    EXPECT_EQ(error.code(), cli::ExitCode::NotFound);
    EXPECT_THAT(error.what(), HasSubstr(c.message));
    // The number of bridges searched must stand in the error whichever form the text had.
    EXPECT_THAT(error.what(), HasSubstr("(the scan found 3 bridges)"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SelectBridge,
    ::testing::Values(
        SelectionCase{"Index", "1", 1}, SelectionCase{"IndexWithLeadingZero", "01", 1},
        SelectionCase{"DigitsSerialWinsOverIndex", "2", 0},
        SelectionCase{"SerialIgnoringCase", "hnm0123456", 1},
        SelectionCase{"MacShapedSerialIsASerial", "0112345678ab", 2},
        SelectionCase{"MacUpperColons", "00:A0:F8:01:02:FF", 1},
        SelectionCase{"MacLowerDashes", "00-a0-f8-01-02-ff", 1},
        SelectionCase{"MacWithoutSeparators", "00A0F8000007", 0}, SelectionCase{"IpAddress", "10.0.0.20", 1},
        SelectionCase{"IpAddressWithLeadingZero", "10.0.0.03", 0},
        SelectionCase{"IndexOutOfRange", "3", -1, "no bridge has index or serial number 3"},
        SelectionCase{"IndexBeyondAnyNumber", "99999999999999999999999", -1, "index or serial number"},
        SelectionCase{"UnknownMac", "00:11:22:33:44:55", -1, "no bridge has MAC address 00:11:22:33:44:55"},
        SelectionCase{"IpIsNoPrefix", "10.0.0.2", -1, "no bridge has IP address 10.0.0.2"},
        SelectionCase{"Other", "roof", -1, "serial number roof, which is no index, MAC or IP"}),
    com::test::CaseName{});

TEST(SelectBridgeAmbiguity, TwoBridgesWithOneAddressAreNamedByTheirIndexes) {
  auto bridges = threeBridges();
  // Bridges 1 and 2 now share an address. The choice must fail and list both indexes instead of
  // quietly taking the first match.
  bridges[2].ip = "10.0.0.20";
  try {
    cli::selectBridge(bridges, "10.0.0.20");
    FAIL() << "selected a bridge";
  } catch (const cli::CliError& error) {
    EXPECT_EQ(error.code(), cli::ExitCode::NotFound);
    EXPECT_STREQ(
        error.what(),
        "2 bridges have IP address 10.0.0.20 (indexes 1, 2): name one by its serial number or MAC address");
  }
}

class Info : public CliFixture {};

TEST_F(Info, PrintsOneBridgeFoundByWhatIsPrintedOnIt) {
  addTwoBridges();
  // The serial number is typed in lower case, while the output must show it as the scan reported
  // it.
  const RunResult result = run({"info", "hnm0123456"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "index          1\n"
            "IP address     10.0.0.20\n"
            "MAC address    00:A0:F8:01:02:FF\n"
            "station name   roof-east\n"
            "ESSID          campus\n"
            "serial number  HNM0123456\n"
            "firmware       3.00\n");
  // The command must leave no open session behind; the failing run below checks the same.
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(Info, JsonIsTheBridgesScanEntry) {
  addTwoBridges();
  const RunResult info = run({"info", "00-a0-f8-00-00-07", "--json"});
  const RunResult scan = run({"scan", "--json"});
  // Stops here on failure, since parsing empty output would throw and hide the real cause.
  ASSERT_EQ(info.status, 0);
  // Compared as parsed JSON, so spacing and the order of keys do not matter. The MAC address
  // belongs to the first bridge, hence entry 0.
  EXPECT_EQ(nlohmann::json::parse(info.out), nlohmann::json::parse(scan.out)[0]);
}

TEST_F(Info, UnknownBridgeFailsWithOneLineAndTheNotFoundCode) {
  addTwoBridges();
  const RunResult result = run({"info", "10.0.0.4"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::NotFound));
  EXPECT_EQ(result.err, "wbu: no bridge has IP address 10.0.0.4 (the scan found 2 bridges)\n");
  // An error must leave standard output empty, so that a script reading it does not take the
  // message for data.
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(state.session.isOpen());
}

}  // namespace
}  // namespace wbu::testing
