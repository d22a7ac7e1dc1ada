#include "core/log_viewer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_reads.h"
#include "core/texts.h"
#include "named_case.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::failingCall;
using test::join;
using test::PrintTo;
using test::ProgramEnded;
using test::ScriptedManager;
using test::Step;

using test::builtIn;

// A slot other than 0, so that a call naming the wrong bridge shows.
constexpr int16_t kDevice = 2;

// ---- line ends

struct ConversionCase {
  std::string name;
  std::string text;
  std::string shown;
};

class LineEndTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(LineEndTest, EveryLineFeedGetsACarriageReturnBeforeIt) {
  EXPECT_EQ(withCrLf(GetParam().text), GetParam().shown);
}

// A carriage return already in front of a line feed is not recognised, so "a\r\n" becomes
// "a\r\r\n". Converting a text twice therefore changes it again; each text must pass through the
// conversion once.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineEndTest,
    testing::Values(ConversionCase{"Empty", "", ""}, ConversionCase{"NoLineFeed", "cold start", "cold start"},
                    ConversionCase{"LoneLineFeeds", "a\nb\n", "a\r\nb\r\n"},
                    ConversionCase{"EmptyLines", "\n\na\n", "\r\n\r\na\r\n"},
                    ConversionCase{"CrLfGainsASecondCarriageReturn", "a\r\nb\r\n", "a\r\r\nb\r\r\n"},
                    ConversionCase{"LoneCarriageReturnStays", "a\rb", "a\rb"}),
    CaseName{});

// ---- reading

const Step kReadFailedMessage = test::event(test::messageEvent(
    "Unabled to read the event log from the device.", "Device not responding", "exclamation"));
// Shares its title and icon with the read failure, so the text alone tells the user which of the
// two operations failed.
const Step kClearFailedMessage = test::event(
    test::messageEvent("Unabled to clear the event log.", "Device not responding", "exclamation"));

// The answers end their lines with a bare line feed; expectTheThreeTexts holds the same texts with
// CR LF, so the two functions must be changed together.
std::vector<Step> readsOfTheThreeTexts() {
  return {call("OpenSession()"), call("ReadEventLog(2)", "0000:00:00 cold start\n0000:00:04 link up\n"),
          call("ReadForwardTable(2)", "MAC address  port\n02:57:43:00:00:01  wlan\n"),
          call("ReadRoamLog(2)", "0000:00:03 associated\n"), call("CloseSession()")};
}

void expectTheThreeTexts(const std::optional<DeviceLogs>& logs) {
  // ASSERT_TRUE leaves this helper before the empty optional is dereferenced, but the calling test
  // goes on, so a check placed after the call would still run.
  ASSERT_TRUE(logs.has_value());
  EXPECT_EQ(logs->eventLog, "0000:00:00 cold start\r\n0000:00:04 link up\r\n");
  EXPECT_EQ(logs->forwardTable, "MAC address  port\r\n02:57:43:00:00:01  wlan\r\n");
  EXPECT_EQ(logs->roamLog, "0000:00:03 associated\r\n");
}

struct LogRun {
  LogRun() {
    // With three devices, kDevice = 2 is the last entry of the scanned range.
    manager.state.DeviceCount = 3;
    manager.state.SelectedDevice = kDevice;
    manager.state.Devices[kDevice].Password = "pw";  // never sent: the log calls carry none
  }
  ScriptedManager manager;
};

TEST(ReadDeviceLogsTest, ReadsTheThreeTextsInOrderInOneSessionWithCrLfLineEnds) {
  LogRun run;
  run.manager.script.expect(readsOfTheThreeTexts());
  expectTheThreeTexts(ReadDeviceLogs(run.manager.access(), builtIn, kDevice));
}

TEST(ReadDeviceLogsTest, AFailingOpenSessionEndsTheProgram) {
  LogRun run;
  // No CloseSession() is scripted, because no session was opened. The end of the program reaches
  // the test as a ProgramEnded exception.
  run.manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});
  EXPECT_THROW(ReadDeviceLogs(run.manager.access(), builtIn, kDevice), ProgramEnded);
}

struct LogReadFailureCase {
  std::string name;
  std::vector<Step> reads;  // after OpenSession, up to the failing read
};

class LogReadFailureTest : public testing::TestWithParam<LogReadFailureCase> {};

TEST_P(LogReadFailureTest, SkipsTheRestClosesTheSessionThenShowsTheReadMessage) {
  LogRun run;
  // The failing read is the last step of GetParam().reads, so a further read after it would not
  // fit the script, and the message has to come after CloseSession().
  run.manager.script.expect(
      join({{call("OpenSession()")}, GetParam().reads, {call("CloseSession()"), kReadFailedMessage}}));
  // Texts read before the failure are not handed out: in the RoamLog case two reads succeed and
  // the result is still nullopt.
  EXPECT_EQ(ReadDeviceLogs(run.manager.access(), builtIn, kDevice), std::nullopt);
}

// The failure moves one read further in each case, which fixes the order event log, forward table,
// roam log.
INSTANTIATE_TEST_SUITE_P(
    Reads, LogReadFailureTest,
    testing::Values(LogReadFailureCase{"EventLog", {failingCall("ReadEventLog(2)")}},
                    LogReadFailureCase{"ForwardTable",
                                       {call("ReadEventLog(2)", "x\n"), failingCall("ReadForwardTable(2)")}},
                    LogReadFailureCase{"RoamLog",
                                       {call("ReadEventLog(2)", "x\n"), call("ReadForwardTable(2)", "y\n"),
                                        failingCall("ReadRoamLog(2)")}}),
    CaseName{});

// ---- clearing

TEST(ClearDeviceEventLogTest, ClearsInOneSessionThenReadsAllThreeAgainInAnother) {
  LogRun run;
  // The texts are fetched after the clear in a second session, so the result shows what the bridge
  // holds once its log has been cleared.
  run.manager.script.expect(join(
      {{call("OpenSession()"), call("ClearEventLog(2)"), call("CloseSession()")}, readsOfTheThreeTexts()}));
  expectTheThreeTexts(ClearDeviceEventLog(run.manager.access(), builtIn, kDevice));
}

// The old texts are not read again after a failed clear: the script ends with the message, and no
// second OpenSession() follows.
TEST(ClearDeviceEventLogTest, AFailedClearClosesTheSessionReportsAndReadsNothing) {
  LogRun run;
  run.manager.script.expect(
      {call("OpenSession()"), failingCall("ClearEventLog(2)"), call("CloseSession()"), kClearFailedMessage});
  EXPECT_EQ(ClearDeviceEventLog(run.manager.access(), builtIn, kDevice), std::nullopt);
}

// The log has already been cleared here, yet the caller gets the same nullopt as for a failed
// clear. Only the message tells the two outcomes apart.
TEST(ClearDeviceEventLogTest, AFailedReadAfterClearingShowsTheReadMessage) {
  LogRun run;
  run.manager.script.expect({call("OpenSession()"), call("ClearEventLog(2)"), call("CloseSession()"),
                             call("OpenSession()"), failingCall("ReadEventLog(2)"), call("CloseSession()"),
                             kReadFailedMessage});
  EXPECT_EQ(ClearDeviceEventLog(run.manager.access(), builtIn, kDevice), std::nullopt);
}

TEST(ClearDeviceEventLogTest, AFailingOpenSessionEndsTheProgram) {
  LogRun run;
  // It is the session for the clear that fails to open, so ClearEventLog(2) is never reached.
  run.manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});
  EXPECT_THROW(ClearDeviceEventLog(run.manager.access(), builtIn, kDevice), ProgramEnded);
}

// ---- layout

constexpr TwipSize kButton{1215, 375};

TEST(LogViewerLayoutTest, TheDesignSizePlacesTheStripTheBoxesAndTheButtonRow) {
  const LogViewerLayout layout = logViewerLayout(kLogViewerDesignSize, kButton, kLogViewerMinimumSize);
  EXPECT_EQ(layout.tabLogSelect, (TwipRect{240, 120, 7695, 3930}));
  EXPECT_EQ(layout.txtLog, (TwipRect{480, 600, 7215, 3210}));
  EXPECT_EQ(layout.cmdClose, (TwipRect{6600, 4155, 1215, 375}));
  EXPECT_EQ(layout.cmdClear, (TwipRect{6600 - 90 - 1215, 4155, 1215, 375}));
  EXPECT_EQ(layout.cmdRefresh, (TwipRect{6600 - 2 * (90 + 1215), 4155, 1215, 375}));
}

TEST(LogViewerLayoutTest, ASideBelowTheMinimumIsLaidOutAtTheMinimum) {
  EXPECT_EQ(logViewerLayout({100, 100}, kButton, kLogViewerMinimumSize),
            logViewerLayout(kLogViewerMinimumSize, kButton, kLogViewerMinimumSize));
  EXPECT_EQ(logViewerLayout({9000, 3000}, kButton, kLogViewerMinimumSize).txtLog,
            (TwipRect{480, 600, 9000 - 1035, 4775 - 1995}));
  const TwipSize larger{7000, 5000};
  EXPECT_EQ(logViewerLayout({6500, 4800}, kButton, larger), logViewerLayout(larger, kButton, larger));
}

TEST(LogViewerLayoutTest, TheMinimumGrowsWithTheButtonsAndTheTabs) {
  const struct {
    const char* name;
    TwipSize buttons;
    int32_t tabs;
    TwipSize minimum;
  } cases[] = {
      {"the design's buttons and short tabs", kButton, 3000, kLogViewerMinimumSize},
      // From the boxes' left edge: three buttons, two gaps and the row's margin to the right.
      {"wide buttons", {2000, 375}, 3000, {480 + 3 * 2000 + 2 * 90 + 435, 4775}},
      {"tall buttons", {1215, 435}, 3000, {6345, 4775 + 60}},
      {"long tab captions", kButton, 7000, {7000 + 555, 4775}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logViewerMinimumSize(c.buttons, c.tabs), c.minimum);
  }
}

TEST(LogViewerLayoutTest, LargerButtonsKeepTheRowsRightEdgeAndTakeTheirHeightFromTheBoxes) {
  const TwipSize buttons{1500, 435};
  const LogViewerLayout design = logViewerLayout(kLogViewerDesignSize, kButton, kLogViewerMinimumSize);
  const LogViewerLayout grown = logViewerLayout(kLogViewerDesignSize, buttons, kLogViewerMinimumSize);
  EXPECT_EQ(grown.cmdClose.left + grown.cmdClose.width, design.cmdClose.left + design.cmdClose.width);
  EXPECT_EQ(grown.cmdClose.top + grown.cmdClose.height, design.cmdClose.top + design.cmdClose.height);
  EXPECT_EQ(grown.cmdClear.left + grown.cmdClear.width + 90, grown.cmdClose.left);
  EXPECT_EQ(grown.cmdRefresh.left + grown.cmdRefresh.width + 90, grown.cmdClear.left);
  EXPECT_EQ(grown.cmdRefresh.height, 435);
  EXPECT_EQ(grown.txtLog.height, design.txtLog.height - 60);
  EXPECT_EQ(grown.tabLogSelect.height, design.tabLogSelect.height - 60);
}

}  // namespace
}  // namespace wbu::manager
