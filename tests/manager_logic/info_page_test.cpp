/*
 * Checks the rows of device information, the reading of signal strength and the switching of the
 * signal monitor. The rows come from a hand-filled record, and the plain conversions are fed
 * values directly. The monitor tests run against a ScriptedManager, whose script lists the
 * expected calls with their replies, so it must be filled before the code under test runs.
 * SignalMonitorOn in the manager's state decides whether a start or stop makes any calls.
 */
#include "core/info_page.h"

#include <gtest/gtest.h>

#include "core/signal_monitor.h"
#include "core/texts.h"
#include "named_case.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::callWithOuts;
using test::failingCall;
using test::PrintTo;
using test::ProgramEnded;
using test::ScriptedManager;

using test::builtIn;

// The 26 hex digits after "0x" make a 13-byte key, which shows as 128 bit. The version numbers 1,
// 0 and 13 end up in the last row as "v1.0 Revision 13".
TEST(InfoRows, FifteenRowsFromTheRecord) {
  DeviceSettings record;
  record.SerialNumber = "SN-00412";
  record.FirmwareVersion = "2.05";
  record.MacAddress = "00:40:96:A1:B2:C3";
  record.IpAddress = "10.0.0.7";
  record.Netmask = "255.255.255.0";
  record.Gateway = "none";
  record.StationName = "Boiler House";
  record.EncryptionStatus = "yes";
  record.WepKey[0] = "0x49D68437B1FFB0DB3FDF2D4A93";
  record.Essid = "plant";
  record.Channel = "6";
  record.TransmitRate = " 2 11 ";
  record.MediumReservation = "1528";

  const std::vector<InfoRow> rows = infoRows(record, builtIn, {1, 0, 13});
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Wireless Bridge", ""},
      {"  Serial No.:", "SN-00412"},
      {"  Firmware Version:", "2.05"},
      {"  MAC Address:", "00:40:96:A1:B2:C3"},
      {"  IP Address:", "10.0.0.7"},
      {"  Subnet Mask:", "255.255.255.0"},
      {"  Gateway:", "none"},
      {"Settings", ""},
      {"  Station Name:", "Boiler House"},
      {"  Security Setting:", "128 bit Shared Key"},
      {"  WLAN Service Area:", "plant"},
      {"  Channel:", "6"},
      {"  Transmit rate settings", "2 Mbps / 11 Mbps"},
      {"  Medium reservation", "Enabled. (Threshold = 1528 bytes)"},
      {"  Tarnwell Version:", "v1.0 Revision 13"},
  };
  // Ends the test on a wrong row count, since the loop uses the same index into expected.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].property, expected[i].first) << "row " << i + 1;
    EXPECT_EQ(rows[i].value, expected[i].second) << "row " << i + 1;
    EXPECT_EQ(rows[i].heading, i == 0 || i == 7) << "row " << i + 1;
  }
  // infoRows also changes the record it is given: the stored " 2 11 " has lost its outer blanks.
  EXPECT_EQ(record.TransmitRate, "2 11");
}

// The rate "5" is shown as 5.5 Mbps. Ten hex digits make a 5-byte key, so the same "yes" that gave
// 128 bit above gives Wep40 here.
TEST(InfoRows, ValueTexts) {
  EXPECT_EQ(transmitRateDisplay("1 2 5 11"), "1 Mbps / 2 Mbps / 5.5 Mbps / 11 Mbps");
  EXPECT_EQ(mediumReservationDisplay(" none", builtIn), "Disabled");
  DeviceSettings record;
  record.EncryptionStatus = "no";
  EXPECT_EQ(securityEntryOf(record), SecurityEntry::Open);
  record.EncryptionStatus = "yes";
  record.WepKey[0] = "0x0102030405";
  EXPECT_EQ(securityEntryOf(record), SecurityEntry::Wep40);
  EXPECT_EQ(builtIn(securityTextId(SecurityEntry::Wep40)), "40-bit Shared Key");
}

struct ReadingCase {
  const char* name;
  INT result;
  INT value;
  int32_t picture;
  // No value means there is no text at all, which differs from the text "Error".
  std::optional<std::string> label;
};

class SignalIndicatorTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(SignalIndicatorTest, PictureAndLabel) {
  const SignalIndicator indicator = signalIndicator(GetParam().result, GetParam().value);
  EXPECT_EQ(indicator.picture, GetParam().picture);
  EXPECT_EQ(indicator.label, GetParam().label);
}

// The cases sit on the band edges: 81 still gives picture 1 while 80 gives 2. Zero and -4 get
// picture 6 but keep their percent text, 101 turns into "Error", and a result of 3 drops the label
// although 57 alone would be a good value.
INSTANTIATE_TEST_SUITE_P(Readings, SignalIndicatorTest,
                         testing::Values(ReadingCase{"fiftySeven", 0, 57, 3, "57%"},
                                         ReadingCase{"hundred", 0, 100, 1, "100%"},
                                         ReadingCase{"eightyOne", 0, 81, 1, "81%"},
                                         ReadingCase{"eighty", 0, 80, 2, "80%"},
                                         ReadingCase{"twentyOne", 0, 21, 4, "21%"},
                                         ReadingCase{"one", 0, 1, 5, "1%"},
                                         ReadingCase{"zero", 0, 0, 6, "0%"},
                                         ReadingCase{"negative", 0, -4, 6, "-4%"},
                                         ReadingCase{"aboveHundred", 0, 101, 6, "Error"},
                                         ReadingCase{"resultNotZero", 3, 57, 6, std::nullopt}),
                         CaseName{});

// The script holds one set of calls, so the second start and the second stop must not reach the
// manager.
TEST(SignalMonitor, StartsOnceAndStopsOnce) {
  ScriptedManager manager;
  manager.script.expect({call("OpenSession()"), callWithOuts("GetRSSI_Enable(3)", {0}),
                         callWithOuts("GetRSSI_Disable(3)", {0}), call("CloseSession()")});
  StartSignalMonitor(manager.access(), 3);
  StartSignalMonitor(manager.access(), 3);
  EXPECT_TRUE(manager.state.SignalMonitorOn);
  StopSignalMonitor(manager.access(), 3);
  StopSignalMonitor(manager.access(), 3);
  EXPECT_FALSE(manager.state.SignalMonitorOn);
}

// Setting the flag by hand gives the stop something to do without a start. CloseSession is still
// expected after GetRSSI_Disable has failed, and the flag is cleared although both calls fail.
TEST(SignalMonitor, StopIgnoresFailures) {
  ScriptedManager manager;
  manager.state.SignalMonitorOn = true;
  manager.script.expect({failingCall("GetRSSI_Disable(0)"), failingCall("CloseSession()")});
  StopSignalMonitor(manager.access(), 0);
  EXPECT_FALSE(manager.state.SignalMonitorOn);
}

// A failure of either call leads to FatalNetworkError, which surfaces here as ProgramEnded. When
// the enable fails, no CloseSession is expected before that.
TEST(SignalMonitor, AFailingStartEndsTheProgram) {
  for (const bool enableFails : {false, true}) {
    ScriptedManager manager;
    if (enableFails) {
      manager.script.expect({call("OpenSession()"), failingCall("GetRSSI_Enable(0)"),
                             test::event("FatalNetworkError()")});
    } else {
      manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});
    }
    EXPECT_THROW(StartSignalMonitor(manager.access(), 0), ProgramEnded);
  }
}

// The first of the ten returned values is the signal and the last is the result: 0 lets "57%"
// through, while 2 with the same 57 gives no signal. A failing call also becomes an indicator and
// does not throw.
TEST(SignalMonitor, AReadingUsesTheLastPacketValueAndTheResult) {
  ScriptedManager manager;
  manager.script.expect({callWithOuts("GetRSSI_GetStats(1)", {57, 9, 1, 50, 90, 4, 20, 40, 60, 0}),
                         callWithOuts("GetRSSI_GetStats(1)", {57, 9, 1, 50, 90, 4, 20, 40, 60, 2}),
                         failingCall("GetRSSI_GetStats(1)")});
  EXPECT_EQ(readSignal(manager.talk, 1).label, "57%");
  EXPECT_EQ(readSignal(manager.talk, 1).picture, kNoSignalPicture);
  const SignalIndicator failed = readSignal(manager.talk, 1);
  EXPECT_EQ(failed.picture, kNoSignalPicture);
  EXPECT_FALSE(failed.label.has_value());
}

}  // namespace
}  // namespace wbu::manager
