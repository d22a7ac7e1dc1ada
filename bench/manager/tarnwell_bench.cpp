// tarnwell-bench: the desktop manager's own figures, as "name value" lines for scripts/bench.
//   tarnwell-bench window   start of the program to the main window on screen, and the tree of
//                           the bridges that answered (257 in the benchmark) built and shown
//   tarnwell-bench stall    the longest gap between ticks of a 10 ms timer on the window thread
//                           while the password check waits out a silent bridge (the first one)
//   tarnwell-bench upload IMAGE
//                           blocks per second of the firmware upgrade window's upload of IMAGE
//                           (one component) to the first bridge: from its progress bar showing to
//                           the first step of its installing count (which is not waited out)
// It creates WbuTalk by activation, as tarnwell does; WBU_ENDPOINT keeps it on the loopback.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>

#include "caller/talk_worker.h"
#include "cli/image_inspection.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "core/scan.h"
#include "core/texts.h"
#include "keygen/qelvox_dll.h"
#include "language/language_dll.h"
#include "tools/firmware_upgrade_dialog.h"
#include "windows/desktop_opener.h"
#include "windows/fatal_exit.h"
#include "windows/main_window.h"

namespace {

using namespace wbu::manager;

// Paints of a widget, counted.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
  bool painted = false;
};

class QuietProgress final : public ScanProgress {
 public:
  void setMaximum(int32_t) override {}
  void setValue(int32_t) override {}
};

// Marks the first time a widget is shown.
class ShowWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !shown) {
      shown = true;
      clock.start();
    }
    return QObject::eventFilter(watched, event);
  }
  bool shown = false;
  QElapsedTimer clock;
};

// Answers OK to each message box as soon as it shows, with no polling that would take the
// processor from the upload.
class BoxAnswerer : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* box = qobject_cast<QMessageBox*>(watched); box != nullptr && event->type() == QEvent::Show) {
      QTimer::singleShot(0, box, [box] {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      });
    }
    return QObject::eventFilter(watched, event);
  }
};

// The upgrade window's upload, its warning and closing message answered OK at once: the blocks
// per second from the progress bar showing (the first component announced) to the first step of
// the installing count (the component confirmed, the unit restarted).
int measureUpload(ManagerContext& context, const std::string& image) {
  const wbu::cli::ImageInspection inspection = wbu::cli::inspectImage(image);
  if (!inspection.faults().empty() || inspection.directory.size() != 1) {
    std::cerr << "tarnwell-bench: " << image << " is not a sound image of one component\n";
    return 1;
  }
  QuietProgress progress;
  if (WBUScan(context.state, context.Talk, progress, context.fatal).bridgesAnswered < 1) {
    std::cerr << "tarnwell-bench: no bridge answered the scan\n";
    return 1;
  }
  context.state.SelectedDevice = 0;
  context.state.Devices[0].Password = "public";

  ShowWatch bar;
  double seconds = 0;
  FirmwareUpgradeDialog::Seams seams;
  seams.sleep = [&](std::chrono::milliseconds) {
    if (seconds == 0 && bar.shown) seconds = static_cast<double>(bar.clock.nsecsElapsed()) / 1e9;
  };
  FirmwareUpgradeDialog window(nullptr, context, std::move(seams));
  window.ProgressBar1()->installEventFilter(&bar);
  BoxAnswerer answerer;
  QApplication::instance()->installEventFilter(&answerer);
  window.show();
  window.txtFirmwareFilename()->setText(QString::fromStdString(image));
  window.cmdUpgrade()->click();
  if (seconds == 0) {
    std::cerr << "tarnwell-bench: the upgrade did not run to its installing count\n";
    return 1;
  }
  const double blocks = inspection.directory.front().blocks;
  std::cout << "blocks " << blocks << "\n"
            << "blocks_per_second " << blocks / seconds << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  const std::string what = argc >= 2 ? argv[1] : "";
  if (!((what == "window" || what == "stall") && argc == 2) && !(what == "upload" && argc == 3)) {
    std::cerr << "usage: tarnwell-bench window|stall|upload IMAGE\n";
    return 2;
  }
  QApplication application(argc, argv);
  wbu::platform::LanguageDll language;
  TextSource texts(language);
  TalkWorker worker(&createTalkByActivation);
  if (FAILED(worker.creation())) {
    std::cerr << "tarnwell-bench: cannot create WbuTalk: " << wbu::com::describeHResult(worker.creation())
              << "\n";
    return 1;
  }
  FatalExit fatal({});
  DesktopOpener opener;
  wbu::platform::QelvoxDll keyLibrary;
  ManagerContext context{.state = {},
                         .GetText = [&texts](int32_t id) { return texts.GetText(id); },
                         .Talk = worker.talk(),
                         .runInOnePiece = std::bind_front(&TalkWorker::run, &worker),
                         .fatal = fatal,
                         .opener = opener,
                         .programFolder = {},
                         .fileExists = [](const std::string& path) { return std::filesystem::exists(path); },
                         .keyLibrary = keyLibrary};
  if (what == "upload") return measureUpload(context, argv[2]);
  MainWindow window(context);
  bool refreshed = false;
  QObject::connect(&window, &MainWindow::refreshed, [&refreshed] { refreshed = true; });
  PaintWatch paints;
  window.installEventFilter(&paints);
  window.show();
  window.activateWindow();
  if (!QTest::qWaitFor([&] { return paints.painted; }, 10000)) return 1;
  const double shownMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
  if (!QTest::qWaitFor([&] { return refreshed; }, 60000)) return 1;

  if (what == "window") {
    QElapsedTimer tree;
    tree.start();
    window.RefreshWithoutRescan();
    const double treeMs = static_cast<double>(tree.nsecsElapsed()) / 1e6;
    std::cout << "window_shown_ms " << shownMs << "\n"
              << "bridges " << context.state.DeviceCount << "\n"
              << "tree_ms " << treeMs << "\n";
    return 0;
  }

  // The stall: a 10 ms timer ticks on while the check waits for the silent first bridge.
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - lastTick);
    lastTick = now;
  });
  tick.start(10);
  lastTick = clock.nsecsElapsed();
  INT refused = -1;
  context.Talk.OpenSession();
  const wbu::com::Bstr password(std::u16string_view(u"public"));
  context.Talk.ChallengePassword(0, password.get(), &refused);
  context.Talk.CloseSession();
  const double waitedS = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::cout << "silent_wait_s " << waitedS << "\n"
            << "longest_stall_ms " << static_cast<double>(longest) / 1e6 << "\n";
  return 0;
}
