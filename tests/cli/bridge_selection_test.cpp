/*
 * Checks how a BRIDGE argument is resolved against the bridges of a scan. Most tests need no
 * session: they pass hand-built identities to cli::selectBridge for one bridge, or to
 * cli::parseBridgeList and then cli::selectBridges for several. Two parameterized suites hold
 * their cases as table rows, each expecting either indexes or a CliError. Those rows rest on
 * shared records, with threeBridges() supplying addresses and serial numbers that collide on
 * purpose and namedBridges() adding names on top, so a change to one record can shift results in
 * both suites. Glob matching is tested by itself, and the Info tests run the command through
 * CliFixture.
 */
#include <array>
#include <nlohmann/json.hpp>

#include "cli/bridges.h"
#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;

// Leaves station and essid at their defaults; namedBridges() fills them in for the tests that
// select by name.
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
  // This alone decides which branch the test takes.
  int index;              // -1: not found
  // Must be set when index is -1, because HasSubstr builds a string from it.
  const char* message{};  // part of the error when not found
};

class SelectBridge : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectBridge, FindsTheBridgeOrSaysWhatWasSearched) {
  const SelectionCase& c = GetParam();
  const auto bridges = threeBridges();
  // An error thrown here is not caught, so it fails the case by itself.
  if (c.index >= 0) {
    EXPECT_EQ(cli::selectBridge(bridges, c.bridge).index, c.index);
    return;
  }
  try {
    cli::selectBridge(bridges, c.bridge);
    // FAIL() records the failure and returns from the test, so it does not end up in the catch
    // below.
    FAIL() << "selected a bridge";
  } catch (const cli::CliError& error) {
    EXPECT_EQ(error.code(), cli::ExitCode::NotFound);
    EXPECT_THAT(error.what(), HasSubstr(c.message));
    EXPECT_THAT(error.what(), HasSubstr("(the scan found 3 bridges)"));
  }
}

// The rows fix the order in which readings are tried. "2" is the serial number of bridge 0 and
// wins over index 2, while "01" is nobody's serial number and so means index 1. "0112345678ab" has
// the shape of a MAC address but is found as a serial number. On the failing side, 3 is the first
// index past the end, and a number too long for 64 bits must give the same kind of NotFound error,
// not an overflow.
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
  // Bridge 2 now shares the address of bridge 1. Two matches must be an error that lists both
  // indexes, not a silent choice of the first.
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

// Three bridges for lists and selectors: two of the ESSID "campus", one of "Campus".
std::vector<cli::BridgeIdentity> namedBridges() {
  // Names are assigned by position, so roof-east is index 1 and roof-west index 2 here, the
  // reverse of their order in the ManyBridges tests. "Campus" differs from "campus" in case only,
  // to show that ESSIDs are compared exactly.
  auto bridges = threeBridges();
  const std::array<std::pair<const char*, const char*>, 3> names{
      {{"mast", "campus"}, {"roof-east", "campus"}, {"roof-west", "Campus"}}};
  for (std::size_t i = 0; i < bridges.size(); ++i) {
    bridges[i].station = names[i].first;
    bridges[i].essid = names[i].second;
  }
  return bridges;
}

struct ListCase {
  std::string name;
  std::string argument;
  // Expected in scan order, whatever the order of the argument.
  std::vector<int> indexes;  // empty: an error
  cli::ExitCode code = cli::ExitCode::Success;
  // Null marks a row that must succeed. The test goes by this field, not by an empty indexes, and
  // reads code only when an error is thrown.
  const char* message{};  // the whole error
};

class SelectBridges : public ::testing::TestWithParam<ListCase> {};

TEST_P(SelectBridges, PicksEachBridgeOnceInScanOrderOrSaysWhatWasSearched) {
  const ListCase& c = GetParam();
  const auto bridges = namedBridges();
  // Parsing and selecting share one try block, so a row states just the error and not which of the
  // two steps raises it.
  try {
    const cli::BridgeList list = cli::parseBridgeList(c.argument);
    std::vector<int> indexes;
    for (const cli::BridgeIdentity& bridge : cli::selectBridges(bridges, list))
      indexes.push_back(bridge.index);
    EXPECT_EQ(indexes, c.indexes);
    // Catches an error row whose selection came back empty: its indexes would match, and only the
    // message shows that a failure was due.
    EXPECT_TRUE(c.message == nullptr) << "selected bridges instead of failing";
  } catch (const cli::CliError& error) {
    // Stops here for a row that should have succeeded and prints the unexpected error, before the
    // null message reaches the comparison below.
    ASSERT_NE(c.message, nullptr) << error.what();
    EXPECT_EQ(error.code(), c.code);
    EXPECT_STREQ(error.what(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SelectBridges,
    ::testing::Values(
        ListCase{"All", "all", {0, 1, 2}}, ListCase{"AllInAnyCase", "ALL", {0, 1, 2}},
        ListCase{"ListInScanOrder", "10.0.0.21,0", {0, 2}},
        ListCase{"EachBridgeOnce", "1,hnm0123456,00:a0:f8:01:02:ff", {1}},
        // "2" is a serial number here, as in a plain BRIDGE.
        ListCase{"FormsKeepTheirRules", "2,1", {0, 1}}, ListCase{"EssidExactly", "essid=campus", {0, 1}},
        ListCase{"EssidCaseCounts", "essid=Campus", {2}},
        ListCase{"SelectorKeyInAnyCase", "ESSID=Campus", {2}},
        ListCase{"StationStar", "station=roof-*", {1, 2}},
        ListCase{"StationQuestionMarks", "station=m??t", {0}},
        ListCase{"StationSet", "station=roof-[ew]*", {1, 2}},
        ListCase{"StationNegatedSet", "station=[!r]*", {0}},
        ListCase{"StationCaseCounts",
                 "station=Roof*",
                 {},
                 cli::ExitCode::NotFound,
                 "no bridge has a station name that matches Roof* (the scan found 3 bridges)"},
        ListCase{"SelectorsAndFormsTogether", "station=mast,essid=Campus", {0, 2}},
        ListCase{"UnknownEssid",
                 "0,essid=nowhere",
                 {},
                 cli::ExitCode::NotFound,
                 "no bridge has exactly the ESSID nowhere, case included (the scan found 3 bridges)"},
        ListCase{"UnknownFormInAList",
                 "0,9",
                 {},
                 cli::ExitCode::NotFound,
                 "no bridge has index or serial number 9 (the scan found 3 bridges)"},
        ListCase{
            "EmptyEntry", "0,,1", {}, cli::ExitCode::Usage, "BRIDGE 0,,1 has an empty entry between commas"},
        ListCase{
            "TrailingComma", "0,", {}, cli::ExitCode::Usage, "BRIDGE 0, has an empty entry between commas"},
        ListCase{"UnknownSelector",
                 "mac=00a0f8000007",
                 {},
                 cli::ExitCode::Usage,
                 "BRIDGE: mac= is no selector; the selectors are all, essid=NAME and station=GLOB"},
        ListCase{"NoPattern",
                 "station=[z-a]",
                 {},
                 cli::ExitCode::Usage,
                 "station=[z-a] is not a pattern (see wbu --help)"}),
    com::test::CaseName{});

TEST(SelectBridgesOnAnEmptyScan, AllIsAnErrorOfItsOwn) {
  try {
    // An empty scan must not make "all" succeed with nothing selected. The message also says "no
    // bridges" in place of a count.
    cli::selectBridges({}, cli::parseBridgeList("all"));
    FAIL() << "selected a bridge";
  } catch (const cli::CliError& error) {
    EXPECT_EQ(error.code(), cli::ExitCode::NotFound);
    EXPECT_STREQ(error.what(), "no bridge to select for all (the scan found no bridges)");
  }
}

TEST(BridgeList, OnlyOneTermThatIsNoSelectorIsPlain) {
  // The false rows fail for two reasons: "1,2" has more than one term, while "all" and
  // "essid=campus" are single terms but selectors.
  for (const auto& [argument, plain] : std::vector<std::pair<std::string, bool>>{
           {"1", true}, {"10.0.0.3", true}, {"1,2", false}, {"all", false}, {"essid=campus", false}}) {
    EXPECT_EQ(cli::parseBridgeList(argument).plain(), plain) << argument;
  }
}

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(MatchesGlob, ShellPatternsOverWholeCharacters) {
  // In the bytes \xC3\xBC, one UTF-8 character, a hex escape runs on as long as hex digits follow.
  // "t\xC3\xBCrm" works because r is not one; a letter from a to f in its place would be drawn
  // into the escape. In "[]]" the first ] stands right after the opening bracket and so is a
  // member of the set.
  for (const GlobCase& c : {
           GlobCase{"*", "", true},
           GlobCase{"a?c", "abc", true},
           GlobCase{"a?c", "ac", false},
           GlobCase{"a*", "ba", false},  // the whole text
           GlobCase{"[a-c]x", "bx", true},
           GlobCase{"[!a-c]x", "bx", false},
           GlobCase{"[^a-c]x", "dx", true},
           GlobCase{"[]]", "]", true},
           GlobCase{"a[", "a[", true},  // a '[' that nothing closes is itself
           GlobCase{"\\*", "*", true},
           GlobCase{"\\*", "a", false},
           GlobCase{".*", "ab", false},  // no regular expression leaks through
           GlobCase{"(a|b)+", "(a|b)+", true},
           GlobCase{"t?rm", "t\xC3\xBCrm", true},  // one character, two bytes
           GlobCase{"[\xC3\xBC]", "\xC3\xBC", true},
           GlobCase{"A*", "a", false},
           GlobCase{"roof *", "roof east", true},
       }) {
    // Names pattern and text on failure, since the loop runs all rows inside one test.
    EXPECT_EQ(cli::matchesGlob(c.pattern, c.text), c.matches) << c.pattern << " against " << c.text;
  }
}

class Info : public CliFixture {};

TEST_F(Info, PrintsOneBridgeFoundByWhatIsPrintedOnIt) {
  addTwoBridges();
  // The serial number is typed in lower case but printed as the bridge reports it. Only two
  // bridges are on the segment here, so roof-east has index 1.
  const RunResult result = run({"info", "hnm0123456"});
  EXPECT_EQ(result.status, 0);
  // Comparing the whole output also shows that one plain bridge gets no heading or summary. Values
  // start in one column, two spaces after the longest label, "serial number".
  EXPECT_EQ(result.out,
            "index          1\n"
            "IP address     10.0.0.20\n"
            "MAC address    00:A0:F8:01:02:FF\n"
            "station name   roof-east\n"
            "ESSID          campus\n"
            "serial number  HNM0123456\n"
            "firmware       3.00\n");
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(Info, JsonIsTheBridgesScanEntry) {
  addTwoBridges();
  const RunResult info = run({"info", "00-a0-f8-00-00-07", "--json"});
  const RunResult scan = run({"scan", "--json"});
  ASSERT_EQ(info.status, 0);
  // scan prints an array and info a single object, so the object is compared with entry 0, which
  // is mast, the lower address. Comparing parsed values keeps spacing and key order out of the
  // test.
  EXPECT_EQ(nlohmann::json::parse(info.out), nlohmann::json::parse(scan.out)[0]);
}

TEST_F(Info, UnknownBridgeFailsWithOneLineAndTheNotFoundCode) {
  addTwoBridges();
  const RunResult result = run({"info", "10.0.0.4"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::NotFound));
  EXPECT_EQ(result.err, "wbu: no bridge has IP address 10.0.0.4 (the scan found 2 bridges)\n");
  EXPECT_EQ(result.out, "");
  // The session must be closed on the error path as well, not just after a successful run.
  EXPECT_FALSE(state.session.isOpen());
}

}  // namespace
}  // namespace wbu::testing
