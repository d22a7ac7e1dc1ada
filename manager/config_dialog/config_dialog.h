#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "core/apply_plan.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QPushButton;
class QTabWidget;
class QTimer;

namespace wbu::manager {

class FileDialogChooser;
class InfoPageView;
class NetworkPage;
class OptionsPage;
class ToolsPage;

// frmConfig: one bridge, SelectedDevice, inspected and configured on four pages. The opener has
// read the bridge into its record; whatever the dialog changes it writes to the bridge, reads back
// and shows in the main window's list before it closes.
class ConfigDialog : public QDialog {
  Q_OBJECT

 public:
  enum Page : int16_t { Network = 1, Options = 2, Tools = 3, Info = 4 };

  // selectedTab: the page to show first (1 for Configure, 4 for Info). refreshMainWindow: the main
  // window's RefreshWithoutRescan.
  ConfigDialog(QWidget* owner, ManagerContext& context, int16_t selectedTab, std::function<void()> refreshMainWindow);
  ~ConfigDialog() override;

  int16_t SelectedTab() const { return selectedTab_; }
  // Shows page tabID (1-4); other values are ignored.
  void ShowTab(int16_t tabID);
  // Re-reads the bridge and fills the Info list.
  void PopulateLvwGeneral();

  QTabWidget* tabMainTab() const { return tabMainTab_; }
  NetworkPage* networkPage() const { return network_; }
  OptionsPage* optionsPage() const { return options_; }
  ToolsPage* toolsPage() const { return tools_; }
  InfoPageView* infoPage() const { return info_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }
  QPushButton* cmdApply() const { return cmdApply_; }
  QPushButton* cmdHelp() const { return cmdHelp_; }
  QTimer* tmrSignalTimer() const { return tmrSignalTimer_; }

 public slots:
  // Apply: true when the values passed the checks (whether or not the bridge took them).
  bool Apply();
  // One signal reading, as each tick of tmrSignalTimer makes.
  void tmrSignalTimer_Timer();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  void switchPage(int16_t tab);
  void enableApply();
  void openKeyDialog(SecurityEntry entry);
  // The action of a tool double-clicked on the Tools page.
  void runTool(const QString& key);
  // After a reset to defaults: both pages refilled from the record read back, then the main window.
  void showReadBack();
  // A tool's window, modal, under this dialog's hourglass.
  void showToolWindow(QDialog& window);
  void writeConfigFile();
  void loadConfigFile();
  void focusRefused(const InputRefusal& refusal);
  void StartSignalMonitor();
  void StopSignalMonitor();
  DeviceAccess access();
  DeviceSettings& record();

  ManagerContext& context_;
  WindowInteraction user_;
  std::unique_ptr<FileDialogChooser> fileChooser_;
  std::function<void()> refreshMainWindow_;
  int16_t selectedTab_;
  bool Loading_ = false;
  QTabWidget* tabMainTab_;
  NetworkPage* network_;
  OptionsPage* options_;
  ToolsPage* tools_;
  InfoPageView* info_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  QPushButton* cmdApply_;
  QPushButton* cmdHelp_;
  QTimer* tmrSignalTimer_;
};

}  // namespace wbu::manager
