/*
 * Keeps two scrolling line charts as plain images. The plot image is the only memory of past
 * ticks: older columns are shifted, not redrawn, so a tick has to follow the order in tick().
 * Nothing wipes a picture between ticks; the text boxes blank their own area and show() overwrites
 * the plot's columns. After construction the caller may call tick() and clear() in any order,
 * since the constructor already blackens the images.
 */
#include "tools/rssi_chart_painter.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace wbu::manager {

const QColor RssiChartPainter::kGrid(0, 96, 0);
const QColor RssiChartPainter::kText(0xE0, 0xE0, 0xE0);

namespace {

constexpr int kPenWidth = 2;

}  // namespace

QColor RssiChartPainter::seriesColour(RssiSeries series) {
  switch (series) {
    case RssiSeries::Maximum:
      return {255, 255, 0};
    case RssiSeries::Average:
      return {255, 0, 0};
    case RssiSeries::Minimum:
      return {0, 0, 255};
    case RssiSeries::LastPacket:
      return {0, 255, 0};
  }
  // Reached for a value outside the cases above, such as a number cast to RssiSeries.
  return Qt::white;
}

RssiChartPainter::RssiChartPainter(const RssiChartGeometry& geometry, const QFont& font)
    : geometry_(geometry), font_(font) {
  // Whole pixels in the text colour only, as the charts' other drawing: no shades at the edges.
  font_.setStyleStrategy(QFont::NoAntialias);
  for (Chart& chart : charts_) {
    // A side of zero or less would give a null image, so each is at least 1. RGB32 stores one QRgb
    // per pixel, which the row copies in scroll() and show() rely on.
    chart.plot = QImage(std::max(geometry.W, 1), std::max(geometry.H, 1), QImage::Format_RGB32);
    chart.picture = QImage(std::max(geometry.pictureWidth, 1), std::max(geometry.H, 1), QImage::Format_RGB32);
  }
  // A new QImage holds uninitialised pixels, and tick() never paints all of them.
  clear();
}

void RssiChartPainter::clear() {
  for (Chart& chart : charts_) {
    chart.plot.fill(Qt::black);
    chart.picture.fill(Qt::black);
  }
}

void RssiChartPainter::tick(const RssiTick& tick, const RssiStatistics& statistics) {
  for (const RssiChart which : {RssiChart::Upper, RssiChart::Lower}) {
    Chart& chart = charts_[index(which)];
    // The whole grid goes in before the scroll and shifts with it; the marks of the new column
    // come after, or they would land one pixel too far left.
    if (tick.grid) drawGrid(chart.plot);
    scroll(chart.plot);
    // The horizontal grid lines go on into the new column.
    for (int32_t v = 0; v <= 100; v += 10) {
      const int32_t y = geometry_.y(v);
      // The geometry is not clamped as the images are, so the position is checked here.
      if (y >= 0 && y < chart.plot.height() && geometry_.W >= 3)
        chart.plot.setPixelColor(geometry_.W - 3, y, kGrid);
    }
    if (tick.verticalLine) drawVerticalLine(chart.plot, geometry_.W - 2);
    const bool upper = which == RssiChart::Upper;
    drawLabels(chart.picture);
    drawBars(chart.picture, upper ? kUpperSeries : kLowerSeries);
    drawSegments(chart.plot, upper ? tick.upper : tick.lower);
    drawLegend(chart.picture, rssiLegend(which, statistics, geometry_.S));
    // Comes last, so the plot covers whatever the labels, bars and legend put in its columns.
    show(chart, chart.picture);
  }
}

// Lines end before their last point, as the system's line drawing does.
void RssiChartPainter::drawGrid(QImage& plot) const {
  QPainter painter(&plot);
  painter.setPen(QPen(kGrid, 0));
  for (int32_t v = 0; v <= 100; v += 10) {
    const int32_t y = geometry_.y(v);
    if (geometry_.W - 3 >= 0) painter.drawLine(0, y, geometry_.W - 3, y);
  }
  // The painter lets go of the image before pixels are written to it directly.
  painter.end();
  // Counted back from the right edge: W 300 and S 20 give 280, 260 and so on to 0. S must be
  // positive for the loop to end.
  for (int32_t x = geometry_.W - geometry_.S; x >= 0; x -= geometry_.S) drawVerticalLine(plot, x);
}

void RssiChartPainter::drawVerticalLine(QImage& plot, int32_t x) const {
  if (x < 0 || x >= plot.width()) return;
  const int32_t top = kRssiChartMargin;
  const int32_t bottom = std::min(geometry_.H - kRssiChartMargin, plot.height());  // not drawn
  for (int32_t y = std::max(top, 0); y < bottom; ++y) plot.setPixelColor(x, y, kGrid);
}

void RssiChartPainter::scroll(QImage& plot) const {
  const int32_t from = kRssiPlotLeft;
  const int32_t width = plot.width() - from;
  // With from at 0 the move would start one pixel before the row.
  if (from < 1 || width <= 0) return;
  for (int y = 0; y < plot.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(plot.scanLine(y));
    // Source and target overlap, hence memmove. With from 40 and a width of 300, columns 40 to 299
    // move to 39 to 298, and column 299 keeps its old value.
    std::memmove(row + from - 1, row + from, static_cast<std::size_t>(width) * sizeof(QRgb));
  }
}

void RssiChartPainter::drawSegments(QImage& plot, const std::vector<RssiSegment>& segments) const {
  if (segments.empty()) return;
  QPainter painter(&plot);
  // Each segment spans W-3 to W-2. The next scroll moves its end to W-3, where the next segment
  // starts, so the line stays joined.
  const int32_t x = geometry_.W - 3;
  for (const RssiSegment& segment : segments) {
    painter.setPen(QPen(seriesColour(segment.series), kPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(x, segment.from, x + 1, segment.to);
  }
}

void RssiChartPainter::drawLabels(QImage& picture) const {
  QPainter painter(&picture);
  painter.setFont(font_);
  painter.setPen(kText);
  const int32_t left = geometry_.pictureWidth - kRssiLabelInset;
  for (const RssiPercentLabel& label : rssiPercentLabels(geometry_.S)) {
    const QRect box(left, label.top, kRssiLabelWidth, kRssiLabelHeight);
    // On the picture's own background, as the system draws text: each tick covers the last.
    painter.setClipRect(box);
    painter.fillRect(box, Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(label.text));
  }
}

void RssiChartPainter::drawBars(QImage& picture, std::size_t count) const {
  QPainter painter(&picture);
  for (std::size_t series = 0; series < count; ++series) {
    // The index is both the bar's row and the RssiSeries value, so the bars follow the
    // enumerators' numbering.
    painter.fillRect(kRssiBarLeft, rssiBarTop(series, geometry_.S), kRssiBarWidth, kRssiBarHeight,
                     seriesColour(static_cast<RssiSeries>(series)));
  }
}

void RssiChartPainter::drawLegend(QImage& picture, const std::vector<RssiLegendEntry>& legend) const {
  QPainter painter(&picture);
  painter.setFont(font_);
  painter.setPen(kText);
  for (const RssiLegendEntry& entry : legend) {
    const QRect box(kRssiLegendLeft, entry.top, kRssiLegendRight - kRssiLegendLeft, kRssiLegendHeight);
    painter.setClipRect(box);
    // Wipes the previous tick's text, which would show through a changed value.
    painter.fillRect(box, Qt::black);
    painter.drawText(
        box, Qt::AlignRight | Qt::AlignTop,
        QString::fromStdString(entry.word) + QLatin1Char('\n') + QString::fromStdString(entry.value));
  }
}

// The plot from X0 on, to the same place on the picture.
void RssiChartPainter::show(const Chart& chart, QImage& picture) const {
  const int32_t from = kRssiPlotLeft;
  // Limited by the narrower image, so neither row is overrun.
  const int32_t width = std::min(chart.plot.width(), picture.width()) - from;
  if (width <= 0) return;
  for (int y = 0; y < std::min(chart.plot.height(), picture.height()); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(chart.plot.constScanLine(y));
    auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
    std::memcpy(target + from, source + from, static_cast<std::size_t>(width) * sizeof(QRgb));
  }
}

}  // namespace wbu::manager
