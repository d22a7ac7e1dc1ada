#include "tools/firmware_upgrade_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <tuple>

#include "core/help.h"
#include "windows/fit_to_text.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle = 12700;          // "Firmware Upgrade Tool"
constexpr int32_t kBrowse = 12701;         // "&Browse ..."
constexpr int32_t kClose = 12702;          // "&Close"
constexpr int32_t kUpgrade = 12703;        // "&Upgrade"
constexpr int32_t kHelp = 12704;           // "&Help"
constexpr int32_t kInProgress = 12710;     // "Firmware Upgrade in Progress"
constexpr int32_t kFilename = 12711;       // "&Firmware Filename:"
constexpr int32_t kOpenTitle = 12720;      // "Open Firmware File"
constexpr int32_t kAllFiles = 12900;       // "All Files"
constexpr int32_t kFirmwareFiles = 12902;  // "Firmware Files"

// The design, in twips: a window of 6285 by 2175 whose border and caption take 120 by 405.
constexpr TwipSize kClient{6285 - 120, 2175 - 405};
constexpr TwipRect kFrame{120, 60, 5925, 1095};
// In the frame: the file box and Browse in one row; the progress label and bar in their place
// while the upgrade runs.
constexpr TwipRect kFileBox{120, 330, 4380, 315};
constexpr TwipRect kBrowseButton{4620, 300, 1185, 375};
constexpr int32_t kProgressLeft = 120;
constexpr int32_t kProgressWidth = 5685;
constexpr int32_t kLabelHeight = 255;
constexpr TwipRect kBar{kProgressLeft, 660, kProgressWidth, 255};
// The buttons in a row under the frame, to the right.
constexpr int32_t kButtonTop = 1275;
constexpr TwipSize kButton{1215, 375};
constexpr std::array<int32_t, 3> kButtonLefts{2190, 3510, 4830};  // Upgrade, Close, Help

// How often the upload's percent is shown at most: smooth to the eye, and cheap.
constexpr std::chrono::milliseconds kShowingInterval{40};

}  // namespace

std::optional<QString> openFirmwareFileDialog(QWidget* owner, const QString& title, const QString& filters,
                                              const QString& selected) {
  QString chosen = selected;
  const QString file = QFileDialog::getOpenFileName(owner, title, QString(), filters, &chosen);
  if (file.isEmpty()) return std::nullopt;
  return file;
}

void sleepPainting(std::chrono::milliseconds duration) {
  QEventLoop waiting;
  QTimer::singleShot(duration, &waiting, &QEventLoop::quit);
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
}

FirmwareUpgradeDialog::FirmwareUpgradeDialog(QWidget* owner, ManagerContext& context, Seams seams)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      context_(context),
      user_(this, context.GetText),
      seams_(std::move(seams)),
      fmeFWUPG_(new QGroupBox(this)),
      txtFirmwareFilename_(new QLineEdit(fmeFWUPG_)),
      cmdBrowse_(new QPushButton(fmeFWUPG_)),
      lblProgress_(new QLabel(fmeFWUPG_)),
      ProgressBar1_(new QProgressBar(fmeFWUPG_)),
      cmdUpgrade_(new QPushButton(this)),
      cmdClose_(new QPushButton(this)),
      cmdHelp_(new QPushButton(this)) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmFirmwareUpgrade"));
  setWindowTitle(uiText(GetText, kTitle));
  fmeFWUPG_->setObjectName(QStringLiteral("fmeFWUPG"));
  fmeFWUPG_->setTitle(uiText(GetText, kFilename));
  txtFirmwareFilename_->setObjectName(QStringLiteral("txtFirmwareFilename"));
  lblProgress_->setObjectName(QStringLiteral("lblProgress"));
  lblProgress_->setAlignment(Qt::AlignCenter);
  lblProgress_->hide();
  ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setValue(0);
  ProgressBar1_->setTextVisible(false);  // the label above says the percent
  ProgressBar1_->hide();
  for (const auto& [button, name, text] :
       {std::tuple{cmdBrowse_, "cmdBrowse", kBrowse}, std::tuple{cmdUpgrade_, "cmdUpgrade", kUpgrade},
        std::tuple{cmdClose_, "cmdClose", kClose}, std::tuple{cmdHelp_, "cmdHelp", kHelp}}) {
    button->setObjectName(QString::fromLatin1(name));
    button->setText(uiText(GetText, text));
    button->setAutoDefault(false);  // Enter in the file box starts nothing
  }
  cmdUpgrade_->setEnabled(false);

  resize(pixelSize(*this, kClient));
  fmeFWUPG_->setGeometry(pixelRect(*this, kFrame));
  txtFirmwareFilename_->setGeometry(pixelRect(*this, kFileBox));
  cmdBrowse_->setGeometry(pixelRect(*this, kBrowseButton));
  ProgressBar1_->setGeometry(pixelRect(*this, kBar));
  const std::array<QPushButton*, 3> buttons{cmdUpgrade_, cmdClose_, cmdHelp_};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->setGeometry(pixelRect(*this, {kButtonLefts[i], kButtonTop, kButton.width, kButton.height}));
  }
  setFixedSize(fitToText(*this));
  setTabOrder(txtFirmwareFilename_, cmdBrowse_);
  setTabOrder(cmdBrowse_, cmdUpgrade_);
  setTabOrder(cmdUpgrade_, cmdClose_);
  setTabOrder(cmdClose_, cmdHelp_);

  connect(txtFirmwareFilename_, &QLineEdit::textChanged, this,
          [this](const QString& text) { cmdUpgrade_->setEnabled(!text.trimmed().isEmpty()); });
  connect(cmdBrowse_, &QPushButton::clicked, this, &FirmwareUpgradeDialog::Browse);
  connect(cmdUpgrade_, &QPushButton::clicked, this, &FirmwareUpgradeDialog::Upgrade);
  connect(cmdClose_, &QPushButton::clicked, this, &FirmwareUpgradeDialog::reject);
  connect(cmdHelp_, &QPushButton::clicked, this,
          [this] { ShowHelp(context_.programFolder, context_.fileExists, context_.opener, user_); });
}

FirmwareUpgradeDialog::~FirmwareUpgradeDialog() = default;

void FirmwareUpgradeDialog::Browse() {
  const TextLookup& GetText = context_.GetText;
  const QString firmwareFiles = uiText(GetText, kFirmwareFiles) + QStringLiteral(" (*.rmu)");
  // Every file, also those without a dot in their name.
  const QString filters = uiText(GetText, kAllFiles) + QStringLiteral(" (*);;") + firmwareFiles;
  const std::optional<QString> file =
      seams_.chooseFile(this, uiText(GetText, kOpenTitle), filters, firmwareFiles);
  if (file) {
    txtFirmwareFilename_->setText(*file);
    cmdUpgrade_->setEnabled(true);
  } else if (txtFirmwareFilename_->text().isEmpty()) {
    cmdUpgrade_->setEnabled(false);
  }
  txtFirmwareFilename_->setFocus(Qt::OtherFocusReason);
}

void FirmwareUpgradeDialog::enableControls(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{cmdUpgrade_, txtFirmwareFilename_, cmdBrowse_, cmdHelp_, cmdClose_})
    control->setEnabled(enabled);
}

void FirmwareUpgradeDialog::Upgrade() {
  const TextLookup& GetText = context_.GetText;
  enableControls(false);
  const std::string file = txtFirmwareFilename_->text().toStdString();
  if (ConfirmFirmwareUpgrade(user_, GetText, file) == UpgradeStart::Begin) {
    txtFirmwareFilename_->hide();
    cmdBrowse_->hide();
    fmeFWUPG_->setTitle(uiText(GetText, kInProgress));
    upgrading_ = true;
    setCursor(Qt::WaitCursor);
    RunFirmwareUpgrade({context_.state, context_.Talk, user_, context_.fatal}, GetText,
                       context_.state.SelectedDevice, file, *this);
    unsetCursor();
    upgrading_ = false;
    fmeFWUPG_->setTitle(uiText(GetText, kFilename));
    txtFirmwareFilename_->show();
    cmdBrowse_->show();
  }
  ProgressBar1_->setValue(0);
  ProgressBar1_->hide();
  enableControls(true);
  txtFirmwareFilename_->setFocus(Qt::OtherFocusReason);
}

void FirmwareUpgradeDialog::reject() {
  // Escape, Close and the close box alike: an upgrade in flight is never walked away from.
  if (upgrading_) return;
  QDialog::reject();
}

void FirmwareUpgradeDialog::closeEvent(QCloseEvent* event) {
  if (upgrading_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void FirmwareUpgradeDialog::placeLabel(const std::string& text, int32_t top) {
  // Across the bar's column, which the frame's fit to its texts may have moved and widened.
  const QRect designed = pixelRect(*this, {kProgressLeft, top, kProgressWidth, kLabelHeight});
  lblProgress_->setGeometry(ProgressBar1_->x(), designed.y(), ProgressBar1_->width(), designed.height());
  lblProgress_->setText(shownText(text));
  lblProgress_->show();
}

void FirmwareUpgradeDialog::setLabel(const std::string& text) { lblProgress_->setText(shownText(text)); }

void FirmwareUpgradeDialog::showBar(bool shown) { ProgressBar1_->setVisible(shown); }

void FirmwareUpgradeDialog::setBar(int32_t percent) { ProgressBar1_->setValue(percent); }

void FirmwareUpgradeDialog::hideProgress() {
  lblProgress_->hide();
  ProgressBar1_->hide();
}

void FirmwareUpgradeDialog::runPendingEvents() {
  // The wait for each library call paints the window already; what is left for here is the input
  // that wait holds back.
  QCoreApplication::processEvents();
}

void FirmwareUpgradeDialog::sleep(std::chrono::milliseconds duration) { seams_.sleep(duration); }

void FirmwareUpgradeDialog::runBlocks(const BlockLoop& blocks, const ShowPercent& show) {
  // A new percent crosses over from the Talk object's thread at most once per showing interval:
  // a repaint per block would take the upload's time on a machine with one processor.
  std::optional<int32_t> reported;
  std::optional<int32_t> posted;
  std::chrono::steady_clock::time_point postedAt;
  context_.runInOnePiece([&](IWbuTalk& talk) {
    blocks(talk, [&](int32_t percent) {
      reported = percent;
      const auto now = std::chrono::steady_clock::now();
      if (posted == percent || (posted && now - postedAt < kShowingInterval)) return;
      posted = percent;
      postedAt = now;
      QMetaObject::invokeMethod(
          this, [&show, percent] { show(percent); }, Qt::QueuedConnection);
    });
  });
  // The showings go before the end of the wait in the window's queue; none may outlive the loop.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  if (reported != posted) show(*reported);
}

}  // namespace wbu::manager
