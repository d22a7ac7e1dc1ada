// frmLogViewer on a bridge of the simulator: started from the Tools page it reads the three texts
// once and shows them with one line per line feed; the tabs choose the box and allow Clear only on
// the event log; Clear clears the bridge's event log and reads all three again; a failed read or
// clear is reported once, leaves the boxes as they were, and Refresh simply tries again.
#include "tools/log_viewer_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_window_fixture.h"

namespace wbu::manager {
namespace {

using protocol::RequestCode;

// The bridge of the configuration dialog's tests, with texts of its own, lines ended by lone
// line feeds.
constexpr const char* kBridgeWithTexts = R"({"seed": 5, "bridges": [
  {"ip": "10.0.0.7", "mac": "02:57:42:00:00:07", "station": "Boiler House", "essid": "plant", "password": "pw",
   "channels": 11, "settings": {"lan0/hardware/channel": "6"},
   "texts": {"eventLog": "0000:00:00 cold start\n0000:00:04 link up\n",
             "forwardTable": "MAC address        port  age\n02:57:43:00:00:01  wlan  12\n",
             "roamLog": "0000:00:03 02:57:43:00:00:01 associated\n"}}
]})";

const QString kEventLog = QStringLiteral("0000:00:00 cold start\n0000:00:04 link up\n");
const QString kForwardTable = QStringLiteral("MAC address        port  age\n02:57:43:00:00:01  wlan  12\n");
const QString kRoamLog = QStringLiteral("0000:00:03 02:57:43:00:00:01 associated\n");

const std::vector<std::string> kOneRefresh{"REQ_READ_EVENT_LOG", "REQ_READ_FORWARD_TABLE",
                                           "REQ_READ_ROAM_LOG"};

const QString kReadFailed =
    QStringLiteral("Device not responding: Unabled to read the event log from the device.");

class LogViewerWindowTest : public test::ToolWindowTest {
 protected:
  LogViewerWindowTest() : ToolWindowTest(kBridgeWithTexts) {}

  // The window over the configuration dialog, as the tool opens it, but without waiting for it
  // to close; after its first reading (or the message that replaced it).
  void openViewer() {
    open(ConfigDialog::Tools);
    viewer = std::make_unique<LogViewerWindow>(dialog.get(), run.context);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !viewer->txtLog(0)->toPlainText().isEmpty() || !boxes.seen.isEmpty(); }));
    QTest::qWait(50);  // the reading's last calls and message
  }
  std::vector<std::string> reads() const { return requestsStartingWith("REQ_READ_"); }
  QString shown(int box) const { return viewer->txtLog(box)->toPlainText(); }
  void clickTab(int tab) {
    QTabBar* bar = viewer->tabLogSelect()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }

  test::EveryBoxAcknowledged boxes;
  std::unique_ptr<LogViewerWindow> viewer;
};

TEST_F(LogViewerWindowTest, TheToolOpensTheWindowOnTheEventLogWithTheThreeTextsReadOnce) {
  open(ConfigDialog::Tools);
  // Acts on the window once its first reading is done; gives up after 5 s, closing it.
  bool checked = false;
  int ticks = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* window = qobject_cast<LogViewerWindow*>(QApplication::activeModalWidget());
    if (window == nullptr || checked || run.worker.busy()) return;
    if (window->txtLog(2)->toPlainText().isEmpty()) {
      if (++ticks > 500) window->done(QDialog::Rejected);
      return;
    }
    checked = true;
    EXPECT_EQ(window->windowTitle(), "Log Viewer");
    QTabBar* bar = window->tabLogSelect()->tabBar();
    EXPECT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(0), "&Event Log");
    EXPECT_EQ(bar->tabText(1), "&Forward Table");
    EXPECT_EQ(bar->tabText(2), "&Association Log");
    EXPECT_EQ(window->cmdRefresh()->text(), "&Refresh");
    EXPECT_EQ(window->cmdClear()->text(), "&Clear log");
    EXPECT_EQ(window->cmdClose()->text(), "Cl&ose");
    EXPECT_EQ(window->tabLogSelect()->currentIndex(), 0);
    EXPECT_TRUE(window->txtLog(0)->isVisible());
    EXPECT_FALSE(window->txtLog(1)->isVisible());
    EXPECT_FALSE(window->txtLog(2)->isVisible());
    EXPECT_TRUE(window->cmdClear()->isEnabled());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(window->txtLog(i)->isReadOnly()) << i;
      EXPECT_TRUE(QFontInfo(window->txtLog(i)->font()).fixedPitch()) << i;
    }
    // One line per line feed.
    EXPECT_EQ(window->txtLog(0)->toPlainText(), kEventLog);
    EXPECT_EQ(window->txtLog(0)->blockCount(), 3);
    EXPECT_EQ(window->txtLog(1)->toPlainText(), kForwardTable);
    EXPECT_EQ(window->txtLog(2)->toPlainText(), kRoamLog);
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor) << "the configuration dialog's hourglass";
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor) << "the window's pointer is back after the reading";
    QTest::mouseClick(window->cmdClose(), Qt::LeftButton);
    if (window->isVisible()) window->done(QDialog::Rejected);
  });
  poll.start(10);
  startTool(QStringLiteral("Log Viewer"));
  EXPECT_TRUE(checked);
  EXPECT_EQ(reads(), kOneRefresh) << "read once, in this order";
  EXPECT_EQ(logged("REQ_CLEAR_EVENT_LOG"), 0u);
  EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LogViewerWindowTest, EachTabShowsItsBoxAndOnlyTheEventLogTabAllowsClearing) {
  openViewer();
  for (const int tab : {1, 2, 0, 2, 0}) {
    clickTab(tab);
    for (int box = 0; box < 3; ++box) EXPECT_EQ(viewer->txtLog(box)->isVisible(), box == tab) << tab << box;
    EXPECT_EQ(viewer->cmdClear()->isEnabled(), tab == 0) << tab;
  }
  EXPECT_EQ(reads(), kOneRefresh) << "switching tabs reads nothing";
}

TEST_F(LogViewerWindowTest, ClearClearsTheBridgesEventLogAndReadsAllThreeAgain) {
  openViewer();
  ASSERT_EQ(shown(0), kEventLog);
  QTest::mouseClick(viewer->cmdClear(), Qt::LeftButton);
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_EQ(requests("REQ_CLEAR_EVENT_LOG"), 1u);
  EXPECT_FALSE(bridgeState().fixedEventLog.has_value()) << "the bridge cleared its log";
  EXPECT_FALSE(shown(0).contains("cold start"));
  EXPECT_TRUE(shown(0).contains("event log cleared")) << shown(0).toStdString();
  EXPECT_EQ(shown(1), kForwardTable);
  EXPECT_EQ(shown(2), kRoamLog);
  std::vector<std::string> twice = kOneRefresh;
  twice.insert(twice.end(), kOneRefresh.begin(), kOneRefresh.end());
  EXPECT_EQ(reads(), twice);
}

TEST_F(LogViewerWindowTest, AFailedReadIsReportedOnceLeavesTheBoxesAndRefreshTriesAgain) {
  addRequestFault(RequestCode::REQ_READ_FORWARD_TABLE, 4);
  openViewer();
  // Long enough for a reading at each activation to have come round again behind its own box.
  QTest::qWait(300);
  EXPECT_EQ(boxes.seen, QStringList{kReadFailed});
  EXPECT_EQ(reads(), (std::vector<std::string>{"REQ_READ_EVENT_LOG", "REQ_READ_FORWARD_TABLE"}))
      << "the association log is not asked for";
  for (int box = 0; box < 3; ++box) EXPECT_TRUE(shown(box).isEmpty()) << box;

  clearRequestFaults();
  QTest::mouseClick(viewer->cmdRefresh(), Qt::LeftButton);
  EXPECT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(shown(0), kEventLog);
  EXPECT_EQ(shown(1), kForwardTable);
  EXPECT_EQ(shown(2), kRoamLog);
}

TEST_F(LogViewerWindowTest, AFailedClearIsReportedAndNothingIsReadAgain) {
  openViewer();
  addRequestFault(RequestCode::REQ_CLEAR_EVENT_LOG, 4);
  QTest::mouseClick(viewer->cmdClear(), Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(boxes.seen, QStringList{"Device not responding: Unabled to clear the event log."});
  EXPECT_EQ(reads(), kOneRefresh);
  EXPECT_EQ(shown(0), kEventLog);
}

TEST_F(LogViewerWindowTest, TheWindowIsHeldAtItsMinimumSizeWithTheButtonsBelowTheBoxes) {
  openViewer();
  const QSize minimum = viewer->minimumSize();
  viewer->resize(50, 50);
  QTest::qWait(0);
  EXPECT_EQ(viewer->size(), minimum);
  const QRect strip = viewer->tabLogSelect()->geometry();
  const QRect box = viewer->txtLog(0)->geometry();
  EXPECT_TRUE(strip.contains(box));
  EXPECT_TRUE(viewer->rect().contains(viewer->cmdClose()->geometry()));
  EXPECT_GT(viewer->cmdRefresh()->geometry().top(), strip.bottom());
  EXPECT_LT(viewer->cmdRefresh()->geometry().right(), viewer->cmdClear()->geometry().left());
  EXPECT_LT(viewer->cmdClear()->geometry().right(), viewer->cmdClose()->geometry().left());

  const QPoint closeAt = viewer->cmdClose()->pos();
  viewer->resize(minimum + QSize(200, 100));
  QTest::qWait(0);
  EXPECT_EQ(viewer->txtLog(0)->size(), box.size() + QSize(200, 100)) << "the boxes grow with the window";
  EXPECT_EQ(viewer->cmdClose()->pos(), closeAt + QPoint(200, 100)) << "the buttons keep to the corner";
}

}  // namespace
}  // namespace wbu::manager
