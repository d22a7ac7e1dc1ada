// The main window and the configuration dialog on real sockets: wbusim on the loopback segment,
// the WbuTalk object by activation as the program makes it, and wbu reading back what the dialog
// wrote. A scan costs its 6 s of wall time here; everything finer runs on the virtual segment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <sstream>

#include "caller/talk_worker.h"
#include "config_dialog/config_dialog.h"
#include "config_dialog/network_page.h"
#include "config_dialog/options_page.h"
#include "core/texts.h"
#include "keygen/qelvox_dll.h"
#include "process.h"
#include "window_script.h"
#include "windows/main_window.h"

namespace wbu::manager {
namespace {

// The overridden call may not return, so it leaves by an exception.
class RecordingFatal final : public FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override { throw std::runtime_error("FatalNetworkError"); }
};

// Refuses every document, so no outside program is started by these tests.
class NoViewer final : public DocumentOpener {
 public:
  bool openDocument(const std::string&) override { return false; }
};

// wbusim serving `segment` on a loopback port pair of this process, WbuCore registered in a
// registry of the test's own, and the program's context on a Talk object made by activation.
class RealSegment : public ::testing::Test {
 protected:
  // The order matters: register the core, start the simulator, set the environment, and only then
  // make the Talk object. An ASSERT that fails in here ends serve() alone, which is why the tests
  // check HasFatalFailure() straight after it.
  void serve(const std::string& segment, std::vector<std::string> options = {}) {
    // Registration runs as a separate process with the registry file named in its environment. It
    // must have ended well before the activation below can find the core.
    testing::Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, {{"WBU_REGISTRY", registry}},
                                  directory.path(), "regsvr");
    ASSERT_EQ(registration.wait(), 0) << registration.errors();
    com::test::writeFile(directory.path() / "segment.json", segment);
    std::vector<std::string> arguments{WBUSIM_PROGRAM, "--config",
                                       (directory.path() / "segment.json").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    simulator = std::make_unique<testing::Process>(
        arguments, testing::EnvironmentChanges{{"WBU_ENDPOINT", endpoint}}, directory.path(), "wbusim");
    // Waiting for this line keeps the first scan from going out before the simulator is listening.
    ASSERT_TRUE(simulator->waitForOutput("wbusim: serving")) << simulator->errors();
    // The library and the registry read these when the object is made and the session opened.
    qputenv("WBU_ENDPOINT", QByteArray::fromStdString(endpoint));
    qputenv("WBU_REGISTRY", QByteArray::fromStdString(registry));
    worker = std::make_unique<TalkWorker>(&createTalkByActivation);
    // The outcome of the activation, checked before worker->talk() goes into the context.
    ASSERT_EQ(worker->creation(), S_OK);
    // The context holds a plain pointer to the worker through runInOnePiece, so the worker has to
    // outlive it; the order of the members below sees to that.
    context = std::make_unique<ManagerContext>(
        ManagerContext{.state = {},
                       .GetText = [](int32_t id) { return std::string(BuiltInText(id)); },
                       .Talk = worker->talk(),
                       .runInOnePiece = std::bind_front(&TalkWorker::run, worker.get()),
                       .fatal = fatal,
                       .opener = viewer,
                       .programFolder = directory.path().string(),
                       .fileExists = [](const std::string&) { return false; },
                       .keyLibrary = keyLibrary});
  }
  // The variables belong to the whole process, so they are removed here to keep one test's
  // endpoint and registry from reaching the next.
  ~RealSegment() override {
    qunsetenv("WBU_ENDPOINT");
    qunsetenv("WBU_REGISTRY");
  }

  // Shows the main window as the program does and waits for its first scan.
  void showAndScan(MainWindow& window) {
    // Connected before the window is shown, so the end of the first scan cannot be missed. The
    // limit of 30 s leaves ample room above the scan's 6 s.
    bool refreshed = false;
    QObject::connect(&window, &MainWindow::refreshed, [&refreshed] { refreshed = true; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&refreshed] { return refreshed; }, 30000));
  }

  // The members are initialised in this order, and later ones use earlier ones: the registry path
  // needs the directory, and the endpoint needs both ports.
  com::test::TempDir directory;
  // An even port from 26000 to 31998, with the next odd one as its partner. Process 4321 gives
  // 4321 % 3000 = 1321, hence 28642 and 28643. Test processes with different remainders share no
  // port.
  const std::string port = std::to_string(26000 + (::getpid() % 3000) * 2);
  const std::string bridgePort = std::to_string(26001 + (::getpid() % 3000) * 2);
  const std::string endpoint = "127.255.255.255:" + port + ":" + bridgePort;
  const std::string registry = (directory.path() / "registry.txt").string();
  std::unique_ptr<testing::Process> simulator;
  std::unique_ptr<TalkWorker> worker;
  RecordingFatal fatal;
  NoViewer viewer;
  platform::QelvoxDll keyLibrary{QELVOX_FOLDER};
  std::unique_ptr<ManagerContext> context;
};

TEST_F(RealSegment, FirstStartScansTheLoopbackSegmentAndListsItsBridges) {
  serve(R"({"bridges": [
      {"ip": "10.0.0.20", "station": "north tower", "essid": "campus"},
      {"ip": "10.0.0.3", "station": "south tower", "essid": "campus"},
      {"ip": "10.0.0.7", "station": "warehouse", "essid": "yard"}]})");
  ASSERT_FALSE(HasFatalFailure());
  MainWindow window(*context);
  showAndScan(window);
  QTreeWidgetItem* root = window.tvwBRIDGEList()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "campus") << "the area of the first bridge in address order";
  ASSERT_EQ(root->child(0)->childCount(), 2);
  EXPECT_EQ(root->child(0)->child(0)->text(0), "north tower");
  EXPECT_EQ(root->child(0)->child(1)->text(0), "south tower");
  EXPECT_EQ(root->child(1)->text(0), "yard");
  EXPECT_EQ(context->state.Devices[0].StationName, "south tower") << "10.0.0.3 sorts before 10.0.0.20";
}

// The lines of wbusim's verbose log that stored values or restarted the unit, in order.
std::vector<std::string> writesIn(const std::string& log) {
  std::vector<std::string> writes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (const std::size_t stored = line.find("stored "); stored != std::string::npos) {
      writes.push_back(line.substr(stored + 7));
    } else if (line.find("REQ_RESET ") != std::string::npos && line.ends_with("restarting")) {
      writes.emplace_back("restart");
    }
  }
  return writes;
}

TEST_F(RealSegment, ABridgeReconfiguredThroughTheDialogReadsBackWithWbu) {
  serve(R"({"bridges": [{"ip": "10.0.0.20", "station": "north tower", "essid": "campus", "password": "gull",
                         "channels": 11}]})",
        {"--verbose"});
  ASSERT_FALSE(HasFatalFailure());
  MainWindow window(*context);
  showAndScan(window);
  // Put in the state beforehand so that no prompt comes up; the script's only step expects the
  // configuration dialog itself.
  context->state.Devices[0].Password = "gull";
  QTreeWidgetItem* bridge = window.tvwBRIDGEList()->topLevelItem(0)->child(0)->child(0);
  ASSERT_NE(bridge, nullptr);
  // Configure works on the chosen node, so the bridge is made current before the button is
  // clicked.
  window.tvwBRIDGEList()->setCurrentItem(bridge);

  testing::WindowScript script;
  script.then([](QWidget& modal) {
    auto& dialog = dynamic_cast<ConfigDialog&>(modal);
    NetworkPage& network = *dialog.networkPage();
    // Selecting everything first makes the typed text replace the old value instead of being added
    // to it.
    const auto retype = [](QLineEdit* box, const QString& text) {
      box->setFocus(Qt::TabFocusReason);
      box->selectAll();
      QTest::keyClicks(box, text);
    };
    retype(network.txtStationName(), "Gate House");
    retype(network.ipAddress()->box(3), "21");
    // Box 0 gets 10, boxes 1 and 2 get 0 and box 3 gets 1, which makes 10.0.0.1.
    for (std::size_t box = 0; box < 4; ++box)
      retype(network.gateway()->box(box), box == 0 ? "10" : box == 3 ? "1" : "0");
    QTabBar* tabs = dialog.tabMainTab()->tabBar();
    // The page constants count from 1 and the tabs of the bar from 0.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ConfigDialog::Options - 1).center());
    OptionsPage& options = *dialog.optionsPage();
    QTest::mouseClick(options.chkTxRate(3), Qt::LeftButton);  // 1 Mbps off
    QTest::mouseClick(options.chkRTS(), Qt::LeftButton);
    QTest::keyClicks(options.txtRTS(), "1000");
    options.cmbChannel()->setFocus();
    QTest::keyClicks(options.cmbChannel(), "9");
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
  });
  QTest::mouseClick(window.cmdConfig(), Qt::LeftButton);
  EXPECT_TRUE(script.done());

  // Only the changed settings are written, so the network name and the password are absent. The
  // order is the dialog's own, not that of the typing: the channel, entered last, is stored
  // second. The restart follows the last value.
  EXPECT_EQ(
      writesIn(simulator->output()),
      (std::vector<std::string>{"lan0/hardware/station name = \"Gate House\"",
                                "lan0/hardware/channel = \"9\"", "lan0/ip/ip address = \"10.0.0.21\"",
                                "lan0/ip/gateway = \"10.0.0.1\"", "lan0/hardware/transmit rate = \"2 5 11\"",
                                "lan0/hardware/medium reservation = \"1000\"", "restart"}));
  EXPECT_EQ(window.tvwBRIDGEList()->topLevelItem(0)->child(0)->child(0)->text(0), "Gate House")
      << "the list shows the new name at once";

  testing::Process wbu(
      {WBU_PROGRAM, "get", "10.0.0.21", "station-name", "ip", "gateway", "channel", "rates", "rts"},
      {{"WBU_ENDPOINT", endpoint}, {"WBU_REGISTRY", registry}, {"WBU_PASSWORD", "gull"}}, directory.path(),
      "wbu");
  ASSERT_EQ(wbu.wait(), 0) << wbu.errors();
  EXPECT_EQ(wbu.output(),
            "station-name  Gate House\nip            10.0.0.21\ngateway       10.0.0.1\nchannel       9\n"
            "rates         2 5 11\nrts           1000\n");
}

}  // namespace
}  // namespace wbu::manager
