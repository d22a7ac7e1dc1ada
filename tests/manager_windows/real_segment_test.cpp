// The main window on real sockets: wbusim on the loopback segment, the WbuTalk object by
// activation as the program makes it. A scan costs its 6 s of wall time here; everything finer
// runs on the virtual segment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>

#include "caller/talk_worker.h"
#include "keygen/qelvox_dll.h"
#include "core/texts.h"
#include "process.h"
#include "windows/main_window.h"

namespace wbu::manager {
namespace {

class RecordingFatal final : public FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override { throw std::runtime_error("FatalNetworkError"); }
};

class NoViewer final : public DocumentOpener {
 public:
  bool openDocument(const std::string&) override { return false; }
};

TEST(RealSegmentMainWindow, FirstStartScansTheLoopbackSegmentAndListsItsBridges) {
  com::test::TempDir directory;
  const std::string port = std::to_string(26000 + (::getpid() % 3000) * 2);
  const std::string bridgePort = std::to_string(26001 + (::getpid() % 3000) * 2);
  const std::string endpoint = "127.255.255.255:" + port + ":" + bridgePort;
  const std::string registry = (directory.path() / "registry.txt").string();
  testing::Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, {{"WBU_REGISTRY", registry}},
                                directory.path(), "regsvr");
  ASSERT_EQ(registration.wait(), 0) << registration.errors();
  com::test::writeFile(directory.path() / "segment.json", R"({"bridges": [
      {"ip": "10.0.0.20", "station": "north tower", "essid": "campus"},
      {"ip": "10.0.0.3", "station": "south tower", "essid": "campus"},
      {"ip": "10.0.0.7", "station": "warehouse", "essid": "yard"}]})");
  testing::Process simulator({WBUSIM_PROGRAM, "--config", (directory.path() / "segment.json").string()},
                             {{"WBU_ENDPOINT", endpoint}}, directory.path(), "wbusim");
  ASSERT_TRUE(simulator.waitForOutput("wbusim: serving")) << simulator.errors();
  // The library and the registry read these when the object is made and the session opened.
  qputenv("WBU_ENDPOINT", QByteArray::fromStdString(endpoint));
  qputenv("WBU_REGISTRY", QByteArray::fromStdString(registry));

  TalkWorker worker(&createTalkByActivation);
  ASSERT_EQ(worker.creation(), S_OK);
  RecordingFatal fatal;
  NoViewer viewer;
  platform::QelvoxDll keyLibrary{QELVOX_FOLDER};
  ManagerContext context{.state = {},
                         .GetText = [](int32_t id) { return std::string(BuiltInText(id)); },
                         .Talk = worker.talk(),
                         .fatal = fatal,
                         .opener = viewer,
                         .programFolder = directory.path().string(),
                         .fileExists = [](const std::string&) { return false; },
                         .keyLibrary = keyLibrary};
  MainWindow window(context);
  bool refreshed = false;
  QObject::connect(&window, &MainWindow::refreshed, [&refreshed] { refreshed = true; });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&refreshed] { return refreshed; }, 30000));
  QTreeWidgetItem* root = window.tvwBRIDGEList()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "campus") << "the area of the first bridge in address order";
  ASSERT_EQ(root->child(0)->childCount(), 2);
  EXPECT_EQ(root->child(0)->child(0)->text(0), "north tower");
  EXPECT_EQ(root->child(0)->child(1)->text(0), "south tower");
  EXPECT_EQ(root->child(1)->text(0), "yard");
  EXPECT_EQ(context.state.Devices[0].StationName, "south tower") << "10.0.0.3 sorts before 10.0.0.20";
  qunsetenv("WBU_ENDPOINT");
  qunsetenv("WBU_REGISTRY");
}

}  // namespace
}  // namespace wbu::manager
