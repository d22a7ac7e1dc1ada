#pragma once

#include <QWidget>

#include "core/bridge_tree.h"
#include "core/main_window_layout.h"
#include "core/read_device_settings.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QGroupBox;
class QMenu;
class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wbu::manager {

// frmWBUMan: the bridges of the last scan grouped by service area, and the way to everything
// else. The first activation scans.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Tab { Configure = 1, Info = 4 };

  explicit MainWindow(ManagerContext& context);

  // Rebuilds the tree from Devices without scanning.
  void RefreshWithoutRescan();

  QTreeWidget* tvwBRIDGEList() const { return tvwBRIDGEList_; }
  QPushButton* cmdInfo() const { return cmdInfo_; }
  QPushButton* cmdConfig() const { return cmdConfig_; }
  QPushButton* cmdRefresh() const { return cmdRefresh_; }
  QPushButton* cmdClose() const { return cmdClose_; }
  QPushButton* cmdHelp() const { return cmdHelp_; }
  QMenu* mnuConfigureMain() const { return mnuConfigureMain_; }
  // The Tag of a node of the list: a bridge's MAC address, empty for the network and the areas.
  static std::string tagOf(const QTreeWidgetItem& item);

 public slots:
  void Refresh();
  void Configure();
  void Info();
  void Help();

 signals:
  // A scan and the list built from it are complete.
  void refreshed();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildTree();
  void showRootOnly();
  void setBridgeButtonsEnabled(bool enabled);
  void react(const TreeEventReaction& reaction);
  std::optional<ChosenNode> selectedNode() const;
  ChosenNode chosen(const QTreeWidgetItem& item) const;
  void open(Tab tab);

  ManagerContext& context_;
  WindowInteraction user_;
  std::string rootText_;
  bool activatedBefore_ = false;
  bool moreThanListed_ = false;
  int32_t bridgesAnswered_ = 0;
  MainWindowButtonSizes buttons_;  // the design's, grown to their captions
  QGroupBox* fmeWirelessNetwork_;
  QTreeWidget* tvwBRIDGEList_;
  QPushButton* cmdInfo_;
  QPushButton* cmdConfig_;
  QPushButton* cmdRefresh_;
  QPushButton* cmdClose_;
  QPushButton* cmdHelp_;
  QMenu* mnuConfigureMain_;
};

}  // namespace wbu::manager
