#include "config_dialog/tools_page.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>

#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kInstruction = 12447;  // "Double click on the icon to launch the tool."
constexpr int kKeyRole = Qt::UserRole;

struct Tool {
  const char* key;
  int32_t text;
  // Picture name without its extension; the constructor appends ".xpm".
  const char* icon;
};

// The order here is the order of the icons, whatever the text numbers are. The keys are what
// toolChosen hands out, so its receivers depend on their spelling.
constexpr std::array<Tool, 8> kTools{{
    {"keyLoadConfig", 12592, "tool_load_config"},
    {"keySaveConfig", 12593, "tool_save_config"},
    {"keyResetUnit", 12594, "tool_reset_unit"},
    {"keyResetToDefault", 12595, "tool_reset_to_default"},
    {"keyFwUpg", 12591, "tool_firmware_upgrade"},
    {"keyChgPW", 12590, "tool_change_password"},
    {"keyLogViewer", 12596, "tool_log_viewer"},
    {"keyRSSIMonitor", 12597, "tool_rssi_monitor"},
}};

// A tool's cell: the design's, or as wide as the longest word of a tool's name and as high as an
// icon over a name wrapped to that width, so that no name is cut short.
QSize toolCell(const QListWidget& list, QSize design) {
  const QFontMetrics metrics = list.fontMetrics();
  const int margin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  int width = design.width();
  for (int i = 0; i < list.count(); ++i) {
    for (const QString& word : list.item(i)->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
      width = std::max(width, metrics.horizontalAdvance(word) + 2 * margin);
  }
  int height = design.height();
  for (int i = 0; i < list.count(); ++i) {
    const QRect name = metrics.boundingRect(QRect(0, 0, width - 2 * margin, 0),
                                            Qt::AlignHCenter | Qt::TextWordWrap, list.item(i)->text());
    height = std::max(height, list.iconSize().height() + name.height() + 3 * margin);
  }
  return {width, height};
}

}  // namespace

ToolsPage::ToolsPage(QWidget* parent, const TextLookup& GetText)
    : QWidget(parent), lvwTools_(new QListWidget(this)) {
  setObjectName(QStringLiteral("picTabBack3"));
  auto* instruction = new QLabel(uiText(GetText, kInstruction), this);
  instruction->setObjectName(QStringLiteral("lblToolTabInstruction"));
  instruction->move(pixelRect(*this, {120, 120, 0, 0}).topLeft());
  instruction->adjustSize();

  lvwTools_->setObjectName(QStringLiteral("lvwTools"));
  lvwTools_->setGeometry(pixelRect(*this, {120, 360, 5052, 4332}));
  lvwTools_->setViewMode(QListView::IconMode);
  lvwTools_->setMovement(QListView::Static);
  lvwTools_->setResizeMode(QListView::Adjust);
  lvwTools_->setWordWrap(true);
  lvwTools_->setIconSize(QSize(32, 32));
  lvwTools_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const Tool& tool : kTools) {
    auto* item = new QListWidgetItem(pictureIcon(QStringLiteral("%1.xpm").arg(QLatin1String(tool.icon))),
                                     uiText(GetText, tool.text), lvwTools_);
    item->setData(kKeyRole, QString::fromLatin1(tool.key));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  lvwTools_->setGridSize(toolCell(*lvwTools_, pixelSize(*this, {1215, 1080})));
  lvwTools_->viewport()->installEventFilter(this);
  connect(lvwTools_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit toolChosen(item->data(kKeyRole).toString()); });
}

bool ToolsPage::eventFilter(QObject* watched, QEvent* event) {
  // A click beside every icon leaves no tool selected; a double click there starts nothing.
  if (watched == lvwTools_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (lvwTools_->itemAt(press->position().toPoint()) == nullptr) lvwTools_->clearSelection();
  }
  // The press is passed on, so the list still does its own selecting.
  return QWidget::eventFilter(watched, event);
}

}  // namespace wbu::manager
