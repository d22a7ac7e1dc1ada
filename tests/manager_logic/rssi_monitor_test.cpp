/*
 * Checks the RSSI monitor from its chart arithmetic up to its whole life against a scripted
 * device. Geometry turns a level into a pixel row, the ticker turns the rows of two successive
 * ticks into line segments, and the monitor ties them to two timers: Timer2 takes readings from
 * the device and Timer1 draws the latest one. Device calls, messages and the view's title and
 * close events share one script, so their order is checked too. Time moves only when a test
 * advances the virtual timers, and the steps a stretch of time will cause have to be expected
 * before it is advanced.
 */
#include "core/rssi_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/texts.h"
#include "core/virtual_timers.h"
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
using test::Step;

using test::builtIn;

// A slot other than 0, so that a call naming the wrong bridge shows.
constexpr int16_t kDevice = 2;

// The charts of the window's own layout: 598 by 255 pixels.
const RssiChartGeometry kGeometry = rssiChartGeometry(598, 255);

// Script events are compared as text, so both messages have to match the built-in texts letter for
// letter, title and icon included.
const std::string kUnsupported = test::messageEvent("The firmware of the unit does not support RSSI",
                                                    "Unsupported firmware", "exclamation");
const std::string kNotResponding = test::messageEvent("Unabled to read RSSI statistics from the device.",
                                                      "Device not responding", "exclamation");

// These three calls have one output, the device's own answer. It is separate from the HRESULT: the
// call itself succeeds here even when the answer is a refusal. failingCall stands for the other
// kind of failure.
Step cleared(INT retval) { return callWithOuts("GetRSSI_Clear(2)", {retval}); }
Step enabled(INT retval) { return callWithOuts("GetRSSI_Enable(2)", {retval}); }
Step disabled(INT retval) { return callWithOuts("GetRSSI_Disable(2)", {retval}); }
// A reading: lastpkdrssi, tcount, tmin, tavg, tmax, wcount, wmin, wavg, wmax, retval.
Step read(std::vector<std::optional<INT>> outs) {
  return callWithOuts("GetRSSI_GetStats(2)", std::move(outs));
}
// All levels are equal, so a test can follow one number through the statistics and the drawing.
// The final 0 is the answer that makes the reading count.
Step goodRead(INT level) { return read({level, 10, level, level, level, 5, level, level, level, 0}); }
// The figures are all zero and only the device's answer varies, for readings the monitor is
// expected to turn down.
Step answered(INT retval) { return read({0, 0, 0, 0, 0, 0, 0, 0, 0, retval}); }

// The window around the monitor: what it was asked to show, and its closing, which comes back to
// the monitor as the window's does.
class RecordingView final : public RssiMonitorView {
 public:
  explicit RecordingView(test::Script& script) : script_(script) {}
  void showChartTitles() override { script_.take("showChartTitles()"); }
  // Ticks are kept in lists rather than taken from the script, so a test need not expect each one.
  // The statistics are copied, which shows later what figures a tick was drawn with.
  void drawTick(const RssiTick& tick, const RssiStatistics& statistics) override {
    ticks.push_back(tick);
    drawn.push_back(statistics);
  }
  // The close comes back into the monitor before this returns, while the monitor is still inside
  // the call that asked for it. The event is taken first, so CloseSession follows closeWindow() in
  // the script.
  void closeWindow() override {
    script_.take("closeWindow()");
    monitor->QueryUnload();
    monitor->Unload();
  }

  RssiMonitor* monitor = nullptr;
  std::vector<RssiTick> ticks;
  std::vector<RssiStatistics> drawn;

 private:
  test::Script& script_;
};

struct MonitorRun {
  // The view and the monitor refer to each other. The monitor takes the view by reference when it
  // is built, so the view gets its pointer here, once both exist; closeWindow() would otherwise
  // follow a null pointer.
  MonitorRun() { view.monitor = &monitor; }
  void expect(std::vector<Step> steps) { manager.script.expect(std::move(steps)); }
  // The user's way of closing, in the same order as the view's closeWindow() but without its
  // event.
  void close() {
    monitor.QueryUnload();
    monitor.Unload();
  }

  // The order of these members matters: the view needs the script inside the manager, and the
  // monitor needs the manager, the timers and the view. They are destroyed in reverse, so the
  // monitor goes before what it refers to.
  ScriptedManager manager;
  VirtualTimers timers;
  RecordingView view{manager.script};
  RssiMonitor monitor{manager.access(), builtIn, kDevice, kGeometry, timers, view};
};

// ---- geometry and layout

struct GeometryCase {
  // PrintTo accepts a type that has a member called name, so the case types here each carry one.
  std::string name;
  double width, height;
  int32_t W, S;
  double K;
  int32_t Y0, y100, y50;
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

// The charts keep 35 pixels of the width and 15 rows at both top and bottom. For 598 x 255 that
// leaves W = 563 and K = (255 - 30) / 100 = 2.25 rows per percent; a grid step S covers ten
// percent, 22.5 rounded to 23. At a height of 34 the step would be 0.4, which is raised to 1,
// while K stays at 0.04.
TEST_P(GeometryTest, FollowsThePictureSize) {
  const GeometryCase& c = GetParam();
  const RssiChartGeometry geometry = rssiChartGeometry(c.width, c.height);
  EXPECT_EQ(geometry.W, c.W);
  EXPECT_EQ(geometry.S, c.S);
  EXPECT_DOUBLE_EQ(geometry.K, c.K);
  EXPECT_EQ(geometry.Y0, c.Y0);
  EXPECT_EQ(geometry.y(100), c.y100);
  EXPECT_EQ(geometry.y(50), c.y50);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GeometryTest,
                         testing::Values(
                             // 0 % 15 rows above the bottom, 100 % 15 below the top; 127.5 rounds to 128.
                             GeometryCase{"WindowLayout", 598, 255, 563, 23, 2.25, 240, 15, 128},
                             GeometryCase{"EvenSpan", 400, 230, 365, 20, 2.0, 215, 15, 115},
                             // A picture too low for a grid keeps a spacing of one pixel.
                             GeometryCase{"TooLowForAGrid", 200, 34, 165, 1, 0.04, 19, 15, 17}),
                         CaseName{});

// Row numbers grow downwards, so a level over 100 ends above row 15 and may turn negative. The row
// is not clamped, and 255 gives 240 - 573.75, rounded to -334.
TEST(RssiChartGeometryTest, LevelsAbove100ArePlacedAboveTheChartUnheld) {
  EXPECT_EQ(kGeometry.y(110), -8);    // 255 − (247.5 + 15) = −7.5
  EXPECT_EQ(kGeometry.y(255), -334);  // off the chart
}

// Each part starts where the one above ends, with a gap of 300 before the second title: 405 + 3840
// + 300 = 4545. The second chart ends at 4950 + 3840 = 8790, the full client height. The window
// adds 120 to the width and 405 to the height of the client.
TEST(RssiMonitorLayoutTest, StacksTitlesAndChartsAndHoldsTheLowerChartWhole) {
  // A title that fits leaves the design's client width of 8970; a wider one widens the window and
  // both charts to its width.
  for (const auto& [titleWidth, width] : {std::pair{3000, 8970}, std::pair{9500, 9500}}) {
    SCOPED_TRACE(titleWidth);
    const RssiMonitorLayout layout = rssiMonitorLayout({titleWidth, 405});
    // (9090 − 300 − 2 × 405 − 300) / 2 = 3840
    EXPECT_EQ(layout.lblGraphName1, (TwipRect{0, 0, width, 405}));
    EXPECT_EQ(layout.Picture1, (TwipRect{0, 405, width, 3840}));
    EXPECT_EQ(layout.lblGraphName2, (TwipRect{0, 4545, width, 405}));
    EXPECT_EQ(layout.Picture2, (TwipRect{0, 4950, width, 3840}));
    EXPECT_EQ(layout.client, (TwipSize{width, 8790}));
    EXPECT_EQ(layout.window, (TwipSize{width + 120, 9195}));
  }
}

// ---- what a tick draws

RssiChartPositions flat(int16_t row) { return {{row, row, row, row}, {row, row, row}}; }

// Reduces the segments to their series, because the vector's order is the drawing order and the
// rows do not matter to it.
std::vector<RssiSeries> order(const std::vector<RssiSegment>& segments) {
  std::vector<RssiSeries> series;
  for (const RssiSegment& segment : segments) series.push_back(segment.series);
  return series;
}

// Twelve is the smallest count that both four and three divide, so both rotations come out even
// when the counter starts again. Counter 12 gives the first order in both charts, as 0 did, and
// the following 1 gives the second. Counter 5, for example, picks upper order 5 % 4 = 1 and lower
// order 5 % 3 = 2.
TEST(RssiChartTickerTest, RotatesTheDrawingOrderThroughTwelveTicksAfterTheFirst) {
  using R = RssiSeries;
  const std::vector<std::vector<R>> upper{{R::Minimum, R::Maximum, R::Average, R::LastPacket},
                                          {R::Maximum, R::Average, R::LastPacket, R::Minimum},
                                          {R::Average, R::LastPacket, R::Minimum, R::Maximum},
                                          {R::LastPacket, R::Minimum, R::Maximum, R::Average}};
  const std::vector<std::vector<R>> lower{{R::Minimum, R::Maximum, R::Average},
                                          {R::Maximum, R::Average, R::Minimum},
                                          {R::Average, R::Minimum, R::Maximum}};
  RssiChartTicker ticker(kGeometry);
  // The counter is 0 at the first tick, then runs 1 to 12 and starts again at 1.
  const std::vector<int32_t> counters{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3};
  for (std::size_t i = 0; i < counters.size(); ++i) {
    const RssiTick tick = ticker.next(flat(100));
    const auto c = static_cast<std::size_t>(counters[i]);
    EXPECT_EQ(order(tick.upper), upper[c % 4]) << "tick " << i;
    EXPECT_EQ(order(tick.lower), lower[c % 3]) << "tick " << i;
  }
}

TEST(RssiChartTickerTest, DrawsTheGridOnceAndAVerticalLineEverySTicks) {
  RssiChartTicker ticker(kGeometry);
  std::vector<std::size_t> grids, lines;
  // Seventy ticks, numbered 0 to 69, are just enough to reach the line at 3 x 23.
  for (std::size_t i = 0; i < 3 * 23 + 1; ++i) {
    const RssiTick tick = ticker.next(flat(100));
    if (tick.grid) grids.push_back(i);
    if (tick.verticalLine) lines.push_back(i);
  }
  EXPECT_EQ(grids, std::vector<std::size_t>{0});
  EXPECT_EQ(lines, (std::vector<std::size_t>{0, 23, 46, 69}));
}

// A segment is left out when exactly one of its ends is on the 0 % row. A series that stays at
// zero is still drawn, along the baseline, and the tick after a jump from zero draws again because
// both ends are then off it.
TEST(RssiChartTickerTest, ASeriesLeavingOrReachingZeroDrawsNothingThatTick) {
  const int16_t zero = static_cast<int16_t>(kGeometry.Y0);
  const auto row = [](int32_t percent) { return static_cast<int16_t>(kGeometry.y(percent)); };
  RssiChartTicker ticker(kGeometry);
  RssiChartPositions positions = flat(zero);
  positions.upper[static_cast<std::size_t>(RssiSeries::Average)] = row(30);

  // The first tick starts every series where it stands: at 0 % along the baseline.
  RssiTick tick = ticker.next(positions);
  ASSERT_EQ(tick.upper.size(), 4u);
  // There is no earlier row to start from, so both ends of each segment are the current row.
  // Average is drawn although it is not at zero, since nothing counts as a jump yet.
  for (const RssiSegment& segment : tick.upper) {
    const int16_t at = segment.series == RssiSeries::Average ? row(30) : zero;
    EXPECT_EQ(segment, (RssiSegment{segment.series, at, at}));
  }

  // Maximum goes from 0 to 40, Average from 30 to 0: neither draws; the others stay on the baseline.
  positions.upper[static_cast<std::size_t>(RssiSeries::Maximum)] = row(40);
  positions.upper[static_cast<std::size_t>(RssiSeries::Average)] = zero;
  tick = ticker.next(positions);
  // The second tick's order is Maximum, Average, Last Packet, Minimum. Dropping the first two
  // leaves the others in their places.
  EXPECT_EQ(order(tick.upper), (std::vector<RssiSeries>{RssiSeries::LastPacket, RssiSeries::Minimum}));
  EXPECT_EQ(tick.lower.size(), 3u);

  // From then on Maximum follows the 40 % row.
  tick = ticker.next(positions);
  const auto maximum = std::ranges::find(tick.upper, RssiSeries::Maximum, &RssiSegment::series);
  ASSERT_NE(maximum, tick.upper.end());
  // The omitted tick still moved the stored row to 40 %, so the segment is level at row 150 and
  // does not climb from the baseline.
  EXPECT_EQ(*maximum, (RssiSegment{RssiSeries::Maximum, row(40), row(40)}));
}

// The value 60 is a pixel row, not a percentage, so going from 100 to 60 is a rise in level.
TEST(RssiChartTickerTest, ASegmentStepsFromTheOldRowToTheNew) {
  RssiChartTicker ticker(kGeometry);
  ticker.next(flat(100));
  RssiChartPositions positions = flat(100);
  positions.lower[static_cast<std::size_t>(RssiSeries::Minimum)] = 60;
  const RssiTick tick = ticker.next(positions);
  const auto minimum = std::ranges::find(tick.lower, RssiSeries::Minimum, &RssiSegment::series);
  ASSERT_NE(minimum, tick.lower.end());
  EXPECT_EQ(*minimum, (RssiSegment{RssiSeries::Minimum, 100, 60}));
}

// The positions are indexed by RssiSeries: Maximum, Average and Minimum in both charts, with Last
// Packet fourth in the upper one. The upper chart takes the long-term figures and the lower the
// window's. The two packet counts have no row, so 999 and 7 appear nowhere.
TEST(RssiChartPositionsTest, PlaceEachFigureOnItsSeries) {
  const RssiStatistics statistics{.lastPacket = 10,
                                  .longTermCount = 999,
                                  .longTermMinimum = 20,
                                  .longTermAverage = 30,
                                  .longTermMaximum = 40,
                                  .windowCount = 7,
                                  .windowMinimum = 50,
                                  .windowAverage = 60,
                                  .windowMaximum = 70};
  const auto row = [](int32_t percent) { return static_cast<int16_t>(kGeometry.y(percent)); };
  const RssiChartPositions positions = rssiChartPositions(statistics, kGeometry);
  EXPECT_EQ(positions.upper, (std::array<int16_t, 4>{row(40), row(30), row(20), row(10)}));
  EXPECT_EQ(positions.lower, (std::array<int16_t, 3>{row(70), row(60), row(50)}));
}

// Entries stand two grid steps apart from row 10, so with a step of 23 they are at 10, 56, 102,
// 148 and 194. The lower chart has no last packet, and its count moves up to 148. The level of 180
// is shown as read, not held at 100.
TEST(RssiLegendTest, CountsHaveNoPercentSignAndLevelsAbove100StayAsTheyAre) {
  const RssiStatistics statistics{.lastPacket = 57,
                                  .longTermCount = 1234,
                                  .longTermMinimum = 3,
                                  .longTermAverage = 41,
                                  .longTermMaximum = 180,
                                  .windowCount = 100,
                                  .windowMinimum = 0,
                                  .windowAverage = 44,
                                  .windowMaximum = 90};
  EXPECT_EQ(rssiLegend(RssiChart::Upper, statistics, 23),
            (std::vector<RssiLegendEntry>{{"Maximum", "180%", 10},
                                          {"Average", "41%", 56},
                                          {"Minimum", "3%", 102},
                                          {"Last Packet", "57%", 148},
                                          {"Packet Count", "1234", 194}}));
  EXPECT_EQ(rssiLegend(RssiChart::Lower, statistics, 23),
            (std::vector<RssiLegendEntry>{{"Maximum", "90%", 10},
                                          {"Average", "44%", 56},
                                          {"Minimum", "0%", 102},
                                          {"Packet Count", "100", 148}}));
}

// The counts are unsigned on the wire; the interface hands them over as INT, so 2^31 and more come
// negative.
TEST(RssiLegendTest, PacketCountsReadAsTheUnsignedNumbersOfTheWire) {
  const RssiStatistics statistics{.longTermCount = std::numeric_limits<INT>::min(), .windowCount = -1};
  EXPECT_EQ(rssiLegend(RssiChart::Upper, statistics, 23).back().value, "2147483648");
  EXPECT_EQ(rssiLegend(RssiChart::Lower, statistics, 23).back().value, "4294967295");
}

// Label i shows 100 - 10 x i percent at row 8 + 23 x i, so there are eleven labels for ten steps:
// 50% is at 123 and 0% at 238.
TEST(RssiLegendTest, PercentLabelsRunFrom100DownToZeroOneGridStepApart) {
  const std::vector<RssiPercentLabel> labels = rssiPercentLabels(23);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels.front().text, "100%");
  EXPECT_EQ(labels.front().top, 8);
  EXPECT_EQ(labels[5].text, "50%");
  EXPECT_EQ(labels[5].top, 8 + 5 * 23);
  EXPECT_EQ(labels.back().text, "0%");
  EXPECT_EQ(labels.back().top, 8 + 10 * 23);
}

// ---- the start, the readings and the close

TEST(RssiMonitorTest, StartsClearsEnablesThenReadsEvery500MsAndTicksEvery100MsFromTheFirstGoodRead) {
  MonitorRun run;
  // GetRSSI_Clear comes before GetRSSI_Enable, and both need the session opened first. No reading
  // is taken during the start; the first comes one interval later.
  run.expect({call("OpenSession()"), cleared(0), enabled(0)});
  run.monitor.Activate();
  EXPECT_TRUE(run.monitor.statisticsEnabled());
  EXPECT_TRUE(run.monitor.Timer2().isActive());
  EXPECT_FALSE(run.monitor.Timer1().isActive()) << "the first good reading starts the charts";
  EXPECT_EQ(run.monitor.Timer1().interval(), 100);

  // The first reading answers nothing useful: still no chart.
  run.expect({answered(9)});
  run.timers.advance(500);
  EXPECT_FALSE(run.monitor.Timer1().isActive());
  EXPECT_TRUE(run.view.ticks.empty());

  // This reading arrives at 1000 ms. It is the first with the answer 0, so the titles are shown
  // and Timer1 starts, with its first tick due at 1100.
  run.expect({goodRead(40), test::event("showChartTitles()")});
  run.timers.advance(500);
  EXPECT_TRUE(run.monitor.Timer1().isActive());
  EXPECT_EQ(run.monitor.statistics().longTermAverage, 40);

  // Between readings the charts tick on the same figures.
  run.expect({goodRead(50)});
  // Time goes to 1499 ms, which covers the ticks at 1100, 1200, 1300 and 1400. At 1500 a tick and
  // a reading fall due together; the tick runs first and still draws 40, and the one at 1600 draws
  // 50.
  run.timers.advance(499);
  EXPECT_EQ(run.view.ticks.size(), 4u);
  run.timers.advance(1);
  EXPECT_EQ(run.view.ticks.size(), 5u);
  EXPECT_EQ(run.view.drawn.back().longTermAverage, 40) << "the tick at the reading's moment came first";
  run.timers.advance(100);
  EXPECT_EQ(run.view.drawn.back().longTermAverage, 50);
  EXPECT_EQ(run.view.ticks.size(), 6u);

  // Disable has to go out before CloseSession, while the session is still open.
  run.expect({disabled(0), call("CloseSession()")});
  run.close();
  EXPECT_FALSE(run.monitor.statisticsEnabled());
  EXPECT_FALSE(run.monitor.Timer1().isActive());
  EXPECT_FALSE(run.monitor.Timer2().isActive());
  run.timers.advance(5000);
  EXPECT_EQ(run.view.ticks.size(), 6u) << "nothing after the close";
}

// The script holds one start, so a second OpenSession from the repeated Activate would be an
// unexpected event and fail the test.
TEST(RssiMonitorTest, ASecondActivationStartsNothing) {
  MonitorRun run;
  run.expect({call("OpenSession()"), cleared(0), enabled(0)});
  run.monitor.Activate();
  run.monitor.Activate();
  run.expect({disabled(0), call("CloseSession()")});
  run.close();
}

// The close sends Disable according to the statistics flag. An Enable answered with 1 leaves the
// flag false, and the session is then closed directly.
TEST(RssiMonitorTest, EnableRefusedLeavesTheStatisticsToCloseWithoutDisable) {
  MonitorRun run;
  run.expect({call("OpenSession()"), cleared(0), enabled(1)});
  run.monitor.Activate();
  EXPECT_FALSE(run.monitor.statisticsEnabled());
  run.expect({call("CloseSession()")});
  run.close();
}

// The flag drops when the device confirms the Disable, and an answer of 2 does not. The session is
// closed all the same. With the flag still true, the second close must be stopped by something
// other than the flag.
TEST(RssiMonitorTest, ADisableNotAnsweredKeepsTheFlagAndStillClosesTheSession) {
  MonitorRun run;
  run.expect({call("OpenSession()"), cleared(0), enabled(0)});
  run.monitor.Activate();
  run.expect({disabled(2), call("CloseSession()")});
  run.close();
  EXPECT_TRUE(run.monitor.statisticsEnabled());
  run.close();  // once only: no second Disable or CloseSession
}

struct ClearCase {
  std::string name;
  INT retval;
  std::vector<Step> after;  // what follows GetRSSI_Clear
  bool reading;             // Timer2 runs afterwards
};

class ClearAnswerTest : public testing::TestWithParam<ClearCase> {};

// closeWindow() comes back through Unload within Activate, so for the two error answers
// CloseSession belongs to the same run of steps. An answer of 7 is no reported error: Enable is
// still sent, but Timer2 does not start.
TEST_P(ClearAnswerTest, DecidesTheStart) {
  MonitorRun run;
  std::vector<Step> steps{call("OpenSession()"), cleared(GetParam().retval)};
  steps.insert(steps.end(), GetParam().after.begin(), GetParam().after.end());
  run.expect(steps);
  run.monitor.Activate();
  EXPECT_EQ(run.monitor.Timer2().isActive(), GetParam().reading);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClearAnswerTest,
    testing::Values(
        // Unsupported firmware: told, and the window closes with no Enable and no Disable.
        ClearCase{"Unsupported",
                  1,
                  {test::event(kUnsupported), test::event("closeWindow()"), call("CloseSession()")},
                  false},
        ClearCase{"NoAnswer",
                  2,
                  {test::event(kNotResponding), test::event("closeWindow()"), call("CloseSession()")},
                  false},
        ClearCase{"OtherValueGoesOnWithoutReadings", 7, {enabled(0)}, false}),
    CaseName{});

struct FatalCase {
  std::string name;
  std::vector<Step> steps;
};

class FatalStartTest : public testing::TestWithParam<FatalCase> {};

// At the start a call that fails as a call is fatal, unlike a refusing answer from the device. The
// fatal stop throws ProgramEnded out of Activate, so no message, closeWindow() or CloseSession is
// scripted after it.
TEST_P(FatalStartTest, AFailingCallEndsTheProgram) {
  MonitorRun run;
  std::vector<Step> steps = GetParam().steps;
  steps.push_back(test::event("FatalNetworkError()"));
  run.expect(steps);
  EXPECT_THROW(run.monitor.Activate(), ProgramEnded);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FatalStartTest,
    testing::Values(FatalCase{"OpenSession", {failingCall("OpenSession()")}},
                    FatalCase{"Clear", {call("OpenSession()"), failingCall("GetRSSI_Clear(2)")}},
                    FatalCase{"Enable",
                              {call("OpenSession()"), cleared(0), failingCall("GetRSSI_Enable(2)")}}),
    CaseName{});

struct ReadFailureCase {
  std::string name;
  Step reading;
  std::string message;
};

class ReadFailureTest : public testing::TestWithParam<ReadFailureCase> {};

// The statistics were enabled, yet the script has no Disable: closing after a reading error goes
// straight to CloseSession. The good reading at 500 ms comes first so that both timers are running
// when the failure arrives at 1000 ms.
TEST_P(ReadFailureTest, StopsReadingTellsAndClosesWithoutDisable) {
  MonitorRun run;
  run.expect({call("OpenSession()"), cleared(0), enabled(0), goodRead(30), test::event("showChartTitles()")});
  run.monitor.Activate();
  run.timers.advance(500);
  run.expect({GetParam().reading, test::event(GetParam().message), test::event("closeWindow()"),
              call("CloseSession()")});
  run.timers.advance(500);
  EXPECT_TRUE(run.monitor.closingOnError());
  EXPECT_FALSE(run.monitor.Timer2().isActive());
  EXPECT_FALSE(run.monitor.Timer1().isActive());
  EXPECT_EQ(run.monitor.statistics().longTermAverage, 30) << "the last good reading stays";
  // The script has no steps left, so a further reading or a second message during these five
  // seconds would fail the test.
  run.timers.advance(5000);
}

// A failed call during the readings is treated like the answer 2, with a message and a close. The
// same kind of failure during the start ends the program.
INSTANTIATE_TEST_SUITE_P(Readings, ReadFailureTest,
                         testing::Values(ReadFailureCase{"Unsupported", answered(1), kUnsupported},
                                         ReadFailureCase{"NoAnswer", answered(2), kNotResponding},
                                         ReadFailureCase{"FailedCall", failingCall("GetRSSI_GetStats(2)"),
                                                         kNotResponding}),
                         CaseName{});

// An answer of 3 comes with figures of 90, and none of them may reach the statistics or the chart
// rows. The monitor neither reports it nor closes: the reading 500 ms later is taken and replaces
// 30 with 35.
TEST(RssiMonitorTest, AReadingWithAnotherAnswerChangesNothing) {
  MonitorRun run;
  run.expect({call("OpenSession()"), cleared(0), enabled(0), goodRead(30), test::event("showChartTitles()")});
  run.monitor.Activate();
  run.timers.advance(500);
  run.expect({read({90, 90, 90, 90, 90, 90, 90, 90, 90, 3}), goodRead(35)});
  run.timers.advance(500);
  EXPECT_EQ(run.monitor.statistics().longTermAverage, 30);
  EXPECT_EQ(run.monitor.positions(), rssiChartPositions(run.monitor.statistics(), kGeometry));
  run.timers.advance(500);
  EXPECT_EQ(run.monitor.statistics().longTermAverage, 35);
  run.expect({disabled(0), call("CloseSession()")});
  run.close();
}

// ---- the virtual timers themselves

TEST(VirtualTimersTest, FireInTheOrderOfTheirDueTimesAsOftenAsRealTimeWould) {
  VirtualTimers timers;
  std::vector<std::string> fired;
  auto slow = timers.makeTimer([&] { fired.push_back("slow@" + std::to_string(timers.now())); });
  auto fast = timers.makeTimer([&] { fired.push_back("fast@" + std::to_string(timers.now())); });
  slow->setInterval(250);
  fast->setInterval(100);
  slow->start();
  timers.advance(50);
  fast->start();  // due at 150, 250, ...
  timers.advance(300);
  EXPECT_EQ(fired, (std::vector<std::string>{"fast@150", "slow@250", "fast@250", "fast@350"}));
  EXPECT_EQ(timers.now(), 350);
}

TEST(VirtualTimersTest, AHandlerMayStopItsOwnTimer) {
  VirtualTimers timers;
  int fired = 0;
  // Declared before the timer is made because the handler refers to it; by the time the handler
  // runs it holds the timer.
  std::unique_ptr<Timer> once;
  once = timers.makeTimer([&] {
    ++fired;
    once->stop();
  });
  once->setInterval(10);
  once->start();
  // Room for ten firings at an interval of 10, but the stop made inside the first one must keep
  // the timer from being armed again.
  timers.advance(100);
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace wbu::manager
