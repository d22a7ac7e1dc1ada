// tarnwell-snapshot FILE.png: the main window after its first scan, drawn offscreen into a
// picture, for the demonstration on machines without a display and for the user guide.
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <filesystem>
#include <iostream>

#include "caller/talk_worker.h"
#include "com/activation.h"
#include "core/texts.h"
#include "keygen/qelvox_dll.h"
#include "language/language_dll.h"
#include "windows/desktop_opener.h"
#include "windows/fatal_exit.h"
#include "windows/main_window.h"
#include "windows/window_texts.h"

using namespace wbu::manager;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarnwell-snapshot FILE.png (run with QT_QPA_PLATFORM=offscreen without a display)\n";
    return 2;
  }
  QApplication application(argc, argv);
  wbu::platform::LanguageDll language;
  TextSource texts(language);
  const TextLookup GetText = [&texts](int32_t id) { return texts.GetText(id); };
  QApplication::setApplicationDisplayName(uiText(GetText, 12100));
  TalkWorker worker(&createTalkByActivation);
  if (FAILED(worker.creation())) {
    std::cerr << "tarnwell-snapshot: cannot create the WbuTalk component: "
              << wbu::com::describeHResult(worker.creation()) << "\n";
    return 1;
  }
  FatalExit fatal({});
  DesktopOpener opener;
  wbu::platform::QelvoxDll keyLibrary;
  ManagerContext context{
      .state = {},
      .GetText = GetText,
      .Talk = worker.talk(),
      .fatal = fatal,
      .opener = opener,
      .programFolder = wbu::platform::LanguageDll::programFolder().string(),
      .fileExists = [](const std::string& path) { return std::filesystem::is_regular_file(path); },
      .keyLibrary = keyLibrary};
  MainWindow window(context);
  bool refreshed = false;
  QObject::connect(&window, &MainWindow::refreshed, [&refreshed] { refreshed = true; });
  window.show();
  window.activateWindow();
  // The first activation scans.
  if (!QTest::qWaitFor([&] { return refreshed; }, 60000)) {
    std::cerr << "tarnwell-snapshot: the first scan did not run to its end\n";
    return 1;
  }
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::cerr << "tarnwell-snapshot: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << argv[1] << "\n";
  return 0;
}
