#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "core/log_viewer.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace wbu::manager {

// frmLogViewer: the event log, forward table and association log of the bridge at
// SelectedDevice, one per tab, read once when the window opens and again on Refresh; Clear
// (only on the event log's tab) clears the bridge's event log and reads all three again. A read
// or clear that fails leaves the boxes as they were. Resizable, never below its minimum size.
//
// The boxes carry their number in their object names: "txtLog0" to "txtLog2".
class LogViewerWindow : public QDialog {
  Q_OBJECT

 public:
  LogViewerWindow(QWidget* owner, ManagerContext& context);
  ~LogViewerWindow() override;

  // controls by their names, for tests: txtLog(0..2)
  QTabWidget* tabLogSelect() const { return tabLogSelect_; }
  QPlainTextEdit* txtLog(int index) const { return txtLog_.at(static_cast<std::size_t>(index)); }
  QPushButton* cmdRefresh() const { return cmdRefresh_; }
  QPushButton* cmdClear() const { return cmdClear_; }
  QPushButton* cmdClose() const { return cmdClose_; }

 public slots:
  void Refresh();
  void Clear();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class PointerFirst;

  void selectTab(int index);
  void showLogs(const DeviceLogs& logs);

  ManagerContext& context_;
  WindowInteraction windowUser_;
  std::unique_ptr<PointerFirst> user_;
  bool opened_ = false;
  TwipSize buttons_;  // each button's, grown to the longest caption
  TwipSize minimum_;  // outer size
  QTabWidget* tabLogSelect_;
  std::array<QPlainTextEdit*, 3> txtLog_;
  QPushButton* cmdRefresh_;
  QPushButton* cmdClear_;
  QPushButton* cmdClose_;
};

}  // namespace wbu::manager
