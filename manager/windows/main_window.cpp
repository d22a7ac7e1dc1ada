#include "windows/main_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>

#include "core/open_selected_device.h"
#include "config_dialog/config_dialog.h"
#include "windows/fit_to_text.h"
#include "windows/progress_dialog.h"
#include "windows/tree_images.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle = 12100;
constexpr int32_t kBridgeList = 12101;
constexpr int32_t kRefresh = 12102;
constexpr int32_t kClose = 12103;
constexpr int32_t kHelp = 12104;
constexpr int32_t kConfigureButton = 12105;
constexpr int32_t kInfoButton = 12106;
constexpr int32_t kConfigureMenu = 12108;
constexpr int32_t kInfoMenu = 12110;
constexpr int32_t kMoreBridgesNote = 13010;  // "%1 bridges answered; the first %2 are listed"

constexpr TwipSize kDesignSize{9480, 5595};
constexpr TwipSize kButton{1215, 375};
// The window's own border and caption: what its outer size, which the layout rule is given in,
// holds beyond the client area.
constexpr TwipSize kWindowChrome{120, 405};

// Each row keeps its node's key and tag in column 0 under these roles, so decisions rest on them
// and not on the displayed text.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;

}  // namespace

MainWindow::MainWindow(ManagerContext& context)
    : context_(context),
      user_(this, context.GetText),
      rootText_(context.GetText(kRootTextId)),
      fmeWirelessNetwork_(new QGroupBox(this)),
      tvwBRIDGEList_(new QTreeWidget(fmeWirelessNetwork_)),
      cmdInfo_(new QPushButton(fmeWirelessNetwork_)),
      cmdConfig_(new QPushButton(fmeWirelessNetwork_)),
      cmdRefresh_(new QPushButton(fmeWirelessNetwork_)),
      cmdClose_(new QPushButton(this)),
      cmdHelp_(new QPushButton(this)),
      mnuConfigureMain_(new QMenu(this)) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmWBUMan"));
  setWindowTitle(uiText(GetText, kTitle));
  setWindowIcon(treeImage(1));

  fmeWirelessNetwork_->setObjectName(QStringLiteral("fmeWirelessNetwork"));
  fmeWirelessNetwork_->setTitle(uiText(GetText, kBridgeList));
  tvwBRIDGEList_->setObjectName(QStringLiteral("tvwBRIDGEList"));
  tvwBRIDGEList_->setHeaderHidden(true);
  tvwBRIDGEList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvwBRIDGEList_->setSortingEnabled(false);
  tvwBRIDGEList_->viewport()->installEventFilter(this);
  for (const auto& [button, name, text] :
       {std::tuple{cmdInfo_, "cmdInfo", kInfoButton}, std::tuple{cmdConfig_, "cmdConfig", kConfigureButton},
        std::tuple{cmdRefresh_, "cmdRefresh", kRefresh}, std::tuple{cmdClose_, "cmdClose", kClose},
        std::tuple{cmdHelp_, "cmdHelp", kHelp}}) {
    button->setObjectName(QString::fromLatin1(name));
    button->setText(uiText(GetText, text));
  }
  buttons_ = {fittedSize(*cmdHelp_, kButton), fittedSize(*cmdClose_, kButton),
              fittedSize(*cmdRefresh_, kButton), fittedSize(*cmdConfig_, kButton),
              fittedSize(*cmdInfo_, kButton)};
  const TwipSize minimum = mainWindowMinimumSize(buttons_);
  setMinimumSize(
      pixelSize(*this, {minimum.width - kWindowChrome.width, minimum.height - kWindowChrome.height}));
  resize(pixelSize(*this, {std::max(kDesignSize.width, minimum.width) - kWindowChrome.width,
                           std::max(kDesignSize.height, minimum.height) - kWindowChrome.height}));
  cmdInfo_->setEnabled(false);
  cmdConfig_->setEnabled(false);
  mnuConfigureMain_->setObjectName(QStringLiteral("mnuConfigureMain"));
  QAction* mnuConfigure = mnuConfigureMain_->addAction(uiText(GetText, kConfigureMenu));
  mnuConfigure->setObjectName(QStringLiteral("mnuConfigure"));
  mnuConfigureMain_->addSeparator()->setObjectName(QStringLiteral("mnuDash0"));
  QAction* mnuInfo = mnuConfigureMain_->addAction(uiText(GetText, kInfoMenu));
  mnuInfo->setObjectName(QStringLiteral("mnuInfo"));

  connect(cmdRefresh_, &QPushButton::clicked, this, &MainWindow::Refresh);
  connect(cmdConfig_, &QPushButton::clicked, this, &MainWindow::Configure);
  connect(cmdInfo_, &QPushButton::clicked, this, &MainWindow::Info);
  connect(cmdHelp_, &QPushButton::clicked, this, &MainWindow::Help);
  connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
  connect(mnuConfigure, &QAction::triggered, this, &MainWindow::Configure);
  connect(mnuInfo, &QAction::triggered, this, &MainWindow::Info);
  connect(tvwBRIDGEList_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { react(nodeClickReaction(chosen(*item), rootText_)); });
  // Moving through the list with the keyboard chooses nodes as clicking does.
  connect(tvwBRIDGEList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current != nullptr && !QApplication::mouseButtons())
      react(nodeClickReaction(chosen(*current), rootText_));
  });
  connect(tvwBRIDGEList_, &QTreeWidget::itemDoubleClicked, this,
          [this] { react(dblClickReaction(selectedNode(), rootText_)); });
  rebuildTree();
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !activatedBefore_) {
    // Set before the scan is queued: closing the progress window activates this one again, which
    // must not start another scan.
    activatedBefore_ = true;
    // After the activation has been handled: the scan's progress window takes the focus.
    QMetaObject::invokeMethod(this, &MainWindow::Refresh, Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvwBRIDGEList_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // The press before this release has already made the node under the pointer current, so
    // selectedNode returns the node that was clicked. The event is not consumed and still reaches
    // the tree.
    react(mouseUpReaction(MouseButton::Right, selectedNode(), rootText_));
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const TwipSize client = twipSize(*this, event->size());
  const TwipSize outer{client.width + kWindowChrome.width, client.height + kWindowChrome.height};
  const MainWindowResize layout = resizeMainWindow(outer, isMinimized(), buttons_);
  if (const auto* snap = std::get_if<MainWindowSnap>(&layout)) {
    resize(
        pixelSize(*this, {snap->size.width - kWindowChrome.width, snap->size.height - kWindowChrome.height}));
  } else if (const auto* placed = std::get_if<MainWindowLayout>(&layout)) {
    fmeWirelessNetwork_->setGeometry(pixelRect(*this, placed->fmeWirelessNetwork));
    cmdHelp_->setGeometry(pixelRect(*this, placed->cmdHelp));
    cmdClose_->setGeometry(pixelRect(*this, placed->cmdClose));
    cmdRefresh_->setGeometry(pixelRect(*this, placed->cmdRefresh));
    cmdConfig_->setGeometry(pixelRect(*this, placed->cmdConfig));
    cmdInfo_->setGeometry(pixelRect(*this, placed->cmdInfo));
    tvwBRIDGEList_->setGeometry(pixelRect(*this, placed->tvwBRIDGEList));
  }
}

void MainWindow::Refresh() {
  setBridgeButtonsEnabled(false);
  cmdClose_->setEnabled(false);
  cmdHelp_->setEnabled(false);
  // The old rows go before the scan starts, so no bridge of the previous scan can be chosen while
  // the list is being renewed.
  showRootOnly();
  cmdRefresh_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ProgressDialog progress(this, context_.GetText, {context_.state, context_.Talk, user_, context_.fatal});
  progress.exec();
  QApplication::restoreOverrideCursor();
  // Both values must be taken over before rebuildTree, which decides from them whether to add the
  // note about unlisted bridges.
  moreThanListed_ = progress.result().moreThanTableHolds;
  bridgesAnswered_ = progress.result().bridgesAnswered;
  rebuildTree();
  cmdRefresh_->setEnabled(true);
  cmdClose_->setEnabled(true);
  cmdHelp_->setEnabled(true);
  emit refreshed();
}

// The note about unlisted bridges survives this, since moreThanListed_ and bridgesAnswered_ keep
// the values of the last scan. Configure and Info stay disabled, as the rebuilt tree has no chosen
// node.
void MainWindow::RefreshWithoutRescan() {
  setBridgeButtonsEnabled(false);
  cmdClose_->setEnabled(false);
  cmdHelp_->setEnabled(false);
  rebuildTree();
  cmdRefresh_->setEnabled(true);
  cmdClose_->setEnabled(true);
  cmdHelp_->setEnabled(true);
}

void MainWindow::showRootOnly() {
  tvwBRIDGEList_->clear();
  auto* root = new QTreeWidgetItem(tvwBRIDGEList_);
  root->setText(0, shownText(rootText_));
  root->setIcon(0, treeImage(kRootImage));
  root->setData(0, kKeyRole, QString::fromStdString(rootText_));
  root->setExpanded(true);
}

void MainWindow::rebuildTree() {
  tvwBRIDGEList_->clear();
  std::map<std::string, QTreeWidgetItem*> byKey;
  for (const TreeNode& node : BridgeTreeNodes(context_.state, rootText_)) {
    auto* item =
        node.parentKey ? new QTreeWidgetItem(byKey.at(*node.parentKey)) : new QTreeWidgetItem(tvwBRIDGEList_);
    item->setText(0, shownText(node.text));
    item->setIcon(0, treeImage(node.image));
    item->setData(0, kKeyRole, QString::fromStdString(node.key));
    item->setData(0, kTagRole, QString::fromStdString(node.tag));
    item->setExpanded(true);
    byKey.emplace(node.key, item);
  }
  if (moreThanListed_ && !byKey.empty()) {
    // Not a bridge: the note hangs from the root like a service area.
    auto* note = new QTreeWidgetItem(byKey.at(rootText_));
    note->setText(0, uiText(context_.GetText, kMoreBridgesNote).arg(bridgesAnswered_).arg(kMaxDevices));
    note->setData(0, kKeyRole, QStringLiteral("more bridges answered"));
  }
}

void MainWindow::setBridgeButtonsEnabled(bool enabled) {
  cmdConfig_->setEnabled(enabled);
  cmdInfo_->setEnabled(enabled);
}

ChosenNode MainWindow::chosen(const QTreeWidgetItem& item) const {
  ChosenNode node{.key = item.data(0, kKeyRole).toString().toStdString(),
                  .parentKey = std::nullopt,
                  .selected = item.isSelected()};
  // A top-level item keeps an empty parentKey, which tells the root from the nodes below it.
  if (item.parent() != nullptr) node.parentKey = item.parent()->data(0, kKeyRole).toString().toStdString();
  return node;
}

std::optional<ChosenNode> MainWindow::selectedNode() const {
  QTreeWidgetItem* item = tvwBRIDGEList_->currentItem();
  if (item == nullptr) return std::nullopt;
  return chosen(*item);
}

void MainWindow::react(const TreeEventReaction& reaction) {
  // An empty optional leaves the buttons as they are; only a held true or false changes them.
  if (reaction.configureAndInfoEnabled) setBridgeButtonsEnabled(*reaction.configureAndInfoEnabled);
  if (reaction.popUpConfigureMenu) mnuConfigureMain_->popup(QCursor::pos());
  // Comes last because Configure returns only after its dialog has closed, whereas popup returns
  // at once.
  if (reaction.runConfigure) Configure();
}

std::string MainWindow::tagOf(const QTreeWidgetItem& item) { return item.data(0, kTagRole).toString().toStdString(); }

void MainWindow::Configure() { open(Tab::Configure); }
void MainWindow::Info() { open(Tab::Info); }

void MainWindow::open(Tab tab) {
  QTreeWidgetItem* item = tvwBRIDGEList_->currentItem();
  if (item == nullptr) return;
  // Copied out as a string, since the callback given to ConfigDialog rebuilds the tree and deletes
  // the item.
  const std::string tag = tagOf(*item);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ReadResult result =
      OpenSelectedDevice({context_.state, context_.Talk, user_, context_.fatal}, context_.GetText, tag);
  // Restored before the early return, so a failed read leaves no wait cursor behind and the dialog
  // opens with the normal one.
  QApplication::restoreOverrideCursor();
  if (result != ReadResult::Read) return;
  // The tab's enum value is passed on as a number: 1 for Configure, 4 for Info.
  ConfigDialog dialog(this, context_, static_cast<int16_t>(tab), [this] { RefreshWithoutRescan(); });
  dialog.exec();
}

void MainWindow::Help() { ShowHelp(context_.programFolder, context_.fileExists, context_.opener, user_); }

}  // namespace wbu::manager
