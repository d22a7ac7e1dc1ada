// tarnwell-chart-bench: the CPU cost of one tick of the RSSI monitor's charts — both charts
// scrolled one pixel, the new column, the legends and the labels drawn, and the plots copied to
// the pictures the window shows — on the window's own chart size. Google Benchmark; scripts/bench
// reads its CSV line.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <array>

#include "core/rssi_chart.h"
#include "tools/rssi_chart_painter.h"

namespace {

using namespace wbu::manager;

// A signal that moves every reading (every fifth tick), as a live bridge's does.
RssiStatistics reading(int32_t n) {
  const auto level = [n](int32_t offset) { return static_cast<INT>(20 + (n * 7 + offset) % 70); };
  return {.lastPacket = level(0),
          .longTermCount = 1000 + n,
          .longTermMinimum = level(3),
          .longTermAverage = level(11),
          .longTermMaximum = level(19),
          .windowCount = 100,
          .windowMinimum = level(5),
          .windowAverage = level(13),
          .windowMaximum = level(23)};
}

void BM_RssiMonitorTick(benchmark::State& state) {
  // The window's charts: 598 by 255 pixels.
  const RssiChartGeometry geometry = rssiChartGeometry(598, 255);
  RssiChartPainter painter(geometry, QGuiApplication::font());
  RssiChartTicker ticker(geometry);
  int32_t tick = 0;
  for (auto _ : state) {
    const RssiStatistics statistics = reading(tick / 5);
    painter.tick(ticker.next(rssiChartPositions(statistics, geometry)), statistics);
    benchmark::DoNotOptimize(painter.picture(RssiChart::Lower).constBits());
    ++tick;
  }
}
BENCHMARK(BM_RssiMonitorTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Text needs the toolkit's fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
