// Signal levels: the bridge's own wander and the levels a script gives, read through REQ_RSSI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/rssi.h"
#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::milliseconds;
using std::chrono::seconds;

enum Operation : std::uint8_t { kStatistics = 0, kEnable = 1 };

using Figures = RssiFigures;

// An answer the bridge accepted.
Figures figuresOf(const Bytes& data) {
  const Figures figures = rssiFiguresOf(data);
  // A failed expectation is recorded and the figures are returned all the same, so the caller's
  // own checks still run and show their values.
  EXPECT_TRUE(figures.accepted);
  return figures;
}

// The enable time of the tests: samples are due every 100 ms from it on.
constexpr microseconds kEnabled = seconds{100};

class Signal : public OneBridge {
 protected:
  // Sets the clock to kEnabled whatever it was before, which lets after() work from a constant
  // instead of a remembered start.
  void enable() {
    now = kEnabled;
    figuresOf(ask(54, {kEnable}));
  }
  // Statistics this long after enabling.
  Figures after(microseconds elapsed) {
    // Counted from the enabling and not from the previous reading, so the tests ask in growing
    // order. The clock stays at this time, and a setSignal() given now takes effect there.
    now = kEnabled + elapsed;
    return figuresOf(ask(54, {kStatistics}));
  }
  int lastAfter(microseconds elapsed) { return after(elapsed).last; }
};

TEST(SignalLevel, WanderStaysFromZeroToAHundredForEverySeedAndTime) {
  std::vector<std::uint32_t> seeds{0, 1, 0xFFFFFFFF, 0x0C360021, 0x7B543036};
  // Scrambling spreads the small numbers over the seeds; the cast keeps the low 32 bits.
  for (std::uint32_t i = 0; i < 100; ++i) seeds.push_back(static_cast<std::uint32_t>(scramble(i)));
  for (const auto& bridge : generateBridges(50, 3)) seeds.push_back(bridge.id);
  // The two start at opposite extremes, so the first level checked replaces both.
  int lowest = 255;
  int highest = 0;
  for (const std::uint32_t seed : seeds) {
    // The first ten minutes, and ten minutes a month later.
    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{30} * 864000}) {
      // 6000 samples are ten minutes at ten a second. A day has 864000, so the second start lies
      // 30 days on, at sample 25920000.
      for (std::int64_t sample = start; sample < start + 6000; ++sample) {
        const int level = signalLevel(seed, sample);
        // Stops at the first level out of range; an expectation that goes on could report well
        // over a million failures.
        ASSERT_LE(level, 100) << "seed " << seed << " sample " << sample;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
      }
    }
  }
  // The range is used, not a corner of it.
  EXPECT_LT(lowest, 25);
  EXPECT_GT(highest, 75);
}

TEST(SignalLevel, GeneratedBridgesReportFiguresFromZeroToAHundred) {
  Engine engine(5);
  const auto bridges = generateBridges(20, 5);
  for (const auto& bridge : bridges) engine.add(bridge);
  for (const auto& bridge : bridges) {
    onlyReplyData(engine.handle(dataRequest(bridge.id, 54, {kEnable}), seconds{1}), bridge.id);
    const Figures figures = figuresOf(
        onlyReplyData(engine.handle(dataRequest(bridge.id, 54, {kStatistics}), seconds{121}), bridge.id));
    // From second 1 to second 121 there are 120 seconds with ten samples each.
    EXPECT_EQ(figures.tcount, 1200u);
    for (const int level : {figures.tmin, figures.tmax, figures.tavg, figures.last}) {
      EXPECT_LE(level, 100) << formatId(bridge.id);
    }
  }
}

// Scripts: the last level of the statistics after so long of sampling.

struct ScriptCase {
  const char* name;
  SignalScript script;
  // Milliseconds since enabling and the level of the newest sample then. The times are multiples
  // of 100, so that a sample falls due exactly at each reading and elapsed / 100 is the count.
  std::vector<std::pair<int, int>> lastAfterMs;
  friend void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
};

class Script : public Signal, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(Script, GivesItsLevelsStepByStep) {
  // The script is part of the configuration here, and its first level belongs to the first sample
  // after enabling.
  reconfigure([](BridgeConfig& c) { c.signal = GetParam().script; });
  enable();
  for (const auto& [elapsed, level] : GetParam().lastAfterMs) {
    const Figures figures = after(milliseconds{elapsed});
    EXPECT_EQ(figures.last, level) << elapsed << " ms after enabling";
    EXPECT_EQ(figures.tcount, static_cast<std::uint32_t>(elapsed / 100)) << "one sample every 100 ms";
  }
}

// Sample n takes level (n - 1) / samples per step. With a step of one second, 1000 ms is sample 10
// and 9 / 10 = 0 gives the first level, while 1100 ms is sample 11 and gives the second.
// RepeatStartsOver has a cycle of ten samples: 60100 ms is sample 601, and 600 modulo 10 = 0 is
// the first level again. Without repeat the last level stays.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Script,
    ::testing::Values(ScriptCase{"LastLevelHolds",
                                 {.levels = {0, 57, 100, 101, 200}, .step = seconds{1}},
                                 {{100, 0},
                                  {1000, 0},
                                  {1100, 57},
                                  {2000, 57},
                                  {2100, 100},
                                  {3100, 101},
                                  {4100, 200},
                                  {5000, 200},
                                  {600000, 200}}},
                      ScriptCase{"JumpFromZeroToForty",
                                 {.levels = {0, 40}, .step = seconds{1}},
                                 {{1000, 0}, {1100, 40}, {30000, 40}}},
                      ScriptCase{"RepeatStartsOver",
                                 {.levels = {0, 40}, .step = milliseconds{500}, .repeat = true},
                                 {{500, 0}, {600, 40}, {1000, 40}, {1100, 0}, {1600, 40}, {60100, 0}}},
                      ScriptCase{
                          "OneLevel", {.levels = {57}, .step = seconds{1}}, {{100, 57}, {86400000, 57}}},
                      ScriptCase{"StepOfOneSample",
                                 {.levels = {10, 20, 30}, .step = milliseconds{100}},
                                 {{100, 10}, {200, 20}, {300, 30}, {400, 30}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Signal, ScriptedLevelsMakeTheLongTermAndWindowFigures) {
  reconfigure([](BridgeConfig& c) {
    c.signal = SignalScript{.levels = {0, 57, 100, 101, 200}, .step = seconds{1}};
  });
  enable();
  // 50 samples do not fill the window of 100, so the window covers the same samples as the long
  // term and both averages are 92.
  const Figures five = after(seconds{5});
  EXPECT_EQ(five.tcount, 50u);
  EXPECT_EQ(five.tmin, 0);
  EXPECT_EQ(five.tmax, 200);
  EXPECT_EQ(five.tavg, 92) << "(0 + 57 + 100 + 101 + 200) × 10 / 50, rounded";
  EXPECT_EQ(five.wavg, 92);

  // Samples 21 to 120 in the window: ten of 100, ten of 101, eighty of 200.
  const Figures twelve = after(seconds{12});
  EXPECT_EQ(twelve.tcount, 120u);
  EXPECT_EQ(twelve.wcount, 100u);
  EXPECT_EQ(twelve.tmin, 0);
  EXPECT_EQ(twelve.tmax, 200);
  // Ten samples each of 0, 57, 100 and 101 and eighty of 200 sum to 18580; divided by 120 that is
  // 154.8, rounded up.
  EXPECT_EQ(twelve.tavg, 155);
  EXPECT_EQ(twelve.wmin, 100);
  EXPECT_EQ(twelve.wmax, 200);
  // 1000 + 1010 + 16000 = 18010 over 100 samples is 180.1, rounded down.
  EXPECT_EQ(twelve.wavg, 180);
  EXPECT_EQ(twelve.last, 200);
}

TEST_F(Signal, NewScriptCountsFromWhenItIsSetAndSamplesBeforeKeepTheOldLevels) {
  enable();
  // Nothing read yet: the first 30 samples are due before the script changes.
  now = kEnabled + seconds{3};
  // The time passed in separates the two sources: samples due up to now take the wander although
  // nobody has asked for them yet, the later ones take the script.
  bridge().setSignal(SignalScript{.levels = {10, 90}, .step = seconds{1}}, now);
  // 40 samples: 30 of the wander, then ten of the script's first level, which lasts one second.
  const Figures figures = after(seconds{4});
  EXPECT_EQ(figures.tcount, 40u);
  EXPECT_EQ(figures.last, 10);
  std::vector<int> levels;
  // 100 s / 100 ms = 1000, and the first sample comes one interval after enabling, hence 1001.
  const std::int64_t first = kEnabled / RssiStatistics::kSampleInterval + 1;
  for (std::int64_t sample = first; sample < first + 30; ++sample)
    levels.push_back(signalLevel(id(), sample));
  levels.insert(levels.end(), 10, 10);
  const int sum = std::accumulate(levels.begin(), levels.end(), 0);
  // Adding 20, half of the 40 samples, rounds the average to the nearest whole number.
  EXPECT_EQ(figures.tavg, (sum + 20) / 40);
  // Looks at the 30 wander levels alone and brings in the script's 10 by hand.
  EXPECT_EQ(figures.tmin, std::min(10, *std::min_element(levels.begin(), levels.begin() + 30)));
  // The eleventh sample of the script is the first of its second step.
  EXPECT_EQ(lastAfter(seconds{4} + milliseconds{100}), 90);
  EXPECT_EQ(lastAfter(seconds{60}), 90);
}

TEST_F(Signal, ScriptSetBetweenSamplesStartsWithTheNextSample) {
  enable();
  // Halfway between the samples at 1200 ms and 1300 ms.
  now = kEnabled + milliseconds{1250};
  // A step of 200 ms is two samples: those at 1300 and 1400 ms take 10, the one at 1500 ms takes
  // 90.
  bridge().setSignal(SignalScript{.levels = {10, 90}, .step = milliseconds{200}}, now);
  EXPECT_EQ(lastAfter(milliseconds{1300}), 10);
  EXPECT_EQ(lastAfter(milliseconds{1400}), 10);
  EXPECT_EQ(lastAfter(milliseconds{1500}), 90);
}

TEST_F(Signal, NoScriptGoesBackToTheWander) {
  reconfigure([](BridgeConfig& c) { c.signal = SignalScript{.levels = {200}}; });
  enable();
  EXPECT_EQ(lastAfter(seconds{2}), 200);
  bridge().setSignal(std::nullopt, now);
  for (const auto elapsed : {milliseconds{2100}, milliseconds{7300}, milliseconds{61000}}) {
    // The wander is numbered from time zero, not from the removal of the script: 2100 ms after
    // enabling is sample 1021. It goes on where it would have been without a script.
    EXPECT_EQ(lastAfter(elapsed), signalLevel(id(), (kEnabled + elapsed) / RssiStatistics::kSampleInterval));
  }
}

TEST_F(Signal, ScriptSetOnARunningBridgeOutlivesARestart) {
  bridge().setSignal(SignalScript{.levels = {33, 66}}, now);
  // The restart ends the sampling but not the script, so the statistics are enabled anew below.
  askWithPassword(0);
  enable();
  EXPECT_EQ(lastAfter(seconds{1}), 33) << "counted from the new enabling";
  // The twentieth sample after enabling already belongs to the second level, so the script began
  // again with the new enabling and not when it was set.
  EXPECT_EQ(lastAfter(seconds{2}), 66);
}

}  // namespace
}  // namespace wbu::sim
