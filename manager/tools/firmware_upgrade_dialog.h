#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/firmware_upgrade.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace wbu::manager {

// Asks for the image file: its full path, or nothing when the user cancels.
using FirmwareFileChooser = std::function<std::optional<QString>(
    QWidget* owner, const QString& title, const QString& filters, const QString& selected)>;

// The common open-file dialog.
std::optional<QString> openFirmwareFileDialog(QWidget* owner, const QString& title, const QString& filters,
                                              const QString& selected);
// Waits while the windows keep painting; user input waits until the time is over.
void sleepPainting(std::chrono::milliseconds duration);

// What tests replace: the file dialog, and the steps of the installing count.
struct FirmwareUpgradeSeams {
  FirmwareFileChooser chooseFile = &openFirmwareFileDialog;
  std::function<void(std::chrono::milliseconds)> sleep = &sleepPainting;
};

// frmFirmwareUpgrade: an image file picked or typed, and the upgrade of SelectedDevice from it.
// While the upgrade runs the window cannot be closed, neither by its close box nor by Escape.
class FirmwareUpgradeDialog : public QDialog, private UpgradeProgress {
  Q_OBJECT

 public:
  using Seams = FirmwareUpgradeSeams;

  FirmwareUpgradeDialog(QWidget* owner, ManagerContext& context, Seams seams = {});
  ~FirmwareUpgradeDialog() override;

  // The upgrading flag: set while the exchange with the bridge runs.
  bool upgrading() const { return upgrading_; }

  // controls by their names, for tests
  QGroupBox* fmeFWUPG() const { return fmeFWUPG_; }
  QLineEdit* txtFirmwareFilename() const { return txtFirmwareFilename_; }
  QPushButton* cmdBrowse() const { return cmdBrowse_; }
  QLabel* lblProgress() const { return lblProgress_; }
  QProgressBar* ProgressBar1() const { return ProgressBar1_; }
  QPushButton* cmdUpgrade() const { return cmdUpgrade_; }
  QPushButton* cmdClose() const { return cmdClose_; }
  QPushButton* cmdHelp() const { return cmdHelp_; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Browse();
  void Upgrade();
  void enableControls(bool enabled);

  // UpgradeProgress: lblProgress and ProgressBar1 as the exchange drives them.
  void placeLabel(const std::string& text, int32_t top) override;
  void setLabel(const std::string& text) override;
  void showBar(bool shown) override;
  void setBar(int32_t percent) override;
  void hideProgress() override;
  void runPendingEvents() override;
  void sleep(std::chrono::milliseconds duration) override;
  void runBlocks(const BlockLoop& blocks, const ShowPercent& show) override;

  ManagerContext& context_;
  WindowInteraction user_;
  Seams seams_;
  bool upgrading_ = false;

  QGroupBox* fmeFWUPG_;
  QLineEdit* txtFirmwareFilename_;
  QPushButton* cmdBrowse_;
  QLabel* lblProgress_;
  QProgressBar* ProgressBar1_;
  QPushButton* cmdUpgrade_;
  QPushButton* cmdClose_;
  QPushButton* cmdHelp_;
};

}  // namespace wbu::manager
