// Tarnwell: the desktop manager of wireless LAN bridges.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>

#include "caller/talk_worker.h"
#include "core/texts.h"
#include "instance/instance_marker.h"
#include "keygen/qelvox_dll.h"
#include "language/language_dll.h"
#include "windows/desktop_opener.h"
#include "windows/fatal_exit.h"
#include "windows/main_window.h"
#include "windows/program_settings.h"
#include "windows/window_texts.h"

namespace {

using namespace wbu::manager;

constexpr int32_t kTitle = 12100;
constexpr int32_t kNotRegisteredTitle = 12545;
constexpr int32_t kNotRegistered = 12546;
constexpr int32_t kReinstall = 12547;
// The usage text below promises this value to callers, so the two change together.
constexpr int kComponentMissingExit = 2;

constexpr const char* kHelp =
    "Usage: tarnwell [QT-OPTION]...\n"
    "The desktop manager of point-to-point wireless LAN bridges: finds the bridges on the segment,\n"
    "reads and writes their configuration, logs and signal statistics, and upgrades their firmware.\n"
    "\n"
    "Options:\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Other arguments go to Qt, which takes its standard options such as -platform NAME and\n"
    "-style NAME. One copy runs for each user: starting another brings the first to the front.\n"
    "Ends with exit code 2 when the WbuTalk component is not registered (see wbu-regsvr).\n";

// --help and --version answer before QApplication looks for a display, so that they work without
// one. Every other argument stays Qt's, as before.
std::optional<int> answerWithoutDisplay(int argc, char** argv) {
  // Starts at 1 to skip the program's own name. The first match wins, so "--version --help" prints
  // just the version. Each argument is tested alone, so "-style --help" also prints the help
  // instead of reaching Qt.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--help") {
      std::cout << kHelp;
      return EXIT_SUCCESS;
    }
    if (argument == "--version") {
      std::cout << "tarnwell " TARNWELL_VERSION "\n";
      return EXIT_SUCCESS;
    }
  }
  // An empty result means "carry on". It can't be an exit code, because success is itself 0.
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // The condition asks whether there is a value, not whether it is non-zero, so an answered --help
  // with code 0 still ends here.
  if (const std::optional<int> answered = answerWithoutDisplay(argc, argv)) return *answered;
  QApplication application(argc, argv);
  // One copy a user: a second one asks the first to come to the front and ends unseen.
  using wbu::platform::InstanceMarker;
  InstanceMarker marker;
  // The claim has three outcomes: another copy runs, the marker failed, or this copy holds it. A
  // failure is only reported, and the program goes on without the marker.
  auto claim = InstanceMarker::claim(wbu::platform::kInstanceMarkerName);
  if (std::holds_alternative<wbu::platform::SecondInstance>(claim)) return EXIT_SUCCESS;
  if (const auto* error = std::get_if<wbu::platform::InstanceError>(&claim)) {
    std::cerr << "tarnwell: runs without its single-instance marker: " << error->describe() << "\n";
  } else {
    // Moved out of the claim into main's own variable, which the fatal exit and the raise handler
    // below refer to.
    marker = std::move(std::get<InstanceMarker>(claim));
  }

  wbu::platform::LanguageDll language;
  TextSource texts(language);
  // Captures texts by reference, so language and texts must stay declared before everything that
  // keeps this lookup.
  const TextLookup GetText = [&texts](int32_t id) { return texts.GetText(id); };
  QApplication::setApplicationDisplayName(uiText(GetText, kTitle));

  TalkWorker worker(&createTalkByActivation);
  // The constructor has already waited for the creation, so the result is final here. This check
  // must come before worker.talk(), which throws when there is no object.
  if (FAILED(worker.creation())) {
    QMessageBox::warning(nullptr, uiText(GetText, kNotRegisteredTitle),
                         shownText(GetText(kNotRegistered) + "WBUCORE.DLL\r\n" + GetText(kReinstall)));
    marker.release();
    return kComponentMissingExit;
  }

  FatalExit fatal([&marker] { marker.release(); });
  DesktopOpener opener;
  const std::filesystem::path folder = wbu::platform::LanguageDll::programFolder();
  wbu::platform::QelvoxDll keyLibrary;
  ManagerContext context{
      .state = {},
      .GetText = GetText,
      .Talk = worker.talk(),
      .runInOnePiece = std::bind_front(&TalkWorker::run, &worker),
      .fatal = fatal,
      .opener = opener,
      .programFolder = folder.string(),
      .fileExists = [](const std::string& path) { return std::filesystem::is_regular_file(path); },
      .keyLibrary = keyLibrary,
      .defaultKeys = defaultKeysFrom(programSettings())};
  MainWindow window(context);
  std::optional<QSocketNotifier> raiseRequests;
  if (marker.holds()) {
    raiseRequests.emplace(marker.listeningDescriptor(), QSocketNotifier::Read);
    QObject::connect(&*raiseRequests, &QSocketNotifier::activated, &window, [&] {
      if (marker.takeRequest() != wbu::platform::InstanceRequest::Raise) return;
      // Clears the minimized bit alone, so a window that was maximized before it was minimized
      // comes back maximized.
      window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
      window.show();
      window.raise();
      window.activateWindow();
    });
  }
  window.show();
  window.activateWindow();
  const int exitCode = QApplication::exec();
  marker.release();
  // The locals now go in reverse order: the window before the context it uses, and the worker
  // after both, joining its thread.
  return exitCode;
}
