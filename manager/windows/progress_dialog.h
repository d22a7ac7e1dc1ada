#pragma once

#include <QDialog>
#include <QTimer>

#include "core/device_access.h"
#include "core/scan.h"
#include "core/text_lookup.h"
#include "core/user_interaction.h"

class QLabel;
class QProgressBar;

namespace wbu::manager {

// frmProgress: a small window without a caption that runs one scan 200 ms after it shows, with
// its progress bar, and closes itself.
class ProgressDialog : public QDialog, private ScanProgress {
  Q_OBJECT

 public:
  ProgressDialog(QWidget* owner, const TextLookup& GetText, const DeviceAccess& access);

  const ScanResult& result() const { return result_; }
  QProgressBar* progressBar() const { return ProgressBar1_; }
  QTimer& startTimer() { return tmrStartScan_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setMaximum(int32_t maximum) override;
  void setValue(int32_t value) override;
  void scan();

  DeviceAccess access_;
  QLabel* Label1_;
  QProgressBar* ProgressBar1_;
  QTimer tmrStartScan_;
  ScanResult result_;
};

}  // namespace wbu::manager
