// frmRSSI over the configuration dialog on a bridge of the simulator: opened from the Tools page,
// its start and close as the bridge sees them, and its charts after a while of readings on
// virtual time (the monitor's timers and the segment's clock moved on together).
#include "tools/rssi_monitor_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <tuple>
#include <vector>

#include "config_dialog/tools_page.h"
#include "config_dialog_fixture.h"
#include "core/virtual_timers.h"
#include "window_script.h"

namespace wbu::manager {
namespace {

// The bridge of the fixture, its signal a steady 57 %.
constexpr const char* kSteadyBridge = test::kBridge;

// The same bridge with firmware that gathers no signal statistics.
constexpr const char* kNoRssiBridge = R"({"seed": 5, "bridges": [
  {"ip": "10.0.0.7", "mac": "02:57:42:00:00:07", "station": "Boiler House", "essid": "plant", "password": "pw",
   "channels": 11, "rssi": false}
]})";

class RssiMonitorWindowTest : public test::ConfigDialogTest {
 protected:
  explicit RssiMonitorWindowTest(const char* description = kSteadyBridge) : ConfigDialogTest(description) {}

  // What the bridge did with each REQ_RSSI, in order: "cleared", "enabled", "statistics",
  // "disabled", or "refused".
  std::vector<std::string> rssiRequests() const {
    std::vector<std::string> seen;
    for (const std::string& line : log) {
      const std::size_t at = line.find("REQ_RSSI  ");
      if (at == std::string::npos || line.find("KIND_CONTROL") != std::string::npos) continue;
      const std::string outcome = line.substr(at + 10);
      seen.push_back(outcome.substr(0, outcome.find_first_of(":,")));
    }
    return seen;
  }
  bool sessionOpen() {
    bool open = false;
    run.worker.run([&](IWbuTalk&) { open = run.library->state.session.isOpen(); });
    return open;
  }
  bool bridgeSampling() const { return run.engine.bridges().begin()->second.state().rssi.enabled(); }

  void doubleClickRssiMonitor() {
    QListWidget* list = dialog->toolsPage()->lvwTools();
    const QList<QListWidgetItem*> found = list->findItems("RSSI Monitor", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = list->visualItemRect(found.front()).center();
    // As the window system delivers a double click: press, release, double click, release.
    QWidget* viewport = list->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  }

  // The monitor made as the Tools page makes it, but on virtual timers, shown and started.
  void openOnVirtualTime() {
    open(ConfigDialog::Tools);
    monitor = std::make_unique<RssiMonitorWindow>(dialog.get(), run.context, timers);
    monitor->open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rssiRequests().size() >= 2; }));
  }
  // Moves both clocks on, the bridge's and the monitor's timers', in steps of one chart tick.
  void elapse(int milliseconds) {
    for (int done = 0; done < milliseconds; done += RssiMonitor::kChartIntervalMs) {
      run.worker.run([this](IWbuTalk&) {
        transport::VirtualClock& clock = run.library->segment.clock();
        clock.advanceTo(clock.now() + transport::Micros{RssiMonitor::kChartIntervalMs * 1000});
      });
      timers.advance(RssiMonitor::kChartIntervalMs);
    }
  }
  QImage upper() const { return monitor->charts().picture(RssiChart::Upper); }
  QImage lower() const { return monitor->charts().picture(RssiChart::Lower); }

  VirtualTimers timers;
  std::unique_ptr<RssiMonitorWindow> monitor;
};

bool allBlack(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(0, 0, 0)) return false;
    }
  }
  return true;
}

bool isSeriesColour(QColor colour, std::size_t series) {
  for (std::size_t i = 0; i < series; ++i) {
    if (colour == RssiChartPainter::seriesColour(static_cast<RssiSeries>(i))) return true;
  }
  return false;
}

TEST_F(RssiMonitorWindowTest, TheToolsPageOpensItAndANormalCloseDisablesTheStatisticsAndClosesTheSession) {
  open(ConfigDialog::Tools);
  // The close box, once the monitor has read at least once, and not while a call runs: a person
  // cannot close it then.
  bool sampling = false;
  bool open = false;
  QString title;
  QWidget* owner = nullptr;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* window = qobject_cast<RssiMonitorWindow*>(QApplication::activeModalWidget());
    if (window == nullptr || !window->lblGraphName1()->isVisible() || run.worker.busy() || !title.isEmpty())
      return;
    title = window->windowTitle();
    owner = window->parentWidget();
    sampling = bridgeSampling();
    open = sessionOpen();
    window->close();
  });
  closer.start(10);
  doubleClickRssiMonitor();  // returns when the window has closed
  EXPECT_EQ(title, "RSSI Monitor");
  EXPECT_EQ(owner, dialog.get()) << "owned by the configuration dialog";
  EXPECT_TRUE(sampling) << "the bridge gathered statistics while the window was open";
  EXPECT_TRUE(open) << "the monitor holds its session while it reads";

  const std::vector<std::string> requests = rssiRequests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], "cleared");
  EXPECT_EQ(requests[1], "enabled");
  EXPECT_EQ(requests[2], "statistics");
  EXPECT_EQ(requests.back(), "disabled");
  EXPECT_FALSE(bridgeSampling());
  EXPECT_FALSE(sessionOpen());
  EXPECT_TRUE(dialog->isVisible());
}

class UnsupportedFirmwareTest : public RssiMonitorWindowTest {
 protected:
  UnsupportedFirmwareTest() : RssiMonitorWindowTest(kNoRssiBridge) {}
};

TEST_F(UnsupportedFirmwareTest, SaysSoAndClosesWithoutDisablingTheStatistics) {
  open(ConfigDialog::Tools);
  // The message comes while the monitor starts, over it: answered whenever it shows.
  QString said;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || !said.isEmpty()) return;
    said = box->windowTitle() + ": " + box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);
  doubleClickRssiMonitor();  // returns when the window has closed
  EXPECT_EQ(said, "Unsupported firmware: The firmware of the unit does not support RSSI");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(rssiRequests(), std::vector<std::string>{"refused"}) << "the clear only: no enable, no disable";
  EXPECT_FALSE(sessionOpen());
  EXPECT_TRUE(dialog->findChildren<RssiMonitorWindow*>().isEmpty()) << "the monitor is gone";
}

TEST_F(RssiMonitorWindowTest, StaysBlackWithoutTitlesUntilTheFirstGoodReading) {
  openOnVirtualTime();
  EXPECT_EQ(rssiRequests(), (std::vector<std::string>{"cleared", "enabled"}));
  EXPECT_FALSE(monitor->lblGraphName1()->isVisible());
  EXPECT_FALSE(monitor->lblGraphName2()->isVisible());
  elapse(400);
  EXPECT_TRUE(allBlack(upper()));
  EXPECT_TRUE(allBlack(lower()));
  EXPECT_FALSE(monitor->lblGraphName1()->isVisible());

  elapse(100);  // the first reading
  EXPECT_TRUE(monitor->lblGraphName1()->isVisible());
  EXPECT_TRUE(monitor->lblGraphName2()->isVisible());
  EXPECT_EQ(monitor->lblGraphName1()->text(), "Long Term Statistics");
  EXPECT_EQ(monitor->lblGraphName2()->text(), "Moving Window Statistics");
  monitor->reject();
}

TEST_F(RssiMonitorWindowTest, ChartsTheBridgesFiguresOneColumnATick) {
  openOnVirtualTime();
  elapse(3000);  // readings at 0.5 s to 3 s; ticks from 0.6 s: 25 of them
  const RssiStatistics& shown = monitor->monitor().statistics();
  EXPECT_EQ(shown.lastPacket, 57);
  EXPECT_EQ(shown.longTermAverage, 57);
  EXPECT_EQ(shown.windowMaximum, 57);
  EXPECT_GE(shown.longTermCount, 29);
  EXPECT_EQ(shown.windowCount, shown.longTermCount) << "fewer samples than the window holds";

  const RssiChartGeometry& geometry = monitor->charts().geometry();
  const int row = geometry.y(57);
  const int newest = geometry.W - 3;
  for (const auto& [name, image, series] :
       {std::tuple{"upper", upper(), kUpperSeries}, std::tuple{"lower", lower(), kLowerSeries}}) {
    // The trace: 25 columns ending at the newest, and nothing before them.
    EXPECT_TRUE(isSeriesColour(image.pixelColor(newest, row), series)) << name;
    EXPECT_TRUE(isSeriesColour(image.pixelColor(newest - 24, row), series)) << name;
    EXPECT_FALSE(isSeriesColour(image.pixelColor(newest - 26, row), series)) << name;
  }
  monitor->reject();
  EXPECT_EQ(rssiRequests().back(), "disabled");
  EXPECT_FALSE(sessionOpen());
  EXPECT_FALSE(bridgeSampling());
}

}  // namespace
}  // namespace wbu::manager
