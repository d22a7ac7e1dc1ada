#include "windows/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "windows/fit_to_text.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kScanning = 12153;
constexpr int32_t kPleaseWait = 12154;

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner, const TextLookup& GetText, const DeviceAccess& access)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      access_(access),
      Label1_(new QLabel(this)),
      ProgressBar1_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("frmProgress"));
  setModal(true);
  resize(pixelSize(*this, {4680, 1410}));
  setCursor(Qt::WaitCursor);
  setStyleSheet(QStringLiteral("QDialog#frmProgress { border: 1px solid palette(shadow); }"));
  Label1_->setObjectName(QStringLiteral("Label1"));
  Label1_->setAlignment(Qt::AlignCenter);
  Label1_->setText(shownText(GetText(kScanning) + "\r\n\r\n" + GetText(kPleaseWait)));
  Label1_->setGeometry(pixelRect(*this, {120, 90, 4440, 795}));
  ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1_->setMinimum(0);
  ProgressBar1_->setValue(0);
  ProgressBar1_->setTextVisible(false);
  ProgressBar1_->setGeometry(pixelRect(*this, {120, 960, 4440, 285}));
  setFixedSize(fitToText(*this));
  tmrStartScan_.setObjectName(QStringLiteral("tmrStartScan"));
  tmrStartScan_.setInterval(200);
  tmrStartScan_.setTimerType(Qt::PreciseTimer);  // a coarse timer fires up to 5 % early
  tmrStartScan_.setSingleShot(false);
  connect(&tmrStartScan_, &QTimer::timeout, this, &ProgressDialog::scan);
  tmrStartScan_.start();
}

void ProgressDialog::scan() {
  // The timer repeats, so it is stopped first; otherwise an event loop run during the scan could
  // start a second one.
  tmrStartScan_.stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ClearDeviceTable(access_.state);
  result_ = WBUScan(access_.state, access_.Talk, *this, access_.fatal);
  QApplication::restoreOverrideCursor();
  accept();
}

void ProgressDialog::setMaximum(int32_t maximum) { ProgressBar1_->setMaximum(maximum); }
// QProgressBar ignores a value outside its range, so the maximum has to be raised before larger
// values are reported.
void ProgressDialog::setValue(int32_t value) { ProgressBar1_->setValue(value); }

// The scan closes the window itself; nothing else may.
void ProgressDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog turns Escape into reject(), which closeEvent would not hold back.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace wbu::manager
