// Signal statistics over virtual time, through Engine::handle.
#include "engine/rssi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::Each;
using ::testing::ElementsAreArray;

// The one-byte body of request 54. The enumeration is unscoped, so its values convert to the byte
// that operate() takes without a cast.
enum Operation : std::uint8_t { kStatistics = 0, kEnable = 1, kDisable = 2, kClear = 3 };

using Figures = RssiFigures;

// Minimum, maximum and rounded average of the model's samples first to last.
struct Expected {
  int min, max, avg, last;
};
// Both ends are included, so 1001 to 1600 gives 600 levels. The range must hold at least one
// sample, as an empty one would dereference the end iterator and divide by zero. Adding half the
// count rounds the average: a sum of 7 over 2 samples gives (7 + 1) / 2 = 4.
Expected expectedOver(std::uint32_t id, std::int64_t first, std::int64_t last) {
  std::vector<int> levels;
  for (std::int64_t sample = first; sample <= last; ++sample) levels.push_back(signalLevel(id, sample));
  const auto count = static_cast<int>(levels.size());
  const int sum = std::accumulate(levels.begin(), levels.end(), 0);
  return {*std::min_element(levels.begin(), levels.end()), *std::max_element(levels.begin(), levels.end()),
          (sum + count / 2) / count, levels.back()};
}

class Rssi : public OneBridge {
 protected:
  Figures operate(std::uint8_t operation) { return rssiFiguresOf(ask(54, {operation})); }
  // Sets the fixture's clock to an absolute time and leaves it there, so a later now + something
  // counts from this reading.
  Figures at(microseconds time) {
    now = time;
    return operate(kStatistics);
  }
};

TEST_F(Rssi, CountsGrowWhileEnabledOneSampleEveryTenthOfASecond) {
  now = seconds{100};
  const Figures enabled = operate(kEnable);
  EXPECT_TRUE(enabled.accepted);
  // The first sample falls due one interval after enabling, not at the moment of enabling.
  EXPECT_EQ(enabled.tcount, 0u);

  const Figures second = at(seconds{101});
  EXPECT_EQ(second.tcount, 10u);
  EXPECT_EQ(second.wcount, 10u);

  // 30.05 seconds hold 300 full intervals; the remaining 50 ms add no sample.
  const Figures later = at(seconds{130} + milliseconds{50});
  EXPECT_EQ(later.tcount, 300u);
  EXPECT_EQ(later.wcount, 100u) << "the window holds the newest ten seconds";
}

TEST_F(Rssi, LongTermCoversEverySampleAndTheWindowTheNewestHundred) {
  now = seconds{100};
  operate(kEnable);
  const Figures figures = at(seconds{160});
  // Samples 1001 to 1600: taken at 100.1 s to 160.0 s.
  const Expected total = expectedOver(id(), 1001, 1600);
  // Sample n is due at n × 100 ms, so the newest hundred of the 600 are 1501 to 1600.
  const Expected window = expectedOver(id(), 1501, 1600);
  EXPECT_EQ(figures.tcount, 600u);
  EXPECT_EQ(figures.tmin, total.min);
  EXPECT_EQ(figures.tmax, total.max);
  EXPECT_EQ(figures.tavg, total.avg);
  EXPECT_EQ(figures.wmin, window.min);
  EXPECT_EQ(figures.wmax, window.max);
  EXPECT_EQ(figures.wavg, window.avg);
  EXPECT_EQ(figures.last, total.last);
  // The window is a part of the long-term samples, so its extremes cannot lie outside theirs.
  EXPECT_LE(figures.tmin, figures.wmin);
  EXPECT_GE(figures.tmax, figures.wmax);
  EXPECT_LT(figures.tmin, figures.tmax) << "the signal moves";
}

TEST_F(Rssi, MinimumAverageAndMaximumStayInOrderAsTimeGoesOn) {
  operate(kEnable);
  for (int step = 1; step <= 40; ++step) {
    // The clock keeps what at() set, so the steps add up: 730 ms, 2190 ms, 4380 ms and so on to
    // almost ten minutes. The early readings see a window still filling, the later ones a full
    // one.
    const Figures figures = at(now + milliseconds{step * 730});
    EXPECT_LE(figures.tmin, figures.tavg);
    EXPECT_LE(figures.tavg, figures.tmax);
    EXPECT_LE(figures.wmin, figures.wavg);
    EXPECT_LE(figures.wavg, figures.wmax);
    EXPECT_GE(figures.last, figures.wmin);
    EXPECT_LE(figures.last, figures.wmax);
  }
}

TEST_F(Rssi, DisablingStopsTheCountsAndKeepsTheFigures) {
  operate(kEnable);
  now += seconds{5};
  const Figures disabled = operate(kDisable);
  EXPECT_TRUE(disabled.accepted);
  EXPECT_EQ(disabled.tcount, 50u);
  // Compares the whole answer, so a minute without sampling may change neither the counts nor the
  // levels.
  EXPECT_EQ(at(now + seconds{60}), disabled);
}

TEST_F(Rssi, ClearingZeroesTheFiguresAndSamplingGoesOn) {
  operate(kEnable);
  now += seconds{5};
  const Figures cleared = operate(kClear);
  // The answer to the clearing itself already carries the zeros; fields left out of the
  // initializer keep their defaults.
  EXPECT_EQ(cleared, Figures{.accepted = true});
  // Two seconds give 20 samples with no second enabling, so clearing does not stop the sampling.
  EXPECT_EQ(at(now + seconds{2}).tcount, 20u);
}

TEST_F(Rssi, NeverEnabledStatisticsAreAcceptedZeros) {
  EXPECT_EQ(at(seconds{100}), Figures{.accepted = true});
}

TEST_F(Rssi, EnablingAgainDoesNotStartAfresh) {
  operate(kEnable);
  now += seconds{3};
  // The 30 samples are those since the first enabling; a fresh start would answer 0.
  EXPECT_EQ(operate(kEnable).tcount, 30u);
}

TEST_F(Rssi, RestartStopsAndLosesTheStatistics) {
  operate(kEnable);
  now += seconds{3};
  askWithPassword(0);
  // Ten seconds after the restart there are neither old figures nor new samples, so sampling has
  // to be enabled again.
  EXPECT_EQ(at(now + seconds{10}), Figures{.accepted = true});
}

TEST_F(Rssi, SameBridgeAndTimesGiveTheSameFiguresOnAnotherEngine) {
  Engine again{7};
  again.add(config);
  const auto figuresFrom = [this](Engine& on, microseconds when, std::uint8_t operation) {
    return rssiFiguresOf(onlyReplyData(on.handle(dataRequest(id(), 54, {operation}), when), id()));
  };
  figuresFrom(engine, seconds{3}, kEnable);
  figuresFrom(again, seconds{3}, kEnable);
  // Equal answers from two engines show that the figures follow from the configuration and the
  // times, not from the engine.
  EXPECT_EQ(figuresFrom(engine, seconds{47}, kStatistics), figuresFrom(again, seconds{47}, kStatistics));
}

TEST_F(Rssi, BridgeWithoutStatisticsRefusesEveryOperation) {
  reconfigure([](BridgeConfig& c) { c.rssi = false; });
  for (const std::uint8_t operation : {kEnable, kStatistics, kClear, kDisable}) {
    // A refusal is still answered at full length: 16 bytes, all zero.
    EXPECT_THAT(ask(54, {operation}), ElementsAreArray(Bytes(16, 0))) << "operation " << int{operation};
  }
}

TEST_F(Rssi, UnknownOrMissingOperationIsRefused) {
  EXPECT_FALSE(operate(4).accepted);
  EXPECT_FALSE(operate(255).accepted);
  EXPECT_THAT(ask(54, {}), Each(0));
}

TEST(SignalLevel, WandersAroundAPerBridgeLevel) {
  const auto spread = [](std::uint32_t seed) {
    // At ten samples a second, 0 to 36000 spans one hour.
    const Expected hour = expectedOver(seed, 0, 36000);
    return std::pair{hour.avg, hour.max - hour.min};
  };
  const auto [averageA, rangeA] = spread(0x0C360021);
  const auto [averageB, rangeB] = spread(0x7B543036);
  EXPECT_NE(averageA, averageB);
  for (const int range : {rangeA, rangeB}) {
    // The lower bound asks for a visible movement within the hour.
    EXPECT_GT(range, 30);
    EXPECT_LT(range, 120);
  }
}

}  // namespace
}  // namespace wbu::sim
