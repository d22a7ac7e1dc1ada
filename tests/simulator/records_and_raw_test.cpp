// Raw factory settings, and hardware and boot-code records of the bridge's own, through
// Engine::handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/requests.h"
#include "engine/settings.h"
#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using protocol::ComponentRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The statuses are held as bytes because set() and announce() give back the raw status byte of the
// answer, and the expectations compare byte with byte.
constexpr std::uint8_t kValueRefused = static_cast<std::uint8_t>(DeviceStatus::ValueRefused);
constexpr std::uint8_t kComponentRefused = static_cast<std::uint8_t>(DeviceStatus::ComponentRefused);

// Copies the network form of a record into Bytes, which serves both as the body of an announcement
// and as the expected answer to a component request.
Bytes recordBytes(const ComponentRecord& record) {
  const auto bytes = record.toNetwork();
  return {bytes.begin(), bytes.end()};
}

// Raw settings.

struct RawCase {
  const char* name;
  const char* path;
  std::string value;
  // The bridge gets its first so many channels. With 11 of them channel 12 is out of range, which
  // is what ChannelTwelveOfEleven needs; the cases that are not about the channel count use 13.
  int channels;
  // True when the value, sent as a normal write, must be answered with kValueRefused; false when
  // the write must be answered with 0.
  bool bridgeRefuses;  // as a written value
  // GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
  // failure would show the raw bytes of the struct.
  friend void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }
};

class RawSetting : public OneBridge, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawSetting, IsStoredWithoutTheBridgesChecksAndReadBackExactly) {
  const RawCase& c = GetParam();
  reconfigure([&c](BridgeConfig& b) {
    b.channels = ChannelMap::firstChannels(c.channels);
    b.rawSettings = {{c.path, c.value}};
  });
  // Read before anything is written, so the value can come from the raw setting alone.
  EXPECT_EQ(get1(c.path), c.value);
  // Written, the same value meets the checks.
  EXPECT_EQ(set({item(c.path, c.value)}), c.bridgeRefuses ? kValueRefused : 0);
  // One expectation covers both outcomes: a refused write leaves the raw value in place, and an
  // accepted one stores the same text again.
  EXPECT_EQ(get1(c.path), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RawSetting,
    ::testing::Values(RawCase{"EmptyEncryptionKey", "lan0/encryption/encryption key 1", "", 13, true},
                      RawCase{"ChannelFifteen", "lan0/hardware/channel", "15", 13, true},
                      RawCase{"ChannelTwelveOfEleven", "lan0/hardware/channel", "12", 11, true},
                      RawCase{"StationNameWithSpaces", "lan0/hardware/station name", " north tower ", 13,
                              false},
                      RawCase{"ShortIpAddress", "lan0/ip/ip address", "10.0.0", 13, true},
                      RawCase{"LongEssid", "lan0/hardware/ESSID", std::string(40, 'E'), 13, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using Raw = OneBridge;

TEST_F(Raw, RawSettingsArePartOfTheFactoryConfiguration) {
  reconfigure([](BridgeConfig& c) {
    c.rawSettings = {{"lan0/hardware/channel", "15"}, {"lan0/hardware/station name", " north tower "}};
  });
  // Both values are first moved away from the raw ones, so that finding "15" and " north tower "
  // at the end proves they were put back.
  ASSERT_EQ(set({item("lan0/hardware/channel", "6"), item("lan0/hardware/station name", "renamed")}), 0);
  // Request 20 restores the factory settings and request 0 restarts the bridge; reading after both
  // shows that the raw values are what a restarted bridge holds too.
  ASSERT_THAT(askWithPassword(20), ElementsAre(0));
  ASSERT_THAT(askWithPassword(0), ElementsAre(0));
  EXPECT_THAT(get({"lan0/hardware/channel", "lan0/hardware/station name"}),
              ElementsAre("15", " north tower "));
}

TEST_F(Raw, RawStationNameShowsInDiscoveryAndAnAddressThatDoesNotParseLeavesTheFactoryOne) {
  reconfigure([](BridgeConfig& c) {
    c.rawSettings = {{"lan0/hardware/station name", " north tower "}, {"lan0/ip/ip address", "10.0.0"}};
  });
  const auto record = discover();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stationName, " north tower ");
  // "10.0.0" has three parts instead of four, so the discovery record carries the address of the
  // configuration, while the setting itself still reads back as the given text.
  EXPECT_EQ(record->ip, config.ip);
  EXPECT_EQ(get1("lan0/ip/ip address"), "10.0.0");
}

struct RawProblemCase {
  const char* name;
  Settings settings;
  Settings rawSettings;
  // The complete message, compared as a whole: path in quotes, then the reason.
  const char* problem;
  friend void PrintTo(const RawProblemCase& c, std::ostream* os) { *os << c.name; }
};

class RawProblem : public ::testing::TestWithParam<RawProblemCase> {};

TEST_P(RawProblem, IsRefusedByConfigProblem) {
  BridgeConfig config = generateBridges(1, 7).front();
  // Both lists are replaced, so the problem reported comes from the case and not from what the
  // generated bridge held.
  config.settings = GetParam().settings;
  config.rawSettings = GetParam().rawSettings;
  EXPECT_EQ(configProblem(config), GetParam().problem);
  Engine engine;
  // Adding the same configuration must throw, so a configuration with a problem cannot get into an
  // engine by skipping configProblem.
  EXPECT_THROW(engine.add(config), std::invalid_argument);
}

// ZeroByte passes the length 3 to the string constructor; without it the literal would end at its
// zero byte and leave the harmless value "a".
INSTANTIATE_TEST_SUITE_P(
    Configurations, RawProblem,
    ::testing::Values(RawProblemCase{"UnknownPath",
                                     {},
                                     {{"lan0/hardware/colour", "red"}},
                                     "raw setting \"lan0/hardware/colour\": not a value of this bridge"},
                      RawProblemCase{"AlsoInSettings",
                                     {{"lan0/hardware/channel", "6"}},
                                     {{"lan0/hardware/channel", "15"}},
                                     "raw setting \"lan0/hardware/channel\": also given in settings"},
                      RawProblemCase{"ZeroByte",
                                     {},
                                     {{"lan0/hardware/ESSID", std::string("a\0b", 3)}},
                                     "raw setting \"lan0/hardware/ESSID\": holds a zero byte"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Hardware and boot-code records.

constexpr ComponentRecord kHardware{.kind = 256,
                                    .component = 0x1002 /* HW_COMP_HSB_REVC */,
                                    .variant = 0x2001 /* HW_LAYO_KORVIN */,
                                    .major = 0x3004,
                                    .extra = {0x0001, 0x86A0}};
// A component other than that of kDefaultBootCode, so that each of the two can stand for the
// foreign one. Its version reads 2.04, as the minor number is shown with two digits.
constexpr ComponentRecord kOtherBootCode{
    .kind = 258, .component = 0x1800 /* SW_COMP_302_BOOT */, .variant = 0x2800, .major = 2, .minor = 4};

class Records : public OneBridge {
 protected:
  // Runs before each test body, so the tests start with both records already replaced; a test that
  // wants the factory ones has to reconfigure again.
  Records() {
    reconfigure([](BridgeConfig& c) {
      c.hardware = kHardware;
      c.bootCode = kOtherBootCode;
    });
  }
  // Sends the record as the body of request 81 and gives the status byte. An answer of another
  // length fails the test, but EXPECT lets the function go on, so an empty answer yields 0xFF,
  // which cannot pass for the 0 of success.
  std::uint8_t announce(const ComponentRecord& record) {
    const Bytes data = askWithPassword(81, recordBytes(record));
    EXPECT_EQ(data.size(), 1u);
    return data.empty() ? 0xFF : data[0];
  }
};

TEST_F(Records, HardwareAndBootCodeAreAnsweredForTheirSelectors) {
  EXPECT_THAT(askWithPassword(80, {72}), ElementsAreArray(recordBytes(kHardware)));
  EXPECT_THAT(askWithPassword(80, {96}), ElementsAreArray(recordBytes(kOtherBootCode)));
  EXPECT_THAT(askWithPassword(80, {84}), ElementsAreArray(recordBytes(config.product)));
  const Bytes data = askWithPassword(80, {108});
  // Has to be an assertion that stops the test: taking the first kSize bytes of a shorter span is
  // undefined behaviour.
  ASSERT_EQ(data.size(), ComponentRecord::kSize);
  const ComponentRecord firmware =
      ComponentRecord::fromNetwork(std::span(data).first<ComponentRecord::kSize>());
  EXPECT_EQ(firmware.component, 0x8805);
  EXPECT_EQ(formatFirmware({firmware.major, firmware.minor}), "2.17");
}

TEST_F(Records, AnnouncementIsTakenForTheBridgesOwnBootCodeOnly) {
  // The factory boot code is foreign to this bridge, and its refusal must leave no upload behind.
  EXPECT_EQ(announce(kDefaultBootCode), kComponentRefused);
  EXPECT_FALSE(bridge().state().upload);
  ComponentRecord newer = kOtherBootCode;
  // Component and variant stay those of the bridge's boot code; only the version differs, from
  // 2.04 to 2.05, and that does not stand in the way.
  newer.minor = 5;
  EXPECT_EQ(announce(newer), 0);
  EXPECT_THAT(bridge().state().eventLog.back(), HasSubstr("boot code 2.05 announced"));
}

TEST_F(Records, DefaultRecordsAreThoseOfTheFactory) {
  // Replaces the whole configuration, which undoes the records set by the constructor.
  reconfigure([](BridgeConfig& c) { c = makeConfig(); });
  EXPECT_THAT(askWithPassword(80, {72}), ElementsAreArray(recordBytes(kDefaultHardware)));
  EXPECT_THAT(askWithPassword(80, {96}), ElementsAreArray(recordBytes(kDefaultBootCode)));
  // The mirror image of the test above: with the factory boot code in place, the other one is
  // foreign.
  EXPECT_EQ(announce(kOtherBootCode), kComponentRefused);
}

}  // namespace
}  // namespace wbu::sim
