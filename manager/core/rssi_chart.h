#pragma once

// The two strip charts of the RSSI monitor, without the drawing itself: their geometry, where each
// series stands, what each tick draws and in which order, and the legend and label texts. The
// windows draw what these say.
//
// A chart is a picture of H rows. Its plot lives in an off-screen bitmap W pixels wide, of which
// the part from X0 on scrolls one pixel to the left each tick and shows on the picture; left of X0
// the picture holds the legend, right of W the percent labels, both drawn straight onto it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "component/iwbutalk.h"

namespace wbu::manager {

inline constexpr int32_t kRssiPlotLeft = 110;    // X0: where the plot starts scrolling
inline constexpr int32_t kRssiLabelStrip = 35;   // the picture's width beyond the plot
inline constexpr int32_t kRssiChartMargin = 15;  // rows above 100 % and below 0 %

// The nine figures of GetRSSI_GetStats, as the last good reading left them. Levels are percent
// (0 to 255 as the bridge reports them: above 100 is shown and plotted as it is). The counts are
// unsigned 32-bit numbers held in the INT the interface gives them in.
struct RssiStatistics {
  INT lastPacket = 0;  // lastpkdrssi
  INT longTermCount = 0, longTermMinimum = 0, longTermAverage = 0, longTermMaximum = 0;
  INT windowCount = 0, windowMinimum = 0, windowAverage = 0, windowMaximum = 0;

  friend bool operator==(const RssiStatistics&, const RssiStatistics&) = default;
};

struct RssiChartGeometry {
  int32_t pictureWidth = 0;  // the picture's inner width
  int32_t H = 0;             // the picture's inner height: the rows of both plot and picture
  int32_t W = 0;             // the plot bitmap's width
  int32_t S = 1;             // grid spacing, both across and along
  double K = 0;              // pixels per percent
  int32_t Y0 = 0;            // the row of 0 %

  // The row of `percent`, 0 % 15 rows above the bottom and 100 % 15 rows below the top; nothing
  // holds it inside the chart.
  int32_t y(int32_t percent) const;
};

// For a picture of this inner size in pixels (both charts take the upper one's). A picture too
// low for a grid keeps a spacing of one pixel.
RssiChartGeometry rssiChartGeometry(double innerWidth, double innerHeight);

enum class RssiChart : uint8_t { Upper, Lower };  // long term, moving window

// In the order of the legend: the upper chart has all four, the lower the first three.
enum class RssiSeries : uint8_t { Maximum, Average, Minimum, LastPacket };
inline constexpr std::size_t kUpperSeries = 4;
inline constexpr std::size_t kLowerSeries = 3;

// The row of each series, indexed by RssiSeries.
struct RssiChartPositions {
  std::array<int16_t, kUpperSeries> upper{};
  std::array<int16_t, kLowerSeries> lower{};

  friend bool operator==(const RssiChartPositions&, const RssiChartPositions&) = default;
};

RssiChartPositions rssiChartPositions(const RssiStatistics& statistics, const RssiChartGeometry& geometry);

// One series' line of one tick: from (W − 3, from) to (W − 2, to), with its two-pixel pen.
struct RssiSegment {
  RssiSeries series = RssiSeries::Maximum;
  int16_t from = 0;
  int16_t to = 0;

  friend bool operator==(const RssiSegment&, const RssiSegment&) = default;
};

// What one tick draws into both plots, after scrolling them one pixel.
struct RssiTick {
  bool grid = false;          // first: the whole grid (the first tick only)
  bool verticalLine = false;  // a new vertical grid line at W − 2
  // In drawing order, the last on top; a series that leaves or reaches 0 % this tick is absent.
  std::vector<RssiSegment> upper;
  std::vector<RssiSegment> lower;
};

// The charts' drawing state between ticks: whether the grid is drawn, the ticks since the last
// vertical grid line, the draw-order counter and where each series stood.
class RssiChartTicker {
 public:
  explicit RssiChartTicker(const RssiChartGeometry& geometry) : S_(geometry.S), Y0_(geometry.Y0) {}

  // The next tick, with each series now at `positions`. On the first tick every series starts
  // where it is: there is no earlier row to come from.
  RssiTick next(const RssiChartPositions& positions);

  int32_t drawOrder() const { return drawOrder_; }  // 0 before the first tick, then 1 to 12
  int32_t tickCounter() const { return tickCounter_; }

 private:
  int32_t S_;
  int32_t Y0_;
  bool firstDraw_ = true;
  int32_t tickCounter_ = 0;
  int32_t drawOrder_ = 0;
  std::optional<RssiChartPositions> old_;
};

// A legend entry in the box from (15, top) to (80, top + 30): the word, and below it the figure.
struct RssiLegendEntry {
  std::string word;
  std::string value;
  int32_t top = 0;

  friend bool operator==(const RssiLegendEntry&, const RssiLegendEntry&) = default;
};
inline constexpr int32_t kRssiLegendLeft = 15;
inline constexpr int32_t kRssiLegendRight = 80;
inline constexpr int32_t kRssiLegendHeight = 30;

// Maximum, Average, Minimum, then Last Packet and Packet Count on the upper chart, Packet Count on
// the lower; levels with "%", the packet counts without.
std::vector<RssiLegendEntry> rssiLegend(RssiChart chart, const RssiStatistics& statistics, int32_t S);

// The colour bars beside the legend, 20 by 2 pixels at x 86: the tops of Maximum, Average,
// Minimum and (upper chart only) Last Packet.
inline constexpr int32_t kRssiBarLeft = 86;
inline constexpr int32_t kRssiBarWidth = 20;
inline constexpr int32_t kRssiBarHeight = 2;
int32_t rssiBarTop(std::size_t series, int32_t S);

// "100%" down to "0%", each in a box 30 by 15 pixels at the picture's inner width minus 30.
struct RssiPercentLabel {
  std::string text;
  int32_t top = 0;
};
inline constexpr int32_t kRssiLabelInset = 30;
inline constexpr int32_t kRssiLabelWidth = 30;
inline constexpr int32_t kRssiLabelHeight = 15;
std::vector<RssiPercentLabel> rssiPercentLabels(int32_t S);

}  // namespace wbu::manager
