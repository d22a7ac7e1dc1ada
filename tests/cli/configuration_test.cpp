// wbu get and wbu set: which path each name reaches, what is shown, and what is written.
#include "device/configuration.h"

#include <nlohmann/json.hpp>

#include "cli/error.h"
#include "cli_fixture.h"
#include "protocol/values.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The bridge records one code per data request, and the tests compare whole sequences of them, so
// both the number and the order of requests are fixed.
constexpr std::uint8_t kGet = 16;
constexpr std::uint8_t kSet = 17;
constexpr std::uint8_t kReset = 0;

// The body expected for reading a single path, made by the library's own encoder. It matches only
// requests sent with the password s3cret, the one the fixture puts in the environment.
std::vector<std::uint8_t> getBody(const device::ValuePath& path) {
  const protocol::PathItem item = device::pathItem(path);
  return protocol::encodeGetValues("s3cret", std::span(&item, 1));
}

// Like getBody, but the item also carries the new value, so a comparison checks password, path and
// value together.
std::vector<std::uint8_t> setBody(const device::ValuePath& path, std::string_view value) {
  const protocol::PathItem item = device::pathItem(path, value);
  return protocol::encodeSetValues("s3cret", std::span(&item, 1));
}

// Joins the three parts with slashes, as in lan0/ip/netmask. This is both what --path takes and
// how FakeConfiguration keys its values.
std::string pathText(const device::ValuePath& path) {
  return std::string(path.section) + "/" + std::string(path.group) + "/" + std::string(path.name);
}

// Bridge 1 on the command line is roof. Its requests are recorded in roof, and after
// holdConfiguration its answers come from configuration, where a test also finds the values
// written.
class Configuration : public CliFixture {
 protected:
  void SetUp() override { addTwoBridges(); }

  // roof-east as the bridge holds it, with the password s3cret.
  void holdConfiguration() {
    // Assigning the whole set also undoes earlier writes, which the tests that loop over several
    // runs depend on.
    configuration.values = {
        {"system/configure/password", "s3cret"},
        {"lan0/hardware/station name", "roof-east"},
        {"lan0/hardware/ESSID", "campus"},
        {"lan0/hardware/channel", "6"},
        {"lan0/ip/ip address", "10.0.0.20"},
        {"lan0/ip/netmask", "255.255.255.0"},
        {"lan0/ip/gateway", "none"},
        {"lan0/hardware/enable encryption", "yes"},
        {"lan0/encryption/transmit key", "2"},
        {"lan0/encryption/encryption key 1", "0x1111111111"},
        {"lan0/encryption/encryption key 2", "0x2222222222"},
        {"lan0/encryption/encryption key 3", "0x3333333333"},
        {"lan0/encryption/encryption key 4", "0x4444444444"},
        {"lan0/hardware/transmit rate", "1 2 5 11"},
        {"lan0/hardware/medium reservation", "none"},
        {"lan0/hardware/antenna diversity", "on"},
    };
    // The answer works on configuration itself, not on a copy: tests change the password or the
    // refused paths after this call, and read written values back from it.
    roof->answer = configuration.answer();
  }

  // Codes and bodies are cleared together so that one index means the same request in both.
  void forget() {
    roof->dataRequestBodies.clear();
    roof->dataRequestCodes.clear();
  }

  // Gives the commands the password without an option. A test that needs another password sets the
  // variable again for its own scope.
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};
  FakeConfiguration configuration;
};

struct ValueCase {
  std::string name;
  std::string shortName;  // empty: reached with --path
  device::ValuePath path;
  // When false, get must still work but set has to refuse the value before it sends a data
  // request.
  bool writable;
  std::string newValue = "new value";  // one the configuration dialog takes as it is
};

class ValueName : public Configuration, public ::testing::WithParamInterface<ValueCase> {};

// The table against the library's own paths: each value is read and written at its path, and
// nothing else is sent but the password test.
TEST_P(ValueName, ReadsAndWritesItsPath) {
  const ValueCase& c = GetParam();
  const std::string path = pathText(c.path);
  // Answers every read with "old" and its ending zero byte, whatever the path or password, and
  // everything else with a single zero byte. As a wrong path would be answered too, the recorded
  // bodies are what prove the path.
  roof->answer = [](std::uint8_t code, std::span<const std::uint8_t>) {
    return code == kGet ? std::vector<std::uint8_t>{'o', 'l', 'd', 0} : std::vector<std::uint8_t>{0};
  };
  // Without --show-keys the four keys would not be asked for, and their cases would see no read of
  // the value.
  std::vector<std::string> get{"get", "1", "--show-keys"};
  // Keeps the restart out of the codes expected below.
  std::vector<std::string> set{"set", "1", "--no-reset"};
  if (c.shortName.empty()) {
    get.insert(get.end(), {"--path", path});
    set.insert(set.end(), {"--path", path + "=" + c.newValue});
  } else {
    get.push_back(c.shortName);
    set.push_back(c.shortName + "=" + c.newValue);
  }

  const RunResult read = run(get);
  ASSERT_EQ(read.status, 0) << read.err;
  // The value is labelled the way it was asked for: by its short name, or by its path if it has
  // none.
  EXPECT_EQ(read.out, (c.shortName.empty() ? path : c.shortName) + "  old\n");
  // The first read is the password test, the second the value itself.
  EXPECT_EQ(roof->dataRequestCodes, (std::vector<std::uint8_t>{kGet, kGet}));
  EXPECT_EQ(roof->dataRequestBodies.back(), getBody(c.path));

  // The indexes used below count from the password test of the set command, so the requests of get
  // have to go first.
  forget();
  const RunResult written = run(set);
  if (!c.writable) {
    EXPECT_EQ(written.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(written.err, HasSubstr("can be read but not written"));
    // Not even the password test is sent for a value that can only be read.
    EXPECT_TRUE(roof->dataRequestBodies.empty());
    return;
  }
  ASSERT_EQ(written.status, 0) << written.err;
  // The password test, the current value, then the write. The write takes place because no case's
  // new value is "old"; an equal value would be left alone.
  EXPECT_EQ(roof->dataRequestCodes, (std::vector<std::uint8_t>{kGet, kGet, kSet}));
  EXPECT_EQ(roof->dataRequestBodies[1], getBody(c.path));
  EXPECT_EQ(roof->dataRequestBodies[2], setBody(c.path, c.newValue));
}

// The new values are already in the form the dialog writes, such as a key in capital digits,
// because the body sent is compared with the text as typed. Key4 covers the long key of 26
// hexadecimal digits, the other three the short one of 10. The last five cases have no short name
// and go through --path.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueName,
    ::testing::Values(
        ValueCase{"StationName", "station-name", device::paths::kStationName, true},
        ValueCase{"Essid", "essid", device::paths::kEssid, true},
        ValueCase{"Channel", "channel", device::paths::kChannel, true, "11"},
        ValueCase{"Ip", "ip", device::paths::kIpAddress, true, "10.0.0.30"},
        ValueCase{"Netmask", "netmask", device::paths::kNetmask, true, "255.255.0.0"},
        ValueCase{"Gateway", "gateway", device::paths::kGateway, true, "10.0.0.254"},
        ValueCase{"Encryption", "encryption", device::paths::kEnableEncryption, true, "no"},
        ValueCase{"TxKey", "tx-key", device::paths::kTransmitKey, true, "3"},
        ValueCase{"Key1", "key1", {"lan0", "encryption", "encryption key 1"}, true, "0x0102030405"},
        ValueCase{"Key2", "key2", {"lan0", "encryption", "encryption key 2"}, true, "0x0102030405"},
        ValueCase{"Key3", "key3", {"lan0", "encryption", "encryption key 3"}, true, "0x0102030405"},
        ValueCase{
            "Key4", "key4", {"lan0", "encryption", "encryption key 4"}, true, "0x0102030405060708090A0B0C0D"},
        ValueCase{"Rates", "rates", device::paths::kTransmitRate, true, "1 2 5 11"},
        ValueCase{"Rts", "rts", device::paths::kMediumReservation, true, "1000"},
        ValueCase{"OperatingMode", "", device::paths::kOperatingMode, true},
        ValueCase{"AntennaDiversity", "", device::paths::kAntennaDiversity, true},
        ValueCase{"MacAddress", "", device::paths::kMacAddress, true},
        ValueCase{"Broadcast", "", device::paths::kBroadcast, false},
        ValueCase{"Route", "", device::paths::kRoute, false}),
    com::test::CaseName{});

TEST_F(Configuration, GetShowsTheManagersValuesWithTheKeysHidden) {
  holdConfiguration();
  // Picks the bridge by its serial number instead of its place in the list. With no names given,
  // get shows the fourteen values that have a short name.
  const RunResult result = run({"get", "HNM0123456"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "station-name  roof-east\n"
            "essid         campus\n"
            "channel       6\n"
            "ip            10.0.0.20\n"
            "netmask       255.255.255.0\n"
            "gateway       none\n"
            "encryption    yes\n"
            "tx-key        2\n"
            "key1          (hidden, --show-keys)\n"
            "key2          (hidden, --show-keys)\n"
            "key3          (hidden, --show-keys)\n"
            "key4          (hidden, --show-keys)\n"
            "rates         1 2 5 11\n"
            "rts           none\n");
  // Hidden keys are not even asked for: the password test and ten reads.
  EXPECT_EQ(roof->dataRequestCodes.size(), 11u);
  EXPECT_EQ(result.err, "");
  // The command closes the session it opened, so nothing stays open once it has returned.
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(Configuration, GetJsonIsKeyedByNamesAndPaths) {
  holdConfiguration();
  // The path is typed with other capitals than the table has, and channel is given twice, to show
  // that neither changes the keys of the output.
  const std::vector<std::string> arguments{
      "get", "1", "channel", "key2", "--path", "LAN0/hardware/Antenna Diversity", "channel", "--json"};
  // A hidden key is null in JSON, not the "(hidden, --show-keys)" text of the plain output, so it
  // cannot be mistaken for a value.
  const RunResult hidden = run(arguments);
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  // Each value once, in the order given; a path keyed as the table spells it.
  EXPECT_EQ(
      hidden.out,
      "{\n  \"channel\": \"6\",\n  \"key2\": null,\n  \"lan0/hardware/antenna diversity\": \"on\"\n}\n");

  std::vector<std::string> showing = arguments;
  showing.push_back("--show-keys");
  const RunResult shown = run(showing);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(nlohmann::json::parse(shown.out).at("key2"), "0x2222222222");
}

// The duplicate case gives the channel once by short name and once by path: the two are recognised
// as one value because they reach the same path. The byte 0xFF cannot occur in UTF-8, so that
// essid is refused as text.
TEST_F(Configuration, NamesAreCheckedBeforeAnyTraffic) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  for (const Case& c : {
           Case{{"get", "1", "frequency"}, "no value is named frequency; the names are station-name, essid,"},
           Case{{"get", "1", "--path", "lan0/hardware/frequency"},
                "no method of the interface reaches the path lan0/hardware/frequency; the paths it reaches "
                "are "
                "lan0/hardware/station name,"},
           Case{{"get", "1", "--path", "system/configure/password"}, "use wbu passwd"},
           Case{{"set", "1", "--path", "system/configure/password=x"}, "use wbu passwd"},
           Case{{"set", "1", "--path", "lan0/ip/route=x"}, "lan0/ip/route can be read but not written"},
           Case{{"set", "1", "channel"}, "expected NAME=VALUE, not channel"},
           Case{{"set", "1", "channel=6", "--path", "lan0/hardware/channel=7"},
                "channel (lan0/hardware/channel) is given more than once"},
           Case{{"set", "1", "essid=\xFF"}, "the new essid is not UTF-8 text"},
           Case{{"set", "1"}, "nothing to set"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(result.err, oneErrorLine());
    // A part is enough here: the messages for unknown names and paths go on to list the valid
    // ones, and that list is left open.
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // Stricter than a look at the bridge's data requests: nothing at all went out on the segment,
    // the scan included.
    EXPECT_TRUE(segment.sent().empty());
  }
}

// What the configuration dialog refuses, set refuses with the dialog's words before any traffic,
// also when the value is reached by its path or follows values that pass.
TEST_F(Configuration, SetRefusesWhatTheDialogRefusesBeforeAnyTraffic) {
  struct Case {
    // The arguments after the bridge number, so --path and its assignment are two entries.
    std::vector<std::string> assignments;
    std::string message;
  };
  // Shared by the short name and the path: the message names both, whichever of them was typed.
  const std::string invalidIp = "wbu: ip (lan0/ip/ip address): You have specified an invalid IP Address.\n";
  const std::string invalidGateway =
      "wbu: gateway (lan0/ip/gateway): You have specified an invalid Gateway.\n";
  // Several cases sit just past a limit: channel 15 of 14, transmit key 5 of 4, an essid of 33
  // characters where 32 fit. In the case with three assignments the first two are good, which
  // shows that all are checked before the first is sent. In the last case s3cret takes 7 bytes
  // with its ending zero, leaving 1430 for the value, so 1431 is one too many.
  for (const Case& c : {
           Case{{"ip=300.1.1.1"}, invalidIp},
           Case{{"ip=10.1.1.0"}, invalidIp},
           Case{{"--path", "lan0/ip/ip address=300.1.1.1"}, invalidIp},
           Case{{"station-name=roof-west", "channel=6", "ip=300.1.1.1"}, invalidIp},
           Case{{"netmask=255.0.255.0"},
                "wbu: netmask (lan0/ip/netmask): You have specified an invalid Subnet Mask.\n"},
           Case{{"gateway=10..."}, invalidGateway},
           // Text no typing into the boxes could give.
           Case{{"gateway=300.1.1.1"}, invalidGateway},
           Case{{"rates="},
                "wbu: rates (lan0/hardware/transmit rate): You must select at least one transmit rate.\n"},
           Case{{"rates=1 3"},
                "wbu: rates (lan0/hardware/transmit rate): the rates are 1, 2, 5 (for 5.5 Mbps) and 11, "
                "separated by spaces\n"},
           Case{{"rts=2000"},
                "wbu: rts (lan0/hardware/medium reservation): the RTS threshold is none or a number of bytes "
                "from 0 to 1528\n"},
           Case{{"channel=15"}, "wbu: channel (lan0/hardware/channel): a channel is a number from 1 to 14\n"},
           Case{{"key1=0x0000000000"},
                "wbu: key1 (lan0/encryption/encryption key 1): This encryption key is invalid. (a key is 0x "
                "and 10 (40-bit) or 26 (128-bit) hexadecimal digits, not all zero)\n"},
           Case{{"tx-key=5"},
                "wbu: tx-key (lan0/encryption/transmit key): the transmit key is 1, 2, 3 or 4\n"},
           Case{{"essid=" + std::string(33, 'e')},
                "wbu: essid (lan0/hardware/ESSID): The WLAN Service Area you specified is invalid. (a WLAN "
                "service area is at most 32 characters long)\n"},
           // What the component would send as "?" or a bridge cannot hold: refused as typed, by every
           // value, with or without a rule of the dialog.
           Case{{"station-name=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
                "wbu: station-name (lan0/hardware/station name): A bridge cannot hold the character "
                "\"\xE6\x97\xA5\" (U+65E5). Use only the characters of Windows-1252 (Western European).\n"},
           Case{{"station-name=a\nb"},
                "wbu: station-name (lan0/hardware/station name): A bridge setting cannot hold a control "
                "character such as a line break or a tab (U+000A here).\n"},
           Case{
               {"essid=\x1B[31mred"},
               "wbu: essid (lan0/hardware/ESSID): A bridge setting cannot hold a control character such as a "
               "line break or a tab (U+001B here).\n"},
           Case{
               {"--path", "lan0/hardware/operating mode=\xD0\xBF"},
               "wbu: lan0/hardware/operating mode: A bridge cannot hold the character \"\xD0\xBF\" (U+043F). "
               "Use only the characters of Windows-1252 (Western European).\n"},
           Case{{"--path", "lan0/hardware/antenna diversity=on\a"},
                "wbu: lan0/hardware/antenna diversity: A bridge setting cannot hold a control character such "
                "as a line break or a tab (U+0007 here).\n"},
           // With the password s3cret: the password, the path and the value share one request.
           Case{{"--path", "lan0/hardware/operating mode=" + std::string(1431, 'm')},
                "wbu: lan0/hardware/operating mode: the new value has 1431 characters, more than one request "
                "has room for with this password (1430)\n"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.assignments));
    std::vector<std::string> arguments{"set", "1"};
    arguments.insert(arguments.end(), c.assignments.begin(), c.assignments.end());
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    // Compared whole, so the message must be the only one, even where values that pass come before
    // the bad one.
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(segment.sent().empty());
  }
}

// The longest password and a value that fills the rest of the request: sent whole. One more
// character would not fit, and the component would send nothing at all.
TEST_F(Configuration, AValueThatFillsOneRequestIsWrittenWhole) {
  holdConfiguration();
  const std::string longest(431, 'p');
  // The bridge has to hold the same long password, or the run would end at the password test.
  configuration.values["system/configure/password"] = longest;
  // The set command reads the current value before it writes, and holdConfiguration has none for
  // this path.
  configuration.values["lan0/hardware/operating mode"] = "old";
  // Replaces the fixture's s3cret for this test, as the space left for a value depends on the
  // length of the password.
  const com::test::ScopedEnv variable("WBU_PASSWORD", longest);
  // The password takes 432 bytes with its ending zero, and lan0, hardware and operating mode take
  // 5, 9 and 15 with theirs. With the two single bytes that makes 463, so 1005 characters are left
  // for the value.
  const std::size_t room = 1468 - (432 + 5 + 9 + 1 + 15 + 1);
  const RunResult filled =
      run({"set", "1", "--no-reset", "--path", "lan0/hardware/operating mode=" + std::string(room, 'm')});
  ASSERT_EQ(filled.status, 0) << filled.err;
  EXPECT_EQ(configuration.values["lan0/hardware/operating mode"], std::string(room, 'm'));

  // The run that succeeded has already sent requests, so the refused one is checked by the count
  // staying the same, not by an empty record.
  const std::size_t sent = segment.sent().size();
  const RunResult over =
      run({"set", "1", "--no-reset", "--path", "lan0/hardware/operating mode=" + std::string(room + 1, 'm')});
  EXPECT_EQ(over.status, static_cast<int>(cli::ExitCode::Usage));
  EXPECT_EQ(over.err, "wbu: lan0/hardware/operating mode: the new value has " + std::to_string(room + 1) +
                          " characters, more than one request has room for with this password (" +
                          std::to_string(room) + ")\n");
  EXPECT_EQ(segment.sent().size(), sent) << "refused before the scan";
}

// An accepted value is written, and compared with the bridge's, in the form the dialog writes:
// a gateway of empty boxes is "none" and a channel "06" is "6", both as the bridge holds them.
TEST_F(Configuration, SetWritesValuesInTheDialogsForm) {
  holdConfiguration();
  forget();
  // Each value is spelt differently from the form that is written. The last box 010 comes out as
  // decimal 10, not as octal 8; the rates are put in ascending order; the key gets capital digits;
  // and 0100 loses its leading zero.
  const RunResult result =
      run({"set", "1", "ip=10.0.0.010", "gateway=...", "rates=11 2", "channel=06", "key1=0x0a0b0c0d0e",
           "--path", "lan0/hardware/medium reservation=0100", "--no-reset"});
  ASSERT_EQ(result.status, 0) << result.err;

  // The password test, the six current values, the four that differ.
  EXPECT_EQ(roof->dataRequestCodes,
            (std::vector<std::uint8_t>{kGet, kGet, kGet, kGet, kGet, kGet, kGet, kSet, kSet, kSet, kSet}));
  EXPECT_EQ(configuration.values["lan0/ip/ip address"], "10.0.0.10");
  EXPECT_EQ(configuration.values["lan0/ip/gateway"], "none");
  EXPECT_EQ(configuration.values["lan0/hardware/transmit rate"], "2 11");
  EXPECT_EQ(configuration.values["lan0/hardware/channel"], "6");
  EXPECT_EQ(configuration.values["lan0/encryption/encryption key 1"], "0x0A0B0C0D0E");
  EXPECT_EQ(configuration.values["lan0/hardware/medium reservation"], "100");
  // A value given by its path is labelled with the path, although this one also has the short name
  // rts. That label has 32 characters, so the values start two further on, at 34. For a key only
  // the fact of a change is shown.
  EXPECT_EQ(result.out,
            "ip                                10.0.0.20 -> 10.0.0.10\n"
            "gateway                           none (unchanged)\n"
            "rates                             1 2 5 11 -> 2 11\n"
            "channel                           6 (unchanged)\n"
            "key1                              changed\n"
            "lan0/hardware/medium reservation  none -> 100\n"
            "bridge 1 (10.0.0.20, serial HNM0123456) was not restarted (--no-reset): it takes new network "
            "settings at its next start\n");
}

TEST_F(Configuration, SetWritesWhatDiffersInTheGivenOrderThenRestarts) {
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "restart" : "--no-reset");
    // Puts back the values the first round wrote. Otherwise the second round would find nothing
    // that differs and write nothing.
    holdConfiguration();
    forget();
    // The essid is the one the bridge already holds. It is read like the others but not written,
    // which leaves three writes for four assignments.
    std::vector<std::string> arguments{
        "set", "1", "station-name=roof-west", "essid=campus", "key1=0xAAAAAAAAAA", "channel=11"};
    if (!restart) arguments.push_back("--no-reset");
    const RunResult result = run(arguments);
    ASSERT_EQ(result.status, 0) << result.err;

    // The password test, the four current values, the three that differ, the restart.
    std::vector<std::uint8_t> codes{kGet, kGet, kGet, kGet, kGet, kSet, kSet, kSet};
    // The restart comes after the last write, so the bridge starts again with all the new values
    // in place.
    if (restart) codes.push_back(kReset);
    EXPECT_EQ(roof->dataRequestCodes, codes);
    // Index 0 is the password test and 1 to 4 are the reads, so the writes begin at 5. They follow
    // the order of the command line, with essid left out.
    EXPECT_EQ(roof->dataRequestBodies[5], setBody(device::paths::kStationName, "roof-west"));
    EXPECT_EQ(roof->dataRequestBodies[6],
              setBody({"lan0", "encryption", "encryption key 1"}, "0xAAAAAAAAAA"));
    EXPECT_EQ(roof->dataRequestBodies[7], setBody(device::paths::kChannel, "11"));
    // With --no-reset there are only eight requests, and index 8 would lie past the end.
    if (restart) {
      // A restart request carries nothing but the password and its ending zero byte.
      EXPECT_EQ(roof->dataRequestBodies[8], (std::vector<std::uint8_t>{'s', '3', 'c', 'r', 'e', 't', 0}));
    }

    EXPECT_EQ(result.out,
              "station-name  roof-east -> roof-west\n"
              "essid         campus (unchanged)\n"
              "key1          changed\n"
              "channel       6 -> 11\n" +
                  std::string(
                      restart ? "bridge 1 (10.0.0.20, serial HNM0123456) restarts now; new network settings "
                                "take effect once it is back\n"
                              : "bridge 1 (10.0.0.20, serial HNM0123456) was not restarted (--no-reset): "
                                "it takes new network settings at its next start\n"));
    // The old key must not leak into the output either, since a key is hidden even while it is
    // being replaced.
    EXPECT_THAT(result.out, Not(HasSubstr("0x1111111111")));
    EXPECT_EQ(configuration.values["lan0/hardware/channel"], "11");
  }
}

TEST_F(Configuration, SetStopsAtTheFirstRefusalAndNamesIt) {
  struct Case {
    const char* refused;
    std::size_t writes;  // attempted, the refused one included
    const char* message;
  };
  // The assignments go out as station-name, channel, ip. Refusing the channel therefore means two
  // attempts, with station-name already written; refusing station-name means one, with nothing
  // written.
  for (const Case& c : {
           Case{"lan0/hardware/channel", 2,
                "refused the new channel (lan0/hardware/channel); written before it: station-name; the "
                "bridge was "
                "not restarted"},
           Case{"lan0/hardware/station name", 1,
                "refused the new station-name (lan0/hardware/station name); nothing was written; the bridge "
                "was not "
                "restarted"},
       }) {
    SCOPED_TRACE(c.refused);
    // The first case leaves roof-west on the bridge. Without this reset, the second would find
    // station-name unchanged, skip its write and miss the refusal it is about.
    holdConfiguration();
    configuration.refusedWrites = {c.refused};
    forget();
    const RunResult result = run({"set", "1", "station-name=roof-west", "channel=11", "ip=10.0.0.30"});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Refused));
    EXPECT_EQ(result.err, "wbu: bridge 1 (10.0.0.20, serial HNM0123456) " + std::string(c.message) + "\n");
    // The table of changes is not printed after a refusal; what was written before it is told in
    // the error line alone.
    EXPECT_EQ(result.out, "");
    // The password test and the current values of the three assignments. All of them are read
    // before the first write, so a refusal does not shorten this part.
    std::vector<std::uint8_t> codes{kGet, kGet, kGet, kGet};
    codes.insert(codes.end(), c.writes, kSet);
    // The sequence ends with the refused write: no later value is tried and no restart follows.
    EXPECT_EQ(roof->dataRequestCodes, codes);
    EXPECT_EQ(configuration.values["lan0/ip/ip address"], "10.0.0.20");
  }
}

}  // namespace
}  // namespace wbu::testing
