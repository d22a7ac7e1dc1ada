#pragma once

#include <QFont>
#include <QImage>
#include <array>

#include "core/rssi_chart.h"

namespace wbu::manager {

// The RSSI monitor's two charts drawn into images, no widgets: each chart has its off-screen plot
// (W by H) and its picture (the picture's inner size), which the window shows as it is.
//
// A tick scrolls each plot one pixel, draws the tick's new column into it and copies the plot from
// X0 on to the picture; the legend and the percent labels are drawn straight onto the picture.
// Nothing else is drawn again: the grid and the older segments move along with the plot.
class RssiChartPainter {
 public:
  // font: the legends' and labels'.
  RssiChartPainter(const RssiChartGeometry& geometry, const QFont& font);

  // Both pictures black, and their plots too.
  void clear();
  // One chart tick of both charts.
  void tick(const RssiTick& tick, const RssiStatistics& statistics);

  const QImage& picture(RssiChart chart) const { return charts_[index(chart)].picture; }
  const QImage& plot(RssiChart chart) const { return charts_[index(chart)].plot; }
  const RssiChartGeometry& geometry() const { return geometry_; }

  static QColor seriesColour(RssiSeries series);
  static const QColor kGrid;
  static const QColor kText;

 private:
  struct Chart {
    QImage plot;
    QImage picture;
  };
  static std::size_t index(RssiChart chart) { return chart == RssiChart::Upper ? 0 : 1; }

  void drawGrid(QImage& plot) const;
  void scroll(QImage& plot) const;
  void drawVerticalLine(QImage& plot, int32_t x) const;
  void drawSegments(QImage& plot, const std::vector<RssiSegment>& segments) const;
  void drawLabels(QImage& picture) const;
  void drawBars(QImage& picture, std::size_t count) const;
  void drawLegend(QImage& picture, const std::vector<RssiLegendEntry>& legend) const;
  void show(const Chart& chart, QImage& picture) const;

  RssiChartGeometry geometry_;
  QFont font_;
  std::array<Chart, 2> charts_;
};

}  // namespace wbu::manager
