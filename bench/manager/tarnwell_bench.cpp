// tarnwell-bench: the desktop manager's own figures, as "name value" lines for scripts/bench.
//   tarnwell-bench window   start of the program to the main window on screen, and the tree of
//                           the bridges that answered (257 in the benchmark) built and shown
//   tarnwell-bench stall    the longest gap between ticks of a 10 ms timer on the window thread
//                           while the password check waits out a silent bridge (the first one)
// It creates WbuTalk by activation, as tarnwell does; WBU_ENDPOINT keeps it on the loopback.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "caller/talk_worker.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "core/texts.h"
#include "keygen/qelvox_dll.h"
#include "language/language_dll.h"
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

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  const std::string what = argc == 2 ? argv[1] : "";
  if (what != "window" && what != "stall") {
    std::cerr << "usage: tarnwell-bench window|stall\n";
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
                         .fatal = fatal,
                         .opener = opener,
                         .programFolder = {},
                         .fileExists = [](const std::string& path) { return std::filesystem::exists(path); },
      .keyLibrary = keyLibrary};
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
