// tarnwell-snapshot FILE.png [WINDOW]: the main window after its first scan, or a page of the
// configuration dialog on the first bridge listed, or a tool window or question over it, drawn
// into a picture: for the demonstration on machines without a display and for the user guide
// (scripts/screenshots). The bridge's password comes from WBU_PASSWORD, as for wbu. A window
// that does not come up ends the run with exit code 1 and a line naming it.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "caller/talk_worker.h"
#include "com/activation.h"
#include "config_dialog/config_dialog.h"
#include "config_dialog/config_file_chooser.h"
#include "config_dialog/tools_page.h"
#include "core/open_selected_device.h"
#include "core/texts.h"
#include "core/virtual_timers.h"
#include "keygen/qelvox_dll.h"
#include "language/language_dll.h"
#include "tools/change_password_dialog.h"
#include "tools/encryption_key_dialog.h"
#include "tools/firmware_upgrade_dialog.h"
#include "tools/log_viewer_window.h"
#include "tools/rssi_monitor_window.h"
#include "windows/desktop_opener.h"
#include "windows/fatal_exit.h"
#include "windows/main_window.h"
#include "windows/password_prompt_dialog.h"
#include "windows/progress_dialog.h"
#include "windows/window_texts.h"

using namespace wbu::manager;

namespace {

constexpr const char* kUsage =
    "usage: tarnwell-snapshot FILE.png\n"
    "         [main|scanning|password-prompt|invalid-password|network|options|tools|info|keys-40|\n"
    "          keys-128|keys-40-string|keys-128-string|reset-unit|reset-to-default|write-config|load-config|change-password|\n"
    "          log-viewer|rssi-monitor|firmware-upgrade|firmware-warning|firmware-upgrade-running]\n"
    "  (run with QT_QPA_PLATFORM=offscreen without a display; scanning and password-prompt picture\n"
    "   the screen and need one: QT_QPA_PLATFORM=xcb. WBU_PASSWORD: the bridge's password;\n"
    "   WBU_IMAGE: the firmware image named in the upgrade window, which firmware-warning offers\n"
    "   and firmware-upgrade-running uploads to the bridge and pictures half-way)\n";

// The configuration dialog's page for each window name, and the key size of the key dialog.
struct DialogWindow {
  const char* name;
  int16_t page;
  const char* keySize;  // the key dialog over the Network / Security page; nullptr: none
  bool stringStyle;     // the key dialog after "Specify Encryption String" is chosen
};

constexpr std::array<DialogWindow, 18> kDialogWindows{
    {{"network", ConfigDialog::Network, nullptr, false},
     {"options", ConfigDialog::Options, nullptr, false},
     {"tools", ConfigDialog::Tools, nullptr, false},
     {"info", ConfigDialog::Info, nullptr, false},
     {"keys-40", ConfigDialog::Network, "40", false},
     {"keys-128", ConfigDialog::Network, "128", false},
     {"keys-40-string", ConfigDialog::Network, "40", true},
     {"keys-128-string", ConfigDialog::Network, "128", true},
     {"change-password", ConfigDialog::Tools, nullptr, false},
     {"log-viewer", ConfigDialog::Tools, nullptr, false},
     {"firmware-upgrade", ConfigDialog::Tools, nullptr, false},
     {"firmware-upgrade-running", ConfigDialog::Tools, nullptr, false},
     {"rssi-monitor", ConfigDialog::Tools, nullptr, false},
     {"write-config", ConfigDialog::Tools, nullptr, false},
     {"load-config", ConfigDialog::Tools, nullptr, false},
     {"reset-unit", ConfigDialog::Tools, nullptr, false},
     {"reset-to-default", ConfigDialog::Tools, nullptr, false},
     {"firmware-warning", ConfigDialog::Tools, nullptr, false}}};

// The windows pictured over the main window, before any bridge has been read.
constexpr std::array<const char*, 4> kMainWindows{"main", "scanning", "password-prompt", "invalid-password"};

QTreeWidgetItem* firstBridge(QTreeWidget& tree) {
  QTreeWidgetItem* item = tree.topLevelItem(0);
  while (item != nullptr && item->childCount() > 0) item = item->child(0);
  return item;
}

// Nobody is there to answer: a question is declined and a message goes to the error output, so
// that a refused password or a silent bridge ends the run instead of waiting for a click.
class NobodyAnswers final : public UserInteraction {
 public:
  std::optional<std::string> askPassword() override {
    std::cerr << "tarnwell-snapshot: the bridge refused the password (WBU_PASSWORD)\n";
    return std::nullopt;
  }
  RetryCancelAnswer askRetryCancel(const std::string& text, const std::string&, MessageIcon) override {
    std::cerr << "tarnwell-snapshot: " << text << "\n";
    return RetryCancelAnswer::Cancel;
  }
  OkCancelAnswer askOkCancel(const std::string& text, const std::string&, MessageIcon) override {
    std::cerr << "tarnwell-snapshot: " << text << "\n";
    return OkCancelAnswer::Cancel;
  }
  YesNoAnswer askYesNo(const std::string& text, const std::string&, MessageIcon) override {
    std::cerr << "tarnwell-snapshot: " << text << "\n";
    return YesNoAnswer::No;
  }
  void showMessage(const std::string& text, const std::string&, MessageIcon) override {
    std::cerr << "tarnwell-snapshot: " << text << "\n";
  }
};

// While it lives, a message box that comes up is noted on the error output and closed: nobody is
// there to answer it.
class MessageBoxCloser {
 public:
  MessageBoxCloser() {
    QObject::connect(&poll_, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        std::cerr << "tarnwell-snapshot: " << box->text().toStdString() << "\n";
        box->reject();
      }
    });
    poll_.start(50);
  }

 private:
  QTimer poll_;
};

bool save(const QPixmap& picture, const char* file) {
  if (!picture.save(QString::fromLocal8Bit(file))) {
    std::cerr << "tarnwell-snapshot: cannot write " << file << "\n";
    return false;
  }
  std::cout << file << "\n";
  return true;
}

bool save(QWidget& widget, const char* file) { return save(widget.grab(), file); }

// What the screen shows where the window is, the windows over it included: a question or a
// progress window is seen as the user sees it, over the list. Only a real display has a screen
// to read.
bool saveScreenArea(const QWidget& window, const char* file) {
  const QRect area = window.geometry();
  const QPixmap shown = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (shown.isNull() || shown.size() != area.size()) {
    std::cerr
        << "tarnwell-snapshot: cannot read the screen (this window needs a display: QT_QPA_PLATFORM=xcb)\n";
    return false;
  }
  return save(shown, file);
}

// Hands each modal window that comes up to `handle`, once, after it has been up for `settle`, so
// that it has painted and filled itself. The handler runs from the event loop, not from the
// polling timer: it may answer the window with a click that brings up the next one.
class ModalWatcher {
 public:
  using Handler = std::function<void(QWidget&)>;
  explicit ModalWatcher(Handler handle, std::chrono::milliseconds settle = std::chrono::milliseconds(300))
      : handle_(std::move(handle)), settle_(settle) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(20);
  }

 private:
  void look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (modal != current_) {
      current_ = modal;
      handled_ = false;
      since_.start();
      return;
    }
    if (handled_ || since_.elapsed() < settle_.count()) return;
    handled_ = true;
    QMetaObject::invokeMethod(
        &poll_,
        [this, window = QPointer<QWidget>(modal)] {
          if (window != nullptr) handle_(*window);
        },
        Qt::QueuedConnection);
  }

  Handler handle_;
  std::chrono::milliseconds settle_;
  QTimer poll_;
  QPointer<QWidget> current_;
  QElapsedTimer since_;
  bool handled_ = false;
};

// A window the walk did not expect: noted on the error output and declined.
void decline(QWidget& window) {
  if (auto* box = qobject_cast<QMessageBox*>(&window)) {
    std::cerr << "tarnwell-snapshot: " << box->text().toStdString() << "\n";
    if (QAbstractButton* no = box->button(QMessageBox::No)) return no->click();
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel)) return cancel->click();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) return ok->click();
  }
  std::cerr << "tarnwell-snapshot: closed the window " << window.objectName().toStdString() << "\n";
  if (auto* dialog = qobject_cast<QDialog*>(&window)) dialog->reject();
}

void clickButton(QMessageBox& box, QMessageBox::StandardButton which) {
  if (QAbstractButton* button = box.button(which)) return button->click();
  decline(box);
}

// A question brought up by `start` (a tool of the Tools page, the Upgrade button), pictured and
// answered with `answer`; nothing that follows is answered other than with No, Cancel or OK.
bool snapshotQuestion(const std::function<void()>& start, QMessageBox::StandardButton answer,
                      const char* file) {
  bool saved = false;
  ModalWatcher watcher([&](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (saved || box == nullptr || box->button(answer) == nullptr) return decline(window);
    saved = save(*box, file);
    clickButton(*box, answer);
  });
  start();
  return saved;
}

// frmFirmwareUpgrade over the dialog with the image of WBU_IMAGE in its box. Running, it is
// pictured in the middle of that image's upload to the bridge: the warning and the closing
// message are answered OK, and the upgrade runs to its end without waiting out its count.
int snapshotFirmwareUpgrade(QWidget& owner, ManagerContext& context, const char* file, bool running) {
  const char* image = std::getenv("WBU_IMAGE");
  if (running && image == nullptr) {
    std::cerr << "tarnwell-snapshot: firmware-upgrade-running uploads the image named by WBU_IMAGE\n";
    return 2;
  }
  FirmwareUpgradeDialog::Seams seams;
  seams.sleep = [](std::chrono::milliseconds) {};
  FirmwareUpgradeDialog upgrade(&owner, context, std::move(seams));
  upgrade.show();
  if (!QTest::qWaitForWindowExposed(&upgrade))
    std::cerr << "tarnwell-snapshot: the window was not shown in time\n";
  upgrade.txtFirmwareFilename()->setText(image != nullptr ? QString::fromLocal8Bit(image)
                                                          : QStringLiteral("/srv/firmware/wb-2.18.rmu"));
  if (!running) return save(upgrade, file) ? 0 : 1;
  bool saved = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (box->button(QMessageBox::Cancel) == nullptr)
        std::cerr << "tarnwell-snapshot: " << box->text().toStdString() << "\n";
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    } else if (!saved && upgrade.ProgressBar1()->isVisible() && upgrade.ProgressBar1()->value() >= 40) {
      saved = save(upgrade, file);
    }
  });
  watch.start(1);
  upgrade.cmdUpgrade()->click();
  if (!saved) std::cerr << "tarnwell-snapshot: the upload was over before it could be pictured\n";
  return saved ? 0 : 1;
}

// frmRSSI over the dialog after 40 s of readings. The monitor's timers run on virtual time, 15 ms
// of real time passing at each 100 ms tick so that the bridge, which samples its signal ten times
// a second in real time, has new samples for most readings: the charts fill in 6 s.
int snapshotRssiMonitor(QWidget& owner, ManagerContext& context, const char* file) {
  MessageBoxCloser closer;
  VirtualTimers timers;
  RssiMonitorWindow monitor(&owner, context, timers);
  monitor.show();
  if (!QTest::qWaitForWindowExposed(&monitor))
    std::cerr << "tarnwell-snapshot: the window was not shown in time\n";
  if (!QTest::qWaitFor([&monitor] { return monitor.monitor().Timer2().isActive(); }, 5000)) {
    std::cerr << "tarnwell-snapshot: the monitor did not start reading\n";
    return 1;
  }
  constexpr int kTicks = 400;
  for (int tick = 0; tick < kTicks && monitor.isVisible(); ++tick) {
    QTest::qWait(15);
    timers.advance(RssiMonitor::kChartIntervalMs);
  }
  const bool saved = monitor.isVisible() && save(monitor, file);
  monitor.reject();  // disables the statistics and closes the session
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string shown = argc == 3 ? argv[2] : "main";
  const auto dialogWindow = std::ranges::find_if(
      kDialogWindows, [&shown](const DialogWindow& candidate) { return shown == candidate.name; });
  const bool overMainWindow = std::ranges::find(kMainWindows, shown) != kMainWindows.end();
  if ((argc != 2 && argc != 3) || (!overMainWindow && dialogWindow == kDialogWindows.end())) {
    std::cerr << kUsage;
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
      .runInOnePiece = std::bind_front(&TalkWorker::run, &worker),
      .fatal = fatal,
      .opener = opener,
      .programFolder = wbu::platform::LanguageDll::programFolder().string(),
      .fileExists = [](const std::string& path) { return std::filesystem::is_regular_file(path); },
      .keyLibrary = keyLibrary};
  MainWindow window(context);
  bool refreshed = false;
  QObject::connect(&window, &MainWindow::refreshed, [&refreshed] { refreshed = true; });
  // The scan's progress window, pictured over the list once the first of its passes is shown.
  bool scanPictured = false;
  QTimer scanWatch;
  if (shown == "scanning") {
    QObject::connect(&scanWatch, &QTimer::timeout, [&] {
      auto* progress = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget());
      if (progress == nullptr || progress->progressBar()->maximum() <= 0 ||
          progress->progressBar()->value() * 3 < progress->progressBar()->maximum())
        return;
      scanWatch.stop();
      QTimer::singleShot(300, &window, [&] { scanPictured = saveScreenArea(window, argv[1]); });
    });
    scanWatch.start(20);
  }
  window.show();
  window.activateWindow();
  // The first activation scans.
  if (!QTest::qWaitFor([&] { return refreshed; }, 60000)) {
    std::cerr << "tarnwell-snapshot: the first scan did not run to its end\n";
    return 1;
  }
  if (shown == "main") return save(window, argv[1]) ? 0 : 1;
  if (shown == "scanning") {
    if (!scanPictured) std::cerr << "tarnwell-snapshot: the scan was over before it could be pictured\n";
    return scanPictured ? 0 : 1;
  }

  QTreeWidgetItem* bridge = firstBridge(*window.tvwBRIDGEList());
  if (bridge == nullptr || bridge == window.tvwBRIDGEList()->topLevelItem(0)) {
    std::cerr << "tarnwell-snapshot: no bridge answered\n";
    return 1;
  }
  if (shown == "password-prompt" || shown == "invalid-password") {
    // Configure on the first bridge with no password known yet: the prompt comes up over the list.
    // For the refusal a wrong one is typed.
    const bool refusal = shown == "invalid-password";
    bool saved = false;
    ModalWatcher watcher([&](QWidget& modal) {
      if (auto* prompt = qobject_cast<PasswordPromptDialog*>(&modal)) {
        if (!refusal) {
          saved = saveScreenArea(window, argv[1]);
          return prompt->cmdCancel()->click();
        }
        prompt->txtPassword()->setText(QStringLiteral("not-the-one"));
        return prompt->cmdOK()->click();
      }
      auto* box = qobject_cast<QMessageBox*>(&modal);
      if (!refusal || saved || box == nullptr || box->button(QMessageBox::Retry) == nullptr)
        return decline(modal);
      saved = save(*box, argv[1]);
      clickButton(*box, QMessageBox::Cancel);
    });
    window.tvwBRIDGEList()->setCurrentItem(bridge);
    window.cmdConfig()->click();
    if (!saved) std::cerr << "tarnwell-snapshot: the password was not asked for\n";
    return saved ? 0 : 1;
  }
  const char* password = std::getenv("WBU_PASSWORD");
  for (DeviceSettings& device : context.state.Devices) device.Password = password != nullptr ? password : "";
  NobodyAnswers user;
  const ReadResult read = OpenSelectedDevice({context.state, context.Talk, user, context.fatal}, GetText,
                                             MainWindow::tagOf(*bridge));
  if (read != ReadResult::Read) {
    std::cerr << "tarnwell-snapshot: the bridge could not be read\n";
    return 1;
  }
  ConfigDialog dialog(&window, context, dialogWindow->page, {});
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog))
    std::cerr << "tarnwell-snapshot: the dialog was not shown in time\n";
  if (dialogWindow->page == ConfigDialog::Info) {
    // A second reading, once the bridge has sampled its signal for a moment.
    QTest::qWait(1500);
    dialog.tmrSignalTimer_Timer();
  }
  if (shown == "change-password") {
    // Something typed, to show the boxes' masking.
    ChangePasswordDialog change(&dialog, context);
    change.show();
    if (!QTest::qWaitForWindowExposed(&change))
      std::cerr << "tarnwell-snapshot: the window was not shown in time\n";
    change.txtOldPassword()->setText(QStringLiteral("public"));
    change.txtNewPassword()->setText(QStringLiteral("Gate-House"));
    return save(change, argv[1]) ? 0 : 1;
  }
  if (shown == "log-viewer") {
    // A message box of the window's own (a read that failed) is noted and closed.
    MessageBoxCloser closer;
    LogViewerWindow logs(&dialog, context);
    logs.show();
    if (!QTest::qWaitForWindowExposed(&logs))
      std::cerr << "tarnwell-snapshot: the window was not shown in time\n";
    if (!QTest::qWaitFor([&logs] { return !logs.txtLog(2)->toPlainText().isEmpty(); }, 20000))
      std::cerr << "tarnwell-snapshot: the logs were not read\n";
    return save(logs, argv[1]) ? 0 : 1;
  }
  if (shown == "write-config") {
    // The Write tool's Save As dialog, in the current folder, drawn once it has listed the folder
    // and then cancelled.
    bool saved = false;
    QTimer grabber;
    QObject::connect(&grabber, &QTimer::timeout, [&grabber, &saved, file = argv[1]] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (files == nullptr || !files->isVisible()) return;
      grabber.stop();
      QTimer::singleShot(500, files, [files, &saved, file] {
        saved = save(*files, file);
        files->reject();
      });
    });
    grabber.start(50);
    FileDialogChooser chooser(&dialog, GetText);
    chooser.chooseSavePath();
    return saved ? 0 : 1;
  }
  if (shown == "rssi-monitor") return snapshotRssiMonitor(dialog, context, argv[1]);
  // A tool as a double click on its icon starts it: its question is pictured and declined, so the
  // bridge is left as it was.
  const auto startTool = [&dialog](const QString& key) { emit dialog.toolsPage()->toolChosen(key); };
  if (shown == "reset-unit" || shown == "reset-to-default") {
    const QString tool =
        shown == "reset-unit" ? QStringLiteral("keyResetUnit") : QStringLiteral("keyResetToDefault");
    if (snapshotQuestion([&] { startTool(tool); }, QMessageBox::No, argv[1])) return 0;
    std::cerr << "tarnwell-snapshot: the question before the reset did not come up\n";
    return 1;
  }
  if (shown == "load-config") {
    // The Load tool's Open dialog, in the current folder, drawn once it has listed the folder.
    bool saved = false;
    ModalWatcher watcher(
        [&](QWidget& modal) {
          auto* files = qobject_cast<QFileDialog*>(&modal);
          if (saved || files == nullptr) return decline(modal);
          saved = save(*files, argv[1]);
          files->reject();
        },
        std::chrono::milliseconds(500));
    startTool(QStringLiteral("keyLoadConfig"));
    if (!saved) std::cerr << "tarnwell-snapshot: the file dialog did not come up\n";
    return saved ? 0 : 1;
  }
  if (shown == "firmware-warning") {
    const char* image = std::getenv("WBU_IMAGE");
    if (image == nullptr) {
      std::cerr << "tarnwell-snapshot: firmware-warning offers the image named by WBU_IMAGE\n";
      return 2;
    }
    FirmwareUpgradeDialog upgrade(&dialog, context);
    upgrade.show();
    if (!QTest::qWaitForWindowExposed(&upgrade))
      std::cerr << "tarnwell-snapshot: the window was not shown in time\n";
    upgrade.txtFirmwareFilename()->setText(QString::fromLocal8Bit(image));
    if (snapshotQuestion([&upgrade] { upgrade.cmdUpgrade()->click(); }, QMessageBox::Cancel, argv[1]))
      return 0;
    std::cerr << "tarnwell-snapshot: the warning before the upgrade did not come up\n";
    return 1;
  }
  if (shown.starts_with("firmware-upgrade"))
    return snapshotFirmwareUpgrade(dialog, context, argv[1], shown == "firmware-upgrade-running");
  if (dialogWindow->keySize == nullptr) return save(dialog, argv[1]) ? 0 : 1;
  context.state.EncryptionKeySize = dialogWindow->keySize;
  EncryptionKeyDialog keys(&dialog, context);
  keys.show();
  if (!QTest::qWaitForWindowExposed(&keys))
    std::cerr << "tarnwell-snapshot: the key dialog was not shown in time\n";
  if (dialogWindow->stringStyle) keys.optEncryptionStyle(0)->click();
  return save(keys, argv[1]) ? 0 : 1;
}
