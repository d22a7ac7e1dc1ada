#include "tools/log_viewer_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <algorithm>
#include <tuple>

#include "windows/fit_to_text.h"
#include "windows/fixed_pitch_font.h"
#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle = 12800;
constexpr std::array<int32_t, 3> kTabCaptions{12801, 12802, 12803};
constexpr int32_t kRefresh = 12804;
constexpr int32_t kClear = 12805;
constexpr int32_t kClose = 12806;

constexpr int kEventLogTab = 0;

constexpr TwipSize kButton{1215, 375};
// The window's own border and caption: what its outer size, which the layout is given in, holds
// beyond the client area.
constexpr TwipSize kWindowChrome{120, 405};

TwipSize clientOf(TwipSize outer) {
  return {outer.width - kWindowChrome.width, outer.height - kWindowChrome.height};
}

// The design's Courier New 9: a fixed-pitch font at that size.
QFont logFont() { return fixedPitchFont(9); }

// A text box shows a CR LF as its line break. A carriage return left over (a device text that
// ended its lines with CR LF already has one before each) would be a second line break in a
// toolkit box; in a text box it moves nothing, so it is not shown.
QString boxText(const std::string& text) {
  QString shown = shownText(text);
  shown.remove(QLatin1Char('\r'));
  return shown;
}

}  // namespace

// The procedures' messages with the normal pointer: the hourglass of the running read goes
// before the message comes.
class LogViewerWindow::PointerFirst final : public UserInteraction {
 public:
  PointerFirst(QWidget& window, UserInteraction& user) : window_(window), user_(user) {}

  std::optional<std::string> askPassword() override {
    window_.unsetCursor();
    return user_.askPassword();
  }
  RetryCancelAnswer askRetryCancel(const std::string& text, const std::string& title,
                                   MessageIcon icon) override {
    window_.unsetCursor();
    return user_.askRetryCancel(text, title, icon);
  }
  OkCancelAnswer askOkCancel(const std::string& text, const std::string& title, MessageIcon icon) override {
    window_.unsetCursor();
    return user_.askOkCancel(text, title, icon);
  }
  YesNoAnswer askYesNo(const std::string& text, const std::string& title, MessageIcon icon) override {
    window_.unsetCursor();
    return user_.askYesNo(text, title, icon);
  }
  void showMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
    window_.unsetCursor();
    user_.showMessage(text, title, icon);
  }

 private:
  QWidget& window_;
  UserInteraction& user_;
};

LogViewerWindow::LogViewerWindow(QWidget* owner, ManagerContext& context)
    : QDialog(owner),
      context_(context),
      windowUser_(this, context.GetText),
      user_(std::make_unique<PointerFirst>(*this, windowUser_)),
      tabLogSelect_(new QTabWidget(this)),
      txtLog_{new QPlainTextEdit(this), new QPlainTextEdit(this), new QPlainTextEdit(this)},
      cmdRefresh_(new QPushButton(this)),
      cmdClear_(new QPushButton(this)),
      cmdClose_(new QPushButton(this)) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmLogViewer"));
  setWindowTitle(uiText(GetText, kTitle));
  setWindowIcon(pictureIcon(QStringLiteral("tool_log_viewer.xpm")));
  setModal(true);
  setSizeGripEnabled(true);

  // The strip only selects; the boxes lie over its pane, all at the same place.
  tabLogSelect_->setObjectName(QStringLiteral("tabLogSelect"));
  for (const int32_t caption : kTabCaptions) tabLogSelect_->addTab(new QWidget, uiText(GetText, caption));
  for (std::size_t i = 0; i < txtLog_.size(); ++i) {
    QPlainTextEdit* box = txtLog_[i];
    box->setObjectName(QStringLiteral("txtLog%1").arg(i));
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setFont(logFont());
    box->raise();
  }
  for (const auto& [button, name, text] :
       {std::tuple{cmdRefresh_, "cmdRefresh", kRefresh}, std::tuple{cmdClear_, "cmdClear", kClear},
        std::tuple{cmdClose_, "cmdClose", kClose}}) {
    button->setObjectName(QString::fromLatin1(name));
    button->setText(uiText(GetText, text));
    button->setAutoDefault(false);
  }
  connect(tabLogSelect_, &QTabWidget::currentChanged, this, &LogViewerWindow::selectTab);
  connect(cmdRefresh_, &QPushButton::clicked, this, &LogViewerWindow::Refresh);
  connect(cmdClear_, &QPushButton::clicked, this, &LogViewerWindow::Clear);
  connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);
  selectTab(kEventLogTab);

  // One size for the row, the size the longest caption needs; the strip as wide as its tabs.
  for (const QPushButton* button : {cmdRefresh_, cmdClear_, cmdClose_}) {
    const TwipSize fitted = fittedSize(*button, kButton);
    buttons_ = {std::max(buttons_.width, fitted.width), std::max(buttons_.height, fitted.height)};
  }
  minimum_ = logViewerMinimumSize(buttons_, fittedSize(*tabLogSelect_, {0, 0}).width);
  setMinimumSize(pixelSize(*this, clientOf(minimum_)));
  resize(pixelSize(*this, clientOf(kLogViewerDesignSize)).expandedTo(minimumSize()));
}

LogViewerWindow::~LogViewerWindow() = default;

void LogViewerWindow::selectTab(int index) {
  for (std::size_t i = 0; i < txtLog_.size(); ++i) txtLog_[i]->setVisible(static_cast<int>(i) == index);
  cmdClear_->setEnabled(index == kEventLogTab);
}

void LogViewerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  // Once, when the window opens, after the events pending for its showing: not at every
  // activation, which each message box over it would bring back.
  opened_ = true;
  QMetaObject::invokeMethod(this, &LogViewerWindow::Refresh, Qt::QueuedConnection);
}

void LogViewerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  const TwipSize client = twipSize(*this, event->size());
  const LogViewerLayout layout = logViewerLayout(
      {client.width + kWindowChrome.width, client.height + kWindowChrome.height}, buttons_, minimum_);
  tabLogSelect_->setGeometry(pixelRect(*this, layout.tabLogSelect));
  for (QPlainTextEdit* box : txtLog_) box->setGeometry(pixelRect(*this, layout.txtLog));
  cmdRefresh_->setGeometry(pixelRect(*this, layout.cmdRefresh));
  cmdClear_->setGeometry(pixelRect(*this, layout.cmdClear));
  cmdClose_->setGeometry(pixelRect(*this, layout.cmdClose));
}

void LogViewerWindow::Refresh() {
  setCursor(Qt::WaitCursor);
  const std::optional<DeviceLogs> logs =
      ReadDeviceLogs({context_.state, context_.Talk, *user_, context_.fatal}, context_.GetText,
                     context_.state.SelectedDevice);
  unsetCursor();
  if (logs) showLogs(*logs);
}

void LogViewerWindow::Clear() {
  setCursor(Qt::WaitCursor);
  const std::optional<DeviceLogs> logs =
      ClearDeviceEventLog({context_.state, context_.Talk, *user_, context_.fatal}, context_.GetText,
                          context_.state.SelectedDevice);
  unsetCursor();
  if (logs) showLogs(*logs);
}

void LogViewerWindow::showLogs(const DeviceLogs& logs) {
  txtLog_[0]->setPlainText(boxText(logs.eventLog));
  txtLog_[1]->setPlainText(boxText(logs.forwardTable));
  txtLog_[2]->setPlainText(boxText(logs.roamLog));
}

}  // namespace wbu::manager
