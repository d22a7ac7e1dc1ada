#pragma once

// frmRSSI, the RSSI monitor, without its widgets: the session it holds while open, the reading
// every 500 ms, the chart tick every 100 ms, and how it closes. The window draws and shows what
// this decides; tests drive it on virtual time.

#include <cstdint>
#include <memory>

#include "core/device_access.h"
#include "core/main_window_layout.h"
#include "core/rssi_chart.h"
#include "core/text_lookup.h"
#include "core/timer_source.h"

namespace wbu::manager {

// The window in twips.
struct RssiMonitorLayout {
  TwipSize window;  // outer size, border and caption included
  TwipSize client;  // what holds the titles and both charts
  TwipRect lblGraphName1;
  TwipRect Picture1;
  TwipRect lblGraphName2;
  TwipRect Picture2;

  friend bool operator==(const RssiMonitorLayout&, const RssiMonitorLayout&) = default;
};

// title: the height of one chart title, and the width the longer one needs: a title wider than the
// design's window widens the window and both charts with it.
RssiMonitorLayout rssiMonitorLayout(TwipSize title);

// What the monitor asks of its window.
class RssiMonitorView {
 public:
  virtual ~RssiMonitorView() = default;
  // The two chart titles appear (at the first good reading).
  virtual void showChartTitles() = 0;
  // One chart tick: scroll both charts, draw `tick`, and the legends from `statistics`.
  virtual void drawTick(const RssiTick& tick, const RssiStatistics& statistics) = 0;
  // The window closes; its closing calls QueryUnload and Unload.
  virtual void closeWindow() = 0;
};

class RssiMonitor {
 public:
  static constexpr int32_t kReadIntervalMs = 500;   // Timer2
  static constexpr int32_t kChartIntervalMs = 100;  // Timer1

  // device: SelectedDevice. geometry: the upper chart's. The timers come from `timers`, which
  // outlives the monitor.
  RssiMonitor(const DeviceAccess& access, TextLookup GetText, int16_t device,
              const RssiChartGeometry& geometry, TimerSource& timers, RssiMonitorView& view);
  ~RssiMonitor();
  RssiMonitor(const RssiMonitor&) = delete;
  RssiMonitor& operator=(const RssiMonitor&) = delete;

  // The first activation of the window: OpenSession, GetRSSI_Clear (0 starts the readings; 1 and 2
  // are told and close the window), GetRSSI_Enable unless enabled already, and Timer1's interval.
  // A failing call ends the program. Later activations do nothing.
  void Activate();
  // A close request: both timers stop. Closing is never refused.
  void QueryUnload();
  // The window goes: GetRSSI_Disable when the statistics were enabled and the close is not for an
  // error, then CloseSession. Once only.
  void Unload();

  // Timer2: one reading. Timer1: one chart tick. The timers call these; so may a test.
  void Timer2_Timer();
  void Timer1_Timer();

  const Timer& Timer1() const { return *Timer1_; }
  const Timer& Timer2() const { return *Timer2_; }
  bool statisticsEnabled() const { return statisticsEnabled_; }
  bool closingOnError() const { return closingOnError_; }
  const RssiStatistics& statistics() const { return statistics_; }
  const RssiChartPositions& positions() const { return positions_; }

 private:
  // The call's HRESULT. While a call waits for the bridge the window's events go on; a reading
  // due then waits for the next turn rather than call into a running call.
  template <typename Call>
  HRESULT talk(Call&& call);
  void closeOnError(int32_t textId, int32_t titleId);

  DeviceAccess access_;
  TextLookup GetText_;
  int16_t device_;
  RssiChartGeometry geometry_;
  RssiMonitorView& view_;
  std::unique_ptr<Timer> Timer1_;
  std::unique_ptr<Timer> Timer2_;
  RssiChartTicker ticker_;

  bool activated_ = false;
  bool sessionOpen_ = false;
  bool unloaded_ = false;
  bool inCall_ = false;
  bool statisticsEnabled_ = false;
  bool closingOnError_ = false;
  RssiStatistics statistics_;
  RssiChartPositions positions_;
};

}  // namespace wbu::manager
