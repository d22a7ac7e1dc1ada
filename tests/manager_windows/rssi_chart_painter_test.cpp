// The RSSI monitor's charts as pixels: a short run of ticks drawn into the plots and pictures,
// each series on its row y(v), the grid, the one-pixel scroll, the legend strip.
#include "tools/rssi_chart_painter.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace wbu::manager {
namespace {

// The window's own chart size.
const RssiChartGeometry kGeometry = rssiChartGeometry(598, 255);
const int W = kGeometry.W;
const int S = kGeometry.S;
const int kNewest = W - 3;  // the column each tick draws

const QColor kBlack(0, 0, 0);
const QColor kYellow = RssiChartPainter::seriesColour(RssiSeries::Maximum);
const QColor kRed = RssiChartPainter::seriesColour(RssiSeries::Average);
const QColor kBlue = RssiChartPainter::seriesColour(RssiSeries::Minimum);
const QColor kGreen = RssiChartPainter::seriesColour(RssiSeries::LastPacket);

int y(int percent) { return kGeometry.y(percent); }

// Levels away from the grid rows and from one another.
RssiStatistics levels(INT maximum, INT average, INT minimum, INT last) {
  return {.lastPacket = last,
          .longTermCount = 321,
          .longTermMinimum = minimum,
          .longTermAverage = average,
          .longTermMaximum = maximum,
          .windowCount = 100,
          .windowMinimum = minimum + 5,
          .windowAverage = average - 3,
          .windowMaximum = maximum + 8};
}

class RssiChartPainterTest : public ::testing::Test {
 protected:
  void tick(const RssiStatistics& statistics) {
    painter.tick(ticker.next(rssiChartPositions(statistics, kGeometry)), statistics);
  }
  QColor plot(RssiChart chart, int x, int row) const { return painter.plot(chart).pixelColor(x, row); }
  QColor picture(RssiChart chart, int x, int row) const { return painter.picture(chart).pixelColor(x, row); }
  int textPixels(RssiChart chart, QRect box) const {
    int count = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
      for (int row = box.top(); row <= box.bottom(); ++row)
        count += picture(chart, x, row) == RssiChartPainter::kText;
    }
    return count;
  }

  RssiChartPainter painter{kGeometry, QApplication::font()};
  RssiChartTicker ticker{kGeometry};
};

TEST_F(RssiChartPainterTest, TheFirstTickDrawsEachSeriesOnItsRowOverTheGrid) {
  ASSERT_EQ(W, 563);
  ASSERT_EQ(S, 23);
  tick(levels(83, 47, 22, 66));
  // Upper chart: every series at its own row, in its colour, on the plot and on the picture.
  for (const auto& [level, colour] :
       {std::pair{83, kYellow}, std::pair{47, kRed}, std::pair{22, kBlue}, std::pair{66, kGreen}}) {
    EXPECT_EQ(plot(RssiChart::Upper, kNewest, y(level)), colour) << level;
    EXPECT_EQ(picture(RssiChart::Upper, kNewest, y(level)), colour) << level;
    // The pen is two pixels wide: two rows off is clear.
    EXPECT_NE(plot(RssiChart::Upper, kNewest, y(level) + 2), colour) << level;
    EXPECT_NE(plot(RssiChart::Upper, kNewest, y(level) - 2), colour) << level;
  }
  // Lower chart: the moving-window figures, three series.
  EXPECT_EQ(plot(RssiChart::Lower, kNewest, y(91)), kYellow);
  EXPECT_EQ(plot(RssiChart::Lower, kNewest, y(44)), kRed);
  EXPECT_EQ(plot(RssiChart::Lower, kNewest, y(27)), kBlue);
  EXPECT_NE(plot(RssiChart::Lower, kNewest, y(66)), kGreen) << "no last-packet line below";

  // The grid: the horizontal rows of 0 % to 100 % up to the new column, the vertical lines S
  // apart counted from the right edge, already scrolled once, and the new one at W − 2.
  const int between = y(5);  // a row of no grid line and no series
  for (int v = 0; v <= 100; v += 10) {
    EXPECT_EQ(plot(RssiChart::Upper, 0, y(v)), RssiChartPainter::kGrid) << v;
    EXPECT_EQ(plot(RssiChart::Upper, kNewest, y(v)), RssiChartPainter::kGrid) << v;
  }
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, between), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - S - 1, between), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - S, between), kBlack);
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, 14), kBlack) << "vertical lines start at row 15";
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, 15), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, kGeometry.H - 16), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, kGeometry.H - 15), kBlack) << "and end before H − 15";

  // Left of X0 the picture holds the legend, not the plot's grid.
  EXPECT_EQ(plot(RssiChart::Upper, kRssiPlotLeft - 2, y(0)), RssiChartPainter::kGrid);
  EXPECT_EQ(picture(RssiChart::Upper, kRssiPlotLeft - 2, y(0)), kBlack);
  EXPECT_EQ(picture(RssiChart::Upper, kRssiPlotLeft, y(0)), RssiChartPainter::kGrid);
}

TEST_F(RssiChartPainterTest, EachTickScrollsThePlotOnePixelAndExtendsTheGrid) {
  tick(levels(83, 47, 22, 66));
  constexpr int kMore = 7;
  for (int i = 0; i < kMore; ++i) tick(levels(83, 47, 22, 66));
  const int between = y(5);
  // The first tick's column has moved kMore pixels left; the trace runs on to the new column.
  for (int x = kNewest - kMore; x <= kNewest; ++x) {
    EXPECT_EQ(plot(RssiChart::Upper, x, y(83)), kYellow) << x;
    EXPECT_EQ(plot(RssiChart::Upper, x, y(50)), RssiChartPainter::kGrid) << x;
  }
  EXPECT_NE(plot(RssiChart::Upper, kNewest - kMore - 2, y(83)), kYellow) << "nothing before the first tick";
  EXPECT_EQ(plot(RssiChart::Upper, W - 2 - kMore, between), RssiChartPainter::kGrid)
      << "the first vertical line";
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, between), kBlack) << "no new vertical line yet";
  EXPECT_EQ(picture(RssiChart::Lower, kNewest - kMore, y(91)), kYellow);

  // S ticks after the first, the next vertical line.
  for (int i = kMore + 1; i <= S; ++i) tick(levels(83, 47, 22, 66));
  EXPECT_EQ(plot(RssiChart::Upper, W - 2, between), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - 2 - S, between), RssiChartPainter::kGrid);
  EXPECT_EQ(plot(RssiChart::Upper, W - 3 - S / 2, between), kBlack);
}

TEST_F(RssiChartPainterTest, ASeriesRisingFromZeroShowsNoVerticalJump) {
  tick(levels(60, 60, 60, 0));
  EXPECT_EQ(plot(RssiChart::Upper, kNewest, kGeometry.Y0), kGreen) << "at 0 % along the baseline";
  tick(levels(60, 60, 60, 40));
  for (int row = y(40) - 1; row <= kGeometry.Y0 + 1; ++row) {
    EXPECT_NE(plot(RssiChart::Upper, kNewest, row), kGreen) << row;
  }
  tick(levels(60, 60, 60, 40));
  EXPECT_EQ(plot(RssiChart::Upper, kNewest, y(40)), kGreen);
}

TEST_F(RssiChartPainterTest, ALevelAbove100IsDrawnAboveTheChartNotHeldAtTheTop) {
  tick(levels(255, 47, 22, 66));
  tick(levels(255, 47, 22, 66));
  for (int row = 0; row < kGeometry.H; ++row) EXPECT_NE(plot(RssiChart::Upper, kNewest, row), kYellow) << row;
  tick(levels(104, 47, 22, 66));  // 9 rows above the 100 % row: still inside the picture
  tick(levels(104, 47, 22, 66));
  EXPECT_EQ(plot(RssiChart::Upper, kNewest, y(104)), kYellow);
  EXPECT_LT(y(104), y(100));
}

TEST_F(RssiChartPainterTest, TheLegendStripHoldsColourBarsLegendsAndLabels) {
  EXPECT_EQ(textPixels(RssiChart::Upper, QRect(0, 0, 598, 255)), 0) << "black until the first tick";
  tick(levels(83, 47, 22, 66));
  // The colour bars, 20 by 2 at x 86, two grid steps apart; the lower chart has three.
  for (const auto& [series, colour] :
       {std::pair{0, kYellow}, std::pair{1, kRed}, std::pair{2, kBlue}, std::pair{3, kGreen}}) {
    const int top = 18 + 2 * series * S;
    EXPECT_EQ(picture(RssiChart::Upper, 86, top), colour) << series;
    EXPECT_EQ(picture(RssiChart::Upper, 105, top + 1), colour) << series;
    EXPECT_EQ(picture(RssiChart::Upper, 106, top), kBlack) << series;
    EXPECT_EQ(picture(RssiChart::Upper, 86, top + 2), kBlack) << series;
    EXPECT_EQ(picture(RssiChart::Lower, 86, top), series < 3 ? colour : kBlack) << series;
  }
  // Text in the legend boxes (15 to 80), five on the upper chart and four on the lower.
  for (int entry = 0; entry < 5; ++entry) {
    const QRect box(15, 10 + 2 * entry * S, 65, 30);
    EXPECT_GT(textPixels(RssiChart::Upper, box), 20) << entry;
    EXPECT_EQ(entry<4, textPixels(RssiChart::Lower, box)> 20) << entry;
  }
  // A label per grid row in the strip right of the plot, none outside its boxes.
  for (int label = 0; label <= 10; ++label) {
    EXPECT_GT(textPixels(RssiChart::Upper, QRect(598 - 30, 8 + label * S, 30, 15)), 10) << label;
  }
  EXPECT_EQ(textPixels(RssiChart::Upper, QRect(W, 0, 598 - 30 - W, 255)), 0);
  // Redrawn each tick on its own background: the text does not thicken.
  const int legend = textPixels(RssiChart::Upper, QRect(15, 10, 65, 30));
  tick(levels(83, 47, 22, 66));
  EXPECT_EQ(textPixels(RssiChart::Upper, QRect(15, 10, 65, 30)), legend);
}

}  // namespace
}  // namespace wbu::manager
