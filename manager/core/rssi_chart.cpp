/*
 * Turns RSSI percentages into pixel rows and decides, tick by tick, what both strip charts draw.
 * The geometry comes first, since the rows and the spacing S used by the rest derive from it.
 * RssiChartTicker compares each new set of rows with the last one to make line segments. It keeps
 * state between calls, so next must run exactly once per chart tick; the other functions depend on
 * their arguments alone.
 */
#include "core/rssi_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wbu::manager {
namespace {

int32_t nearest(double value) { return static_cast<int32_t>(std::lround(value)); }

// A plain cast would wrap a row outside 16 bits to the opposite side; clamping keeps it beyond the
// same edge.
int16_t row16(int32_t row) {
  return static_cast<int16_t>(
      std::clamp<int32_t>(row, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

using R = RssiSeries;
// The drawing orders, by the draw-order counter: no series stays on top.
constexpr std::array<std::array<RssiSeries, kUpperSeries>, 4> kUpperOrders{{
    {R::Minimum, R::Maximum, R::Average, R::LastPacket},
    {R::Maximum, R::Average, R::LastPacket, R::Minimum},
    {R::Average, R::LastPacket, R::Minimum, R::Maximum},
    {R::LastPacket, R::Minimum, R::Maximum, R::Average},
}};
constexpr std::array<std::array<RssiSeries, kLowerSeries>, 3> kLowerOrders{{
    {R::Minimum, R::Maximum, R::Average},
    {R::Maximum, R::Average, R::Minimum},
    {R::Average, R::Minimum, R::Maximum},
}};
// The least common multiple of 4 and 3: both order tables are back at their first row when the
// counter wraps.
constexpr int32_t kDrawOrderCycle = 12;

}  // namespace

int32_t RssiChartGeometry::y(int32_t percent) const { return nearest(H - (percent * K + kRssiChartMargin)); }

RssiChartGeometry rssiChartGeometry(double innerWidth, double innerHeight) {
  RssiChartGeometry geometry;
  geometry.pictureWidth = nearest(innerWidth);
  geometry.H = nearest(innerHeight);
  geometry.W = nearest(innerWidth - kRssiLabelStrip);
  const int32_t span = geometry.H - 2 * kRssiChartMargin;
  // The ticker divides by S, so it must not reach 0. With H = 230 the span is 200, giving S = 20,
  // K = 2 and Y0 = 215.
  geometry.S = std::max(1, nearest(span * 0.1));
  geometry.K = span / 100.0;
  geometry.Y0 = geometry.y(0);
  return geometry;
}

RssiChartPositions rssiChartPositions(const RssiStatistics& statistics, const RssiChartGeometry& geometry) {
  const auto at = [&geometry](INT level) { return row16(geometry.y(level)); };
  RssiChartPositions positions;
  // Listed in the order of RssiSeries, because the enum value is the index.
  positions.upper = {at(statistics.longTermMaximum), at(statistics.longTermAverage),
                     at(statistics.longTermMinimum), at(statistics.lastPacket)};
  positions.lower = {at(statistics.windowMaximum), at(statistics.windowAverage),
                     at(statistics.windowMinimum)};
  return positions;
}

RssiTick RssiChartTicker::next(const RssiChartPositions& positions) {
  RssiTick tick;
  tick.grid = firstDraw_;
  firstDraw_ = false;
  // With S = 20 the ticks 1, 21, 41 and so on get a line.
  if (tickCounter_ % S_ == 0) {
    tick.verticalLine = true;
    tickCounter_ = 0;
  }
  const RssiChartPositions& old = old_ ? *old_ : positions;
  // A series that leaves or reaches 0 % draws nothing this tick; one that stays there draws along
  // the baseline.
  const auto segment = [this](RssiSeries series, int16_t from, int16_t to) -> std::optional<RssiSegment> {
    // With Y0 = 215, a step from 215 to 115 is left out; the next tick draws 115 to 115.
    if ((from == Y0_) != (to == Y0_)) return std::nullopt;
    return RssiSegment{series, from, to};
  };
  for (const RssiSeries series : kUpperOrders[static_cast<std::size_t>(drawOrder_ % 4)]) {
    const auto i = static_cast<std::size_t>(series);
    if (auto line = segment(series, old.upper[i], positions.upper[i])) tick.upper.push_back(*line);
  }
  for (const RssiSeries series : kLowerOrders[static_cast<std::size_t>(drawOrder_ % 3)]) {
    const auto i = static_cast<std::size_t>(series);
    if (auto line = segment(series, old.lower[i], positions.lower[i])) tick.lower.push_back(*line);
  }
  // The counter goes 12, 1, 2: 12 picks the same orders as 0, so the rotation has no jump.
  if (drawOrder_ == kDrawOrderCycle) drawOrder_ = 0;
  ++drawOrder_;
  // Only now, because old refers into old_ while the segments are made.
  old_ = positions;
  ++tickCounter_;
  return tick;
}

std::vector<RssiLegendEntry> rssiLegend(RssiChart chart, const RssiStatistics& statistics, int32_t S) {
  const auto percent = [](INT level) { return std::to_string(level) + "%"; };
  // Unsigned 32-bit on the wire, an INT across the interface: 2^31 packets and more arrive negative.
  const auto packets = [](INT count) { return std::to_string(static_cast<uint32_t>(count)); };
  const auto top = [S](int32_t entry) { return 10 + 2 * entry * S; };
  if (chart == RssiChart::Upper) {
    return {{"Maximum", percent(statistics.longTermMaximum), top(0)},
            {"Average", percent(statistics.longTermAverage), top(1)},
            {"Minimum", percent(statistics.longTermMinimum), top(2)},
            {"Last Packet", percent(statistics.lastPacket), top(3)},
            {"Packet Count", packets(statistics.longTermCount), top(4)}};
  }
  return {{"Maximum", percent(statistics.windowMaximum), top(0)},
          {"Average", percent(statistics.windowAverage), top(1)},
          {"Minimum", percent(statistics.windowMinimum), top(2)},
          {"Packet Count", packets(statistics.windowCount), top(3)}};
}

// Eight rows below the top of the same series' legend entry: for S = 20, Last Packet has 138
// against 130.
int32_t rssiBarTop(std::size_t series, int32_t S) { return 18 + 2 * static_cast<int32_t>(series) * S; }

std::vector<RssiPercentLabel> rssiPercentLabels(int32_t S) {
  std::vector<RssiPercentLabel> labels;
  // Starting at 8 centres the first 15-pixel box near row 15, where 100 % lies.
  for (int32_t i = 0; i <= 10; ++i) labels.push_back({std::to_string(100 - 10 * i) + "%", 8 + i * S});
  return labels;
}

}  // namespace wbu::manager
