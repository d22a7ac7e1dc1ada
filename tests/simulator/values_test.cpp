// Configuration values, password, restart and factory defaults, through Engine::handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/requests.h"
#include "engine/settings.h"
#include "engine_fixture.h"
#include "protocol/byte_reader.h"

namespace wbu::sim {
namespace {

using namespace test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Status bytes as they come back from set(), where 0 means stored. They are kept as plain bytes so
// that they compare directly with the std::uint8_t that set() returns.
constexpr std::uint8_t kValueRefused = static_cast<std::uint8_t>(DeviceStatus::ValueRefused);
constexpr std::uint8_t kUnknownValue = static_cast<std::uint8_t>(DeviceStatus::UnknownValue);

// Every path of the library's table, across both sections and all four groups.
const std::vector<std::string> kLibraryPaths{
    "lan0/hardware/ESSID",
    "lan0/hardware/operating mode",
    "lan0/hardware/medium reservation",
    "lan0/hardware/transmit rate",
    "lan0/hardware/antenna diversity",
    "lan0/hardware/channel",
    "lan0/hardware/mac address",
    "lan0/hardware/enable encryption",
    "lan0/hardware/station name",
    "lan0/ip/ip address",
    "lan0/ip/netmask",
    "lan0/ip/gateway",
    "lan0/ip/broadcast",
    "lan0/ip/route",
    "lan0/encryption/transmit key",
    "lan0/encryption/encryption key 1",
    "lan0/encryption/encryption key 2",
    "lan0/encryption/encryption key 3",
    "lan0/encryption/encryption key 4",
    "system/configure/password",
};

using Values = OneBridge;

// The answer is positional: values[i] belongs to kLibraryPaths[i]. valueProblem judges each
// factory value and gets the fixture's channel map as well, because which channels are valid
// depends on the bridge. A std::nullopt means that it has no objection.
TEST_F(Values, FactorySettingsAnswerEveryPathOfTheLibrarysTableInOneRead) {
  const auto values = get(kLibraryPaths);
  // This must stop the test when the sizes differ, since the loop indexes both lists with one
  // counter and the checks after it use fixed positions up to 19.
  ASSERT_EQ(values.size(), kLibraryPaths.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(valueProblem(kLibraryPaths[i], values[i], config.channels), std::nullopt)
        << kLibraryPaths[i] << " = \"" << values[i] << "\"";
  }
  // The fixed indexes follow the order of kLibraryPaths: 0 is the ESSID, 5 the channel, 6 the MAC
  // address, 8 the station name, 9 the IP address and 19 the password. A path inserted in the
  // middle of that list shifts them.
  EXPECT_EQ(values[0], config.essid);
  EXPECT_EQ(values[5], "1");
  EXPECT_EQ(values[6], formatMac(config.mac));
  EXPECT_EQ(values[8], config.station);
  EXPECT_EQ(values[9], formatIp(config.ip));
  EXPECT_EQ(values[19], "public") << "the bridge tells its password to whoever knows it";
}

TEST_F(Values, UnknownPathReadsAsAnEmptyTextInItsPlace) {
  // One unknown path does not fail the whole read. Three paths still give three texts with the
  // middle one empty, so the values after it keep their positions.
  EXPECT_THAT(get({"lan0/hardware/ESSID", "lan0/hardware/colour", "lan0/hardware/channel"}),
              ElementsAre(config.essid, "", "1"));
  // Alone it is one zero byte, which the library reads as an empty success.
  EXPECT_THAT(ask(16, protocol::encodeGetValues("public", std::vector{item("wlan9/radio/x")})),
              ElementsAre(0));
}

TEST_F(Values, AnswerThatWouldNotFitOneReplyIsRefused) {
  // 32 characters is the longest ESSID that ValueChecks sees accepted. With its closing zero each
  // answer takes 33 bytes, and 200 of them make the 6600.
  reconfigure([](BridgeConfig& c) { c.essid = std::string(32, 'E'); });
  const std::vector<protocol::PathItem> many(200, item("lan0/hardware/ESSID"));  // 6600 bytes of answer
  // The refusal is the status byte alone, with no part of the values that would still have fitted.
  EXPECT_THAT(ask(16, protocol::encodeGetValues("public", many)),
              ElementsAre(static_cast<std::uint8_t>(DeviceStatus::AnswerTooLong)));
}

TEST_F(Values, WrittenValuesAcrossSectionsAndGroupsReadBackAndAreLogged) {
  // One request mixes three groups and five kinds of value, so a single status of 0 has to stand
  // for the whole list.
  EXPECT_EQ(
      set({item("lan0/hardware/channel", "11"), item("lan0/hardware/transmit rate", "1 2"),
           item("lan0/ip/gateway", "10.0.0.1"), item("lan0/encryption/encryption key 2", "0x0123456789"),
           item("lan0/hardware/enable encryption", "yes")}),
      0);
  EXPECT_THAT(get({"lan0/hardware/channel", "lan0/hardware/transmit rate", "lan0/ip/gateway",
                   "lan0/encryption/encryption key 2", "lan0/hardware/enable encryption"}),
              ElementsAre("11", "1 2", "10.0.0.1", "0x0123456789", "yes"));
  const std::string log = eventLog();
  EXPECT_THAT(log, HasSubstr("lan0/hardware/channel changed to \"11\""));
  // The line break right after "changed" is the point of this check: an ordinary value such as the
  // channel is logged with its new text, a key only with the fact that it changed.
  EXPECT_THAT(log, HasSubstr("lan0/encryption/encryption key 2 changed\n"));
  // The digits are searched for without their 0x prefix, so the key would be found in the log in
  // either form.
  EXPECT_THAT(log, Not(HasSubstr("0123456789"))) << "keys stay out of the log";
}

// An unknown path also reads as an empty text, so the read alone proves little. The status 0 from
// set() is what shows that the path exists and accepts the empty value.
TEST_F(Values, EmptyValueIsWrittenAndRead) {
  EXPECT_EQ(set({item("lan0/hardware/station name", "")}), 0);
  EXPECT_EQ(get1("lan0/hardware/station name"), "");
}

// One write and its expected outcome. PrintTo is found by GoogleTest through the argument's type
// and makes a failure show the path and value instead of raw bytes.
struct ValueCase {
  const char* path;
  std::string value;
  bool accepted;
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.path << " = \"" << c.value << "\""; }
};

class ValueChecks : public OneBridge, public ::testing::WithParamInterface<ValueCase> {};

// Each case runs on its own fresh fixture, so an accepted password or address cannot disturb the
// next case. The old value is read first because a refused write is proved by two things: its
// status, and a second read that equals the first.
TEST_P(ValueChecks, AcceptedValueIsStoredRefusedOneLeavesTheOldValue) {
  const std::string path = GetParam().path;
  const std::string before = get1(path);
  const std::uint8_t status = set({item(path, GetParam().value)});
  if (GetParam().accepted) {
    EXPECT_EQ(status, 0);
    // A new password is the one to read with.
    const std::string password = path == paths::kPassword ? GetParam().value : "public";
    // For the password path the read must already use the new value, since the write changes what
    // the next request has to carry. For the other paths "public" still holds.
    EXPECT_EQ(get({path}, password).at(0), GetParam().value);
  } else {
    EXPECT_EQ(status, kValueRefused);
    EXPECT_EQ(get1(path), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ValueChecks,
    ::testing::Values(
        ValueCase{"lan0/ip/ip address", "192.168.10.200", true},
        ValueCase{"lan0/ip/ip address", "10.1.2", false},
        ValueCase{"lan0/ip/ip address", "10.1.2.256", false},
        ValueCase{"lan0/ip/ip address", "a.b.c.d", false}, ValueCase{"lan0/ip/ip address", "0.0.0.0", false},
        ValueCase{"lan0/ip/ip address", "", false}, ValueCase{"lan0/ip/netmask", "255.255.240.0", true},
        ValueCase{"lan0/ip/netmask", "255.255.255.255", true},
        ValueCase{"lan0/ip/netmask", "255.0.255.0", false}, ValueCase{"lan0/ip/netmask", "0.0.0.0", false},
        ValueCase{"lan0/ip/netmask", "255.255.255", false}, ValueCase{"lan0/ip/gateway", "none", true},
        ValueCase{"lan0/ip/gateway", "10.0.0.254", true}, ValueCase{"lan0/ip/gateway", "None", false},
        ValueCase{"lan0/ip/gateway", "10.0.0", false}, ValueCase{"lan0/hardware/channel", "13", true},
        ValueCase{"lan0/hardware/channel", "14", false},  // the fixture's bridge has channels 1 to 13
        ValueCase{"lan0/hardware/channel", "0", false}, ValueCase{"lan0/hardware/channel", "06", false},
        ValueCase{"lan0/hardware/channel", "6 ", false}, ValueCase{"lan0/hardware/channel", "-1", false},
        ValueCase{"lan0/hardware/transmit rate", "1 2 5 11", true},
        ValueCase{"lan0/hardware/transmit rate", "11", true},
        ValueCase{"lan0/hardware/transmit rate", "1 5", true},
        ValueCase{"lan0/hardware/transmit rate", "2 1", false},
        ValueCase{"lan0/hardware/transmit rate", "1 1", false},
        ValueCase{"lan0/hardware/transmit rate", "1  2", false},
        ValueCase{"lan0/hardware/transmit rate", " 1", false},
        ValueCase{"lan0/hardware/transmit rate", "1 ", false},
        ValueCase{"lan0/hardware/transmit rate", "5.5", false},
        ValueCase{"lan0/hardware/transmit rate", "3", false},
        ValueCase{"lan0/hardware/transmit rate", "", false},
        ValueCase{"lan0/hardware/medium reservation", "none", true},
        ValueCase{"lan0/hardware/medium reservation", "0", true},
        ValueCase{"lan0/hardware/medium reservation", "1528", true},
        ValueCase{"lan0/hardware/medium reservation", "1529", false},
        ValueCase{"lan0/hardware/medium reservation", "0100", false},
        ValueCase{"lan0/hardware/medium reservation", "-1", false},
        ValueCase{"lan0/hardware/enable encryption", "yes", true},
        ValueCase{"lan0/hardware/enable encryption", "YES", false},
        ValueCase{"lan0/encryption/transmit key", "4", true},
        ValueCase{"lan0/encryption/transmit key", "0", false},
        ValueCase{"lan0/encryption/transmit key", "5", false},
        ValueCase{"lan0/encryption/encryption key 1", "0x0123456789", true},
        ValueCase{"lan0/encryption/encryption key 4", "0xABCDEF0123456789ABCDEF0123", true},
        ValueCase{"lan0/encryption/encryption key 3", "0xabcdef0123", true},
        ValueCase{"lan0/encryption/encryption key 1", "0x012345678", false},
        ValueCase{"lan0/encryption/encryption key 1", "0x01234567890", false},
        ValueCase{"lan0/encryption/encryption key 1", "0123456789AB", false},
        ValueCase{"lan0/encryption/encryption key 1", "0xG123456789", false},
        ValueCase{"lan0/hardware/ESSID", std::string(32, 'n'), true},
        ValueCase{"lan0/hardware/ESSID", std::string(33, 'n'), false},
        ValueCase{"lan0/hardware/ESSID", "", true},
        ValueCase{"lan0/hardware/station name", std::string(33, 'n'), false},
        ValueCase{"lan0/hardware/mac address", "02:00:5E:00:00:01", true},
        ValueCase{"lan0/hardware/mac address", "01:00:5E:00:00:01", false},
        ValueCase{"lan0/hardware/mac address", "02:00:5E:00:00", false},
        ValueCase{"lan0/hardware/operating mode", "ad-hoc", true},
        ValueCase{"lan0/hardware/operating mode", "master", false},
        ValueCase{"lan0/hardware/antenna diversity", "no", true},
        ValueCase{"lan0/hardware/antenna diversity", "maybe", false},
        ValueCase{"lan0/ip/broadcast", "no", true}, ValueCase{"lan0/ip/route", "on", false},
        ValueCase{"system/configure/password", "fifteen chars..", true},
        ValueCase{"system/configure/password", "sixteen chars...", false}),
    [](const auto& testCase) {
      // GoogleTest needs unique names, and many rows share a path, so the index is appended: the
      // first netmask row, at index 6, becomes lan0_ip_netmask_6.
      std::string name = std::string(testCase.param.path) + "_" + std::to_string(testCase.index);
      // Slashes, spaces and hyphens are not allowed in test names. The cast matters because
      // std::isalnum is undefined for a negative char.
      for (auto& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A list is applied in order and is not rolled back. Channel 6 is stored, transmit key 9 is
// refused and ends the list, and the station name behind it keeps its factory text although the
// new one would be acceptable.
TEST_F(Values, FirstRefusedItemStopsTheListAndWhatCameBeforeItStays) {
  EXPECT_EQ(set({item("lan0/hardware/channel", "6"), item("lan0/encryption/transmit key", "9"),
                 item("lan0/hardware/station name", "not reached")}),
            kValueRefused);
  EXPECT_THAT(get({"lan0/hardware/channel", "lan0/encryption/transmit key", "lan0/hardware/station name"}),
              ElementsAre("6", "1", config.station));
}

// A path that does not exist gives a different status from a bad value on a known path. A known
// path with a qualifier counts as unknown too, even though channel 6 would be accepted without it,
// and nothing is stored.
TEST_F(Values, UnknownPathOrAQualifierIsRefusedWithItsOwnStatus) {
  EXPECT_EQ(set({item("lan0/hardware/colour", "red")}), kUnknownValue);
  auto qualified = item("lan0/hardware/channel", "6");
  qualified.qualifier = "radio0";
  EXPECT_EQ(set({qualified}), kUnknownValue);
  EXPECT_EQ(get1("lan0/hardware/channel"), "1");
}

TEST_F(Values, ChannelMustBeOneOfTheBridgesOwn) {
  // Bit n of the map stands for channel n + 1: 0x0421 has bits 0, 5 and 10 set. Channel 2 lies
  // between two valid ones, so a mere range check from lowest to highest would wrongly accept it.
  reconfigure([](BridgeConfig& c) { c.channels = ChannelMap{0x0421}; });  // 1, 6 and 11
  EXPECT_EQ(set({item("lan0/hardware/channel", "6")}), 0);
  EXPECT_EQ(set({item("lan0/hardware/channel", "2")}), kValueRefused);
  EXPECT_EQ(get1("lan0/hardware/channel"), "6");
}

// Identity, restart and defaults.

TEST_F(Values, WrittenIdentityReadsBackAtOnceButShowsInDiscoveryOnlyAfterTheRestart) {
  // Reads answer from the stored settings, while discovery answers from those the bridge started
  // with. The test writes four identity values, sees the two views differ, and then restarts to
  // bring them together.
  ASSERT_EQ(
      set({item("lan0/hardware/station name", "east gate"), item("lan0/hardware/ESSID", "harbour"),
           item("lan0/hardware/mac address", "02:AA:BB:CC:DD:EE"), item("lan0/ip/ip address", "10.9.8.7")}),
      0);
  EXPECT_EQ(get1("lan0/ip/ip address"), "10.9.8.7");
  auto before = discover();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->ip, config.ip);
  EXPECT_EQ(before->stationName, config.station);

  // Request code 0 is the restart. Its acknowledgement is the single byte 0.
  EXPECT_THAT(askWithPassword(0), ElementsAre(0));
  now += microseconds{1000};
  const auto after = discover();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->ip, (IpAddress{10, 9, 8, 7}));
  EXPECT_EQ(after->stationName, "east gate");
  EXPECT_EQ(after->essid, "harbour");
  EXPECT_EQ(after->mac, (MacAddress{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
  // The serial number is not among the values written, so it must survive the restart and tie both
  // answers to the same unit.
  EXPECT_EQ(after->serialNumber, before->serialNumber);
  EXPECT_THAT(eventLog(), HasSubstr("restart on request"));
}

// The silence covers the restart time up to but not including its end: with 2 seconds, nothing is
// answered at 1999 ms and discovery works again at 2000 ms.
TEST_F(Values, RestartingBridgeIsSilentForItsRestartTime) {
  reconfigure([](BridgeConfig& c) { c.restartTime = std::chrono::seconds{2}; });
  EXPECT_THAT(askWithPassword(0), ElementsAre(0)) << "the acknowledgement leaves before the restart";
  now += std::chrono::milliseconds{1999};
  // These requests go straight to engine.handle, because the expected result is no answer at all.
  // Discovery and control requests are both tried, as neither may get through.
  EXPECT_TRUE(engine.handle(discoveryRequest(), now).empty());
  EXPECT_TRUE(engine.handle(controlRequest(id(), RequestCode::REQ_GET_VALUES), now).empty());
  now += std::chrono::milliseconds{1};
  EXPECT_TRUE(discover());
  EXPECT_THAT(eventLog(), HasSubstr("0000:00:03 warm start"));
}

TEST_F(Values, NewPasswordCountsFromTheNextRequest) {
  // The change itself is still sent with the old password and acknowledged. Only the request after
  // it meets the new one, and "public" then gets status 1.
  EXPECT_EQ(set({item("system/configure/password", "harbour")}), 0);
  EXPECT_THAT(askWithPassword(16, {}, "public"), ElementsAre(1));
  EXPECT_EQ(get({"system/configure/password"}, "harbour").at(0), "harbour");
  EXPECT_THAT(eventLog(), HasSubstr("system/configure/password changed\n"));
}

// As a unit takes its stored settings at the next start, so it takes its factory ones: the
// manager restores defaults and then restarts the unit with the password it already used.
TEST_F(Values, DefaultsAreStoredAndTakeEffectAtTheNextRestart) {
  // The first phase moves the unit away from its factory state and restarts it, so that the
  // running address differs from the factory one. Without that restart the later discovery checks
  // could not tell running settings from stored ones.
  ASSERT_EQ(set({item("lan0/hardware/channel", "9"), item("lan0/ip/ip address", "10.9.8.7"),
                 item("system/configure/password", "harbour")}),
            0);
  ASSERT_THAT(askWithPassword(0, {}, "harbour"), ElementsAre(0));
  const auto restarted = discover();
  ASSERT_TRUE(restarted);
  ASSERT_EQ(restarted->ip, (IpAddress{10, 9, 8, 7}));

  EXPECT_THAT(askWithPassword(20, {}, "harbour"), ElementsAre(0));
  EXPECT_THAT(eventLog(), HasSubstr("factory defaults stored, in effect after the next restart"));
  EXPECT_THAT(askWithPassword(16, {}, "public"), ElementsAre(1))
      << "the old password holds until the restart";
  EXPECT_THAT(get({"lan0/hardware/channel", "lan0/ip/ip address", "system/configure/password"}, "harbour"),
              ElementsAre("1", formatIp(config.ip), "public"))
      << "reads show what is stored";
  const auto beforeRestart = discover();
  ASSERT_TRUE(beforeRestart);
  EXPECT_EQ(beforeRestart->ip, (IpAddress{10, 9, 8, 7})) << "the unit still runs with its old settings";

  // This restart has to use "harbour", the password still in force. Afterwards the roles swap:
  // "harbour" is refused and "public" reads the factory channel.
  ASSERT_THAT(askWithPassword(0, {}, "harbour"), ElementsAre(0));
  EXPECT_THAT(askWithPassword(16, {}, "harbour"), ElementsAre(1));
  EXPECT_EQ(get({"lan0/hardware/channel"}, "public").at(0), "1");
  const auto defaulted = discover();
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(defaulted->ip, config.ip);
}

TEST_F(Values, DescribedSettingsArePartOfTheFactoryConfiguration) {
  reconfigure([](BridgeConfig& c) {
    // Settings given in the configuration replace the built-in defaults, so this bridge starts on
    // channel 6 instead of 1.
    c.settings = {{"lan0/hardware/channel", "6"}, {"lan0/hardware/enable encryption", "yes"}};
  });
  EXPECT_THAT(get({"lan0/hardware/channel", "lan0/hardware/enable encryption"}), ElementsAre("6", "yes"));
  // Writing 2 first makes the last check meaningful: the final 6 can only come from the restored
  // factory configuration, neither from the write nor from the plain default of 1.
  ASSERT_EQ(set({item("lan0/hardware/channel", "2")}), 0);
  ASSERT_THAT(askWithPassword(20), ElementsAre(0));
  ASSERT_THAT(askWithPassword(0), ElementsAre(0));
  EXPECT_EQ(get1("lan0/hardware/channel"), "6");
}

// Password refusals.

struct Authenticated {
  // The request code to send. The password is not part of the row, because the test puts the wrong
  // one in front of the rest.
  std::uint8_t code;
  Bytes rest;  // after the password
  // Serves as the test's name suffix and as the request name expected in the log, so it must match
  // the logged text exactly.
  const char* name;
  friend void PrintTo(const Authenticated& c, std::ostream* os) { *os << c.name; }
};

class WrongPassword : public OneBridge, public ::testing::WithParamInterface<Authenticated> {};

TEST_P(WrongPassword, IsRefusedWithOneAndLoggedAndChangesNothing) {
  // The clock is set to a fixed time so that the log stamp is known: 5 seconds appear as
  // 0000:00:05.
  now = std::chrono::seconds{5};
  // A copy taken before the request, so that the comparison afterwards is not made against the
  // live settings.
  const auto settingsBefore = bridge().state().settings;
  // "Public" differs from the right password only in its first letter, which also shows that case
  // counts.
  EXPECT_THAT(askWithPassword(GetParam().code, GetParam().rest, "Public"), ElementsAre(1));
  EXPECT_EQ(bridge().state().settings, settingsBefore);
  // The refusal is the last line: no restart or change followed it.
  EXPECT_EQ(bridge().state().eventLog.back(),
            std::string("0000:00:05 password refused for ") + GetParam().name);
}

// Only the password is wrong in these requests. The write row asks for channel 6 while the factory
// channel is 1, so a write that slipped through would show in the settings comparison.
INSTANTIATE_TEST_SUITE_P(
    Requests, WrongPassword,
    ::testing::Values(
        Authenticated{0, {}, "REQ_RESET"},
        Authenticated{16,
                      pathList(protocol::encodeGetValues("", std::vector{item("lan0/hardware/channel")}), ""),
                      "REQ_GET_VALUES"},
        Authenticated{
            17, pathList(protocol::encodeSetValues("", std::vector{item("lan0/hardware/channel", "6")}), ""),
            "REQ_SET_VALUES"},
        Authenticated{20, {}, "REQ_RESET_DEFAULTS"}, Authenticated{55, {}, "REQ_CHANNEL_MAP"},
        Authenticated{80, {108}, "REQ_GET_COMPONENT"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Channel maps.

struct ChannelMapCase {
  const char* name;
  // One bit per channel, the lowest bit being channel 1. The scattered map 0x2420 has bits 5, 10
  // and 13 set, which gives channels 6, 11 and 14.
  ChannelMap channels;
  const char* domain;
  // The channel expected from the factory settings, as text. It follows from the lowest set bit,
  // so it is 6 for the scattered map and 1 for the others.
  const char* lowest;
  friend void PrintTo(const ChannelMapCase& c, std::ostream* os) { *os << c.name; }
};

class ChannelMaps : public OneBridge, public ::testing::WithParamInterface<ChannelMapCase> {};

TEST_P(ChannelMaps, AnswerThreeTextsThenTheBitMapBigEndian) {
  // GetParam is a static member, which is why a lambda without captures can call it here.
  reconfigure([](BridgeConfig& c) { c.channels = GetParam().channels; });
  const Bytes data = askWithPassword(55);
  const protocol::ByteReader in(data);
  // The texts have no length field, so the position of each follows from the one before it: its
  // length plus one for the closing zero. For "FCC" the second text starts at 4, the third at 25
  // and the bit map at 30.
  std::size_t offset = 0;
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    texts.push_back(in.text(offset, data.size()));
    offset += texts.back().size() + 1;
  }
  EXPECT_THAT(texts, ElementsAre(GetParam().domain, "DSSS 2.4 GHz 11 Mb/s", "2.17"));
  EXPECT_EQ(in.be16(offset), GetParam().channels.bits);
  // Nothing may follow the two map bytes. For "FCC" the whole answer is 32 bytes.
  EXPECT_EQ(data.size(), offset + 2);
  EXPECT_EQ(get1("lan0/hardware/channel"), GetParam().lowest) << "the factory channel is one of its own";
}

INSTANTIATE_TEST_SUITE_P(Maps, ChannelMaps,
                         ::testing::Values(ChannelMapCase{"Eleven", ChannelMap{0x07FF}, "FCC", "1"},
                                           ChannelMapCase{"Thirteen", ChannelMap{0x1FFF}, "ETSI", "1"},
                                           ChannelMapCase{"Fourteen", ChannelMap{0x3FFF}, "MKK", "1"},
                                           ChannelMapCase{"Scattered", ChannelMap{0x2420}, "custom", "6"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Values, ChannelZeroBridgeReadsZeroUntilRepairedAndAgainAfterDefaults) {
  // With channelZero the factory state holds a value that the bridge would refuse as a write. It
  // can be repaired by writing a real channel, but storing the defaults and restarting brings the
  // 0 back.
  reconfigure([](BridgeConfig& c) { c.channelZero = true; });
  EXPECT_EQ(get1("lan0/hardware/channel"), "0");
  EXPECT_EQ(set({item("lan0/hardware/channel", "0")}), kValueRefused) << "0 is no channel to write";
  EXPECT_EQ(set({item("lan0/hardware/channel", "6")}), 0);
  EXPECT_EQ(get1("lan0/hardware/channel"), "6");
  ASSERT_THAT(askWithPassword(20), ElementsAre(0));
  ASSERT_THAT(askWithPassword(0), ElementsAre(0));
  EXPECT_EQ(get1("lan0/hardware/channel"), "0");
}

// Malformed bodies: never a crash, always one byte that is neither success nor a password refusal.

struct BadBody {
  const char* name;
  std::uint8_t code;
  // The complete body, password included, because these cases also cover a password that is
  // missing or not terminated.
  Bytes body;
  friend void PrintTo(const BadBody& c, std::ostream* os) { *os << c.name; }
};

Bytes bytes(std::string_view text) {
  Bytes result(text.begin(), text.end());
  for (auto& byte : result) byte = byte == '|' ? 0 : byte;  // '|' stands for a zero byte
  return result;
}

class MalformedBody : public OneBridge, public ::testing::WithParamInterface<BadBody> {};

// The bodies go out through ask() exactly as written, without a password being added. The settings
// are compared as well, because a list must be checked to its end before its first item is stored.
TEST_P(MalformedBody, IsAnsweredWithTheMalformedStatus) {
  const auto settingsBefore = bridge().state().settings;
  EXPECT_THAT(ask(GetParam().code, GetParam().body),
              ElementsAre(static_cast<std::uint8_t>(DeviceStatus::BadRequest)));
  EXPECT_EQ(bridge().state().settings, settingsBefore);
}

// When counting zeros, the first bar after a text is its terminator. "6|||ESSID" is therefore the
// end of the value plus two more zeros, which is refused, while the last row has only one between
// its items and fails solely because "x" lacks its terminator.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MalformedBody,
    ::testing::Values(
        BadBody{"ResetEmpty", 0, {}}, BadBody{"ResetPasswordUnterminated", 0, bytes("public")},
        BadBody{"DefaultsPasswordUnterminated", 20, bytes("pub")}, BadBody{"ChannelMapEmpty", 55, {}},
        BadBody{"GetEmpty", 16, {}}, BadBody{"GetNameUnterminated", 16, bytes("public|lan0|hardware|ESSID")},
        BadBody{"GetGroupMissing", 16, bytes("public|lan0|")},
        BadBody{"GetThreeZerosBetweenItems", 16, bytes("public|lan0|ip|netmask||||gateway|")},
        BadBody{"GetTrailingZeros", 16, bytes("public|lan0|ip|netmask|||")}, BadBody{"SetEmpty", 17, {}},
        BadBody{"SetValueUnterminated", 17, bytes("public|lan0|hardware||channel|6")},
        BadBody{"SetNoValue", 17, bytes("public|lan0|hardware||channel|")},
        BadBody{"SetTwoZerosBetweenItems", 17, bytes("public|lan0|hardware||channel|6|||ESSID|x|")},
        // The first item would be stored if the list were read item by item.
        BadBody{"SetCutInTheSecondItem", 17, bytes("public|lan0|hardware||channel|6||ESSID|x")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wbu::sim
