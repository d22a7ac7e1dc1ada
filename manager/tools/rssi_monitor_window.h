#pragma once

#include <QDialog>
#include <memory>

#include "core/rssi_monitor.h"
#include "tools/rssi_chart_painter.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QLabel;

namespace wbu::manager {

// frmRSSI: the received signal strength of SelectedDevice as two live strip charts, long-term and
// moving-window statistics. Opened modally over the configuration dialog; hands nothing back.
// Its first showing opens the session and starts the readings; closing it, however it closes,
// ends them. `timers` (the toolkit's, or virtual ones in tests) outlives the window.
class RssiMonitorWindow : public QDialog, public RssiMonitorView {
  Q_OBJECT

 public:
  RssiMonitorWindow(QWidget* owner, ManagerContext& context, TimerSource& timers);
  ~RssiMonitorWindow() override;

  // controls by their names, for tests
  QLabel* lblGraphName1() const { return lblGraphName1_; }
  QLabel* lblGraphName2() const { return lblGraphName2_; }
  QWidget* Picture1() const { return Picture1_; }
  QWidget* Picture2() const { return Picture2_; }
  const RssiMonitor& monitor() const { return *monitor_; }
  const RssiChartPainter& charts() const { return *painter_; }

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class ChartPicture;

  // RssiMonitorView
  void showChartTitles() override;
  void drawTick(const RssiTick& tick, const RssiStatistics& statistics) override;
  void closeWindow() override;
  void activate();

  ManagerContext& context_;
  WindowInteraction user_;
  QLabel* lblGraphName1_;
  QLabel* lblGraphName2_;
  QWidget* Picture1_;
  QWidget* Picture2_;
  std::unique_ptr<RssiChartPainter> painter_;
  std::unique_ptr<RssiMonitor> monitor_;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace wbu::manager
