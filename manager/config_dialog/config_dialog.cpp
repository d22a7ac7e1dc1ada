#include "config_dialog/config_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "config_dialog/config_file_chooser.h"
#include "config_dialog/info_page_view.h"
#include "config_dialog/network_page.h"
#include "config_dialog/options_page.h"
#include "config_dialog/tools_page.h"
#include "core/config_transfer.h"
#include "core/read_device_settings.h"
#include "core/signal_monitor.h"
#include "core/unit_resets.h"
#include "tools/change_password_dialog.h"
#include "tools/encryption_key_dialog.h"
#include "tools/firmware_upgrade_dialog.h"
#include "tools/log_viewer_window.h"
#include "tools/qt_timer_source.h"
#include "tools/rssi_monitor_window.h"
#include "windows/fit_to_text.h"
#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle = 12400;  // "Wireless Bridge Configuration"
constexpr int32_t kLoadToolFailedTitle = 12541;  // "Error opening configuration file"
constexpr int32_t kLoadToolFailedText = 12542;   // "Cannot open the configuration file."
constexpr int32_t kFirstTabCaption = 12403;
constexpr int32_t kOk = 12410;
constexpr int32_t kCancel = 12411;
constexpr int32_t kApply = 12412;
constexpr int32_t kHelp = 12413;

constexpr int kSignalIntervalMs = 1000;

// The design: the tab strip, and the buttons in one row below it.
constexpr TwipRect kTabStrip{240, 120, 5412, 5292};
constexpr TwipSize kButton{1215, 375};
constexpr std::array<int32_t, 4> kButtonLefts{480, 1800, 3120, 4440};  // OK, Cancel, Apply, Help
constexpr int32_t kButtonGapPixels = 9;
// Below the buttons: 40 pixels of the window's outer height, less its caption and border.
constexpr int32_t kBottomMarginTwips = 40 * 15 - 405;

class ScopedWaitCursor {
 public:
  ScopedWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~ScopedWaitCursor() { QApplication::restoreOverrideCursor(); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};

ProgramVersion programVersion() {
  return {TARNWELL_VERSION_MAJOR, TARNWELL_VERSION_MINOR, TARNWELL_VERSION_REVISION};
}

}  // namespace

ConfigDialog::ConfigDialog(QWidget* owner, ManagerContext& context, int16_t selectedTab,
                           std::function<void()> refreshMainWindow)
    : QDialog(owner),
      context_(context),
      user_(this, context.GetText),
      fileChooser_(std::make_unique<FileDialogChooser>(this, context.GetText)),
      refreshMainWindow_(std::move(refreshMainWindow)),
      selectedTab_(selectedTab),
      tabMainTab_(new QTabWidget(this)),
      network_(new NetworkPage(nullptr, context.GetText, Loading_)),
      options_(new OptionsPage(nullptr, context.GetText, Loading_)),
      tools_(new ToolsPage(nullptr, context.GetText)),
      info_(new InfoPageView(nullptr, context.GetText)),
      cmdOK_(new QPushButton(this)),
      cmdCancel_(new QPushButton(this)),
      cmdApply_(new QPushButton(this)),
      cmdHelp_(new QPushButton(this)),
      tmrSignalTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowSystemMenuHint);
  setWindowIcon(pictureIcon(QStringLiteral("config_dialog.xpm")));
  tabMainTab_->setObjectName(QStringLiteral("tabMainTab"));
  for (QPushButton* button : {cmdOK_, cmdCancel_, cmdApply_, cmdHelp_}) button->setAutoDefault(false);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setDefault(true);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdApply_->setObjectName(QStringLiteral("cmdApply"));
  cmdApply_->setEnabled(false);
  cmdHelp_->setObjectName(QStringLiteral("cmdHelp"));
  tmrSignalTimer_->setObjectName(QStringLiteral("tmrSignalTimer"));
  tmrSignalTimer_->setInterval(kSignalIntervalMs);
  tmrSignalTimer_->setTimerType(Qt::PreciseTimer);  // a coarse timer fires up to 5 % early

  connect(tmrSignalTimer_, &QTimer::timeout, this, &ConfigDialog::tmrSignalTimer_Timer);
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    // A refused value keeps the dialog open on it, with every edit still there.
    if (!Apply()) return;
    StopSignalMonitor();
    accept();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, &ConfigDialog::reject);
  connect(cmdApply_, &QPushButton::clicked, this, &ConfigDialog::Apply);
  connect(cmdHelp_, &QPushButton::clicked, this,
          [this] { ShowHelp(context_.programFolder, context_.fileExists, context_.opener, user_); });
  connect(network_, &NetworkPage::changed, this, &ConfigDialog::enableApply);
  connect(options_, &OptionsPage::changed, this, &ConfigDialog::enableApply);
  connect(network_, &NetworkPage::editKeysRequested, this, &ConfigDialog::openKeyDialog);
  connect(tools_, &ToolsPage::toolChosen, this, &ConfigDialog::runTool);
  // A left-button press on a tab switches at once (eventFilter), also to the page already shown;
  // a selection by keyboard only when it changes the page.
  tabMainTab_->tabBar()->installEventFilter(this);
  connect(tabMainTab_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index + 1 != selectedTab_) switchPage(static_cast<int16_t>(index + 1));
  });
  load();
}

ConfigDialog::~ConfigDialog() = default;

DeviceAccess ConfigDialog::access() { return {context_.state, context_.Talk, user_, context_.fatal}; }

DeviceSettings& ConfigDialog::record() { return deviceAt(context_.state, context_.state.SelectedDevice); }

void ConfigDialog::load() {
  Loading_ = true;
  const TextLookup& GetText = context_.GetText;
  setWindowTitle(uiText(GetText, kTitle));
  cmdOK_->setText(uiText(GetText, kOk));
  cmdCancel_->setText(uiText(GetText, kCancel));
  cmdApply_->setText(uiText(GetText, kApply));
  cmdHelp_->setText(uiText(GetText, kHelp));
  {
    const QSignalBlocker quiet(tabMainTab_);
    int32_t caption = kFirstTabCaption;
    for (QWidget* page : std::initializer_list<QWidget*>{network_, options_, tools_, info_}) {
      tabMainTab_->addTab(page, uiText(GetText, caption++));
    }
  }

  // LayoutPages: the strip, the button row under it and the window around both.
  tabMainTab_->setGeometry(pixelRect(*this, kTabStrip));
  const int buttonTop = tabMainTab_->geometry().bottom() + 1 + kButtonGapPixels;
  const std::array<QPushButton*, 4> buttons{cmdOK_, cmdCancel_, cmdApply_, cmdHelp_};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const QRect place = pixelRect(*this, {kButtonLefts[i], 0, kButton.width, kButton.height});
    buttons[i]->setGeometry(place.x(), buttonTop, place.width(), place.height());
  }
  resize(2 * tabMainTab_->x() + tabMainTab_->width(),
         buttonTop + cmdOK_->height() + pixelSize(*this, {0, kBottomMarginTwips}).height());
  setFixedSize(fitToText(*this));

  const DeviceSettings& bridge = record();
  network_->fill(bridge);
  options_->fill(bridge);
  Loading_ = false;
  context_.state.SignalMonitorOn = false;
  ShowTab(selectedTab_);
}

bool ConfigDialog::eventFilter(QObject* watched, QEvent* event) {
  // The strip's own press handling follows and finds the page already shown. Another button
  // leaves the page as it is: the strip itself acts on the left one only.
  if (watched == tabMainTab_->tabBar() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    const int index = tabMainTab_->tabBar()->tabAt(press->position().toPoint());
    // The Info page takes a press on its tab while shown as a request to read the bridge again.
    if (press->button() == Qt::LeftButton && index >= 0) switchPage(static_cast<int16_t>(index + 1));
  }
  return QDialog::eventFilter(watched, event);
}

void ConfigDialog::ShowTab(int16_t tabID) {
  if (tabID < Network || tabID > Info) return;
  switchPage(tabID);
}

void ConfigDialog::switchPage(int16_t tab) {
  selectedTab_ = tab;
  if (tab == Info) PopulateLvwGeneral();
  tabMainTab_->setCurrentIndex(tab - 1);
  if (tab == Info) {
    tmrSignalTimer_->start();
    StartSignalMonitor();
  } else {
    StopSignalMonitor();
  }
}

void ConfigDialog::StartSignalMonitor() {
  manager::StartSignalMonitor(access(), context_.state.SelectedDevice);
  tmrSignalTimer_->start();
}

void ConfigDialog::StopSignalMonitor() {
  tmrSignalTimer_->stop();
  manager::StopSignalMonitor(access(), context_.state.SelectedDevice);
}

void ConfigDialog::PopulateLvwGeneral() {
  {
    const ScopedWaitCursor busy;
    if (context_.state.SignalMonitorOn) StopSignalMonitor();
    ReadDeviceSettings(access(), context_.state.SelectedDevice);
    if (selectedTab_ == Info) StartSignalMonitor();
    info_->showRows(infoRows(record(), context_.GetText, programVersion()));
  }
  tmrSignalTimer_Timer();
}

void ConfigDialog::tmrSignalTimer_Timer() {
  // No tick while the reading waits for a slow bridge: the library takes one call at a time.
  const bool ticking = tmrSignalTimer_->isActive();
  tmrSignalTimer_->stop();
  info_->showSignal(readSignal(context_.Talk, context_.state.SelectedDevice));
  if (ticking) tmrSignalTimer_->start();
}

void ConfigDialog::enableApply() {
  if (!Loading_) cmdApply_->setEnabled(true);
}

void ConfigDialog::openKeyDialog(SecurityEntry entry) {
  context_.state.EncryptionKeySize = entry == SecurityEntry::Wep40 ? "40" : "128";
  EncryptionKeyDialog keys(this, context_);
  keys.exec();
  cmdApply_->setEnabled(true);
}

void ConfigDialog::runTool(const QString& key) {
  if (key == QLatin1String("keyResetUnit")) {
    const ScopedWaitCursor busy;
    ResetUnit(access(), context_.GetText, context_.state.SelectedDevice, refreshMainWindow_);
  } else if (key == QLatin1String("keyResetToDefault")) {
    const ScopedWaitCursor busy;
    ResetToDefault(access(), context_.GetText, context_.state.SelectedDevice, [this] { showReadBack(); });
  } else if (key == QLatin1String("keySaveConfig")) {
    writeConfigFile();
  } else if (key == QLatin1String("keyLoadConfig")) {
    loadConfigFile();
  } else if (key == QLatin1String("keyChgPW")) {
    ChangePasswordDialog window(this, context_);
    showToolWindow(window);
  } else if (key == QLatin1String("keyLogViewer")) {
    LogViewerWindow window(this, context_);
    showToolWindow(window);
  } else if (key == QLatin1String("keyFwUpg")) {
    FirmwareUpgradeDialog window(this, context_);
    showToolWindow(window);
  } else if (key == QLatin1String("keyRSSIMonitor")) {
    QtTimerSource timers;
    RssiMonitorWindow window(this, context_, timers);
    showToolWindow(window);
  }
}

void ConfigDialog::showToolWindow(QDialog& window) {
  // The dialog's own hourglass while the tool's window is open; the window keeps its own pointer.
  setCursor(Qt::WaitCursor);
  window.exec();
  unsetCursor();
}

void ConfigDialog::writeConfigFile() {
  ConfigControls controls;
  network_->collect(controls);
  options_->collect(controls);
  SystemFileCalls files;
  WriteConfigTool(*fileChooser_, user_, context_.GetText, files, configValuesFromControls(controls, context_.state));
}

void ConfigDialog::loadConfigFile() {
  ConfigFileValues values = configValuesOf(record());
  SystemFileCalls files;
  if (LoadConfigTool(*fileChooser_, user_, files, values) == ConfigToolOutcome::Cancelled) return;
  // The file's values stand in the pages as unapplied changes; the record keeps what the bridge
  // holds, read again below, so that Apply compares with the bridge and writes every difference.
  const DeviceSettings loaded = withConfigValues(record(), values);
  options_->fill(loaded);
  network_->fill(loaded);
  const ScopedWaitCursor busy;
  if (ReadDeviceSettings(access(), context_.state.SelectedDevice) == ReadResult::DeviceError) {
    user_.showMessage(context_.GetText(kLoadToolFailedText), context_.GetText(kLoadToolFailedTitle),
                      MessageIcon::Exclamation);
  }
  // The re-read filled the key store with the bridge's keys; the file's keys replace them as
  // changes for Apply.
  if (takeLoadedKeys(context_.state, loaded)) enableApply();
}

void ConfigDialog::showReadBack() {
  // Filled outside the load, the pages' change events enable Apply as any other change does.
  const DeviceSettings& bridge = record();
  options_->fill(bridge);
  network_->fill(bridge);
  if (refreshMainWindow_) refreshMainWindow_();
}

void ConfigDialog::focusRefused(const InputRefusal& refusal) {
  QWidget* box = network_->control(refusal.focus, static_cast<std::size_t>(refusal.box));
  // A refusal no box stands for leaves the page shown, and its signal sampling, as they are.
  if (box == nullptr) return;
  // The refused box's page is shown, so that the focus can go to it; the page switch stops or
  // starts the sampling as for any other.
  tabMainTab_->setCurrentWidget(network_);
  box->setFocus(Qt::OtherFocusReason);
}

bool ConfigDialog::Apply() {
  ConfigControls controls;
  network_->collect(controls);
  options_->collect(controls);
  const auto checked = checkApply(controls, record(), context_.state);
  if (const auto* refusal = std::get_if<InputRefusal>(&checked)) {
    focusRefused(*refusal);
    showRefusal(user_, *refusal, context_.GetText);
    return false;
  }
  const std::vector<PlannedCall> plan = planApply(record(), std::get<ApplyValues>(checked));
  {
    cmdApply_->setEnabled(false);
    const ScopedWaitCursor busy;
    StopSignalMonitor();
    const bool written = writeApplyPlan(access(), context_.GetText, context_.state.SelectedDevice, plan);
    if (!written) cmdApply_->setEnabled(true);
    if (refreshMainWindow_) refreshMainWindow_();
  }
  if (selectedTab_ == Info) {
    PopulateLvwGeneral();
    StartSignalMonitor();
  }
  return true;
}

void ConfigDialog::reject() {
  StopSignalMonitor();
  QDialog::reject();
}

void ConfigDialog::closeEvent(QCloseEvent* event) {
  // The close box ends the dialog as Cancel does; reject() stops the monitor.
  event->ignore();
  reject();
}

}  // namespace wbu::manager
