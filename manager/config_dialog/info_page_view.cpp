#include "config_dialog/info_page_view.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <QTreeWidget>

#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kPropertiesColumn = 12498;
constexpr int32_t kValuesColumn = 12499;
constexpr int32_t kSignalStatus = 12471;    // "Signal Status"
constexpr int32_t kSignalStrength = 12448;  // "Current signal strength:"

constexpr int32_t kPropertiesWidth = 1935;
constexpr int32_t kValuesWidth = 3000;

// Rows as tall as their values need once wrapped to the width of their column: the view itself
// asks for the height of an unwrapped line.
class WrappingDelegate final : public QStyledItemDelegate {
 public:
  explicit WrappingDelegate(QTreeWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int margins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
    const int width = list_->columnWidth(index.column()) - margins;
    if (width <= 0) return size;
    const QRect wrapped = option.fontMetrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap,
                                                          index.data(Qt::DisplayRole).toString());
    // One line fits the view's own height; each further line adds its height.
    size.setHeight(size.height() + std::max(0, wrapped.height() - option.fontMetrics.height()));
    return size;
  }

 private:
  QTreeWidget* list_;
};

QPixmap signalImage(int32_t number) { return picture(QStringLiteral("signal_%1.xpm").arg(number)); }

}  // namespace

InfoPageView::InfoPageView(QWidget* parent, const TextLookup& GetText)
    : QWidget(parent), lvwGeneral_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("picTabBack4"));
  lvwGeneral_->setObjectName(QStringLiteral("lvwGeneral"));
  lvwGeneral_->setGeometry(pixelRect(*this, {120, 60, 5055, 3555}));
  lvwGeneral_->setRootIsDecorated(false);
  lvwGeneral_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwGeneral_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwGeneral_->setHeaderLabels({uiText(GetText, kPropertiesColumn), uiText(GetText, kValuesColumn)});
  // The properties as wide as their longest text, the values in the rest, wrapped rather than
  // cut off where a value is longer than the list is wide.
  lvwGeneral_->setColumnWidth(0, pixelSize(*this, {kPropertiesWidth, 0}).width());
  lvwGeneral_->setColumnWidth(1, pixelSize(*this, {kValuesWidth, 0}).width());
  lvwGeneral_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  lvwGeneral_->header()->setStretchLastSection(false);
  lvwGeneral_->setWordWrap(true);
  lvwGeneral_->setItemDelegate(new WrappingDelegate(lvwGeneral_));
  lvwGeneral_->setTextElideMode(Qt::ElideNone);
  lvwGeneral_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scroll bar that came and went would change the width the values are wrapped to.
  lvwGeneral_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Row heights follow the widths the columns take.
  connect(lvwGeneral_->header(), &QHeaderView::sectionResized, lvwGeneral_, &QTreeView::doItemsLayout);

  auto* frame = new QGroupBox(uiText(GetText, kSignalStatus), this);
  frame->setObjectName(QStringLiteral("fmeSignalStatus"));
  frame->setGeometry(pixelRect(*this, {120, 3720, 5055, 975}));
  auto* strength = new QLabel(uiText(GetText, kSignalStrength), frame);
  strength->setObjectName(QStringLiteral("lblSignalStrength"));
  strength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  strength->setGeometry(pixelRect(*this, {120, 180, 2400, 660}));
  picSignalStrengthStatus_ = new QLabel(frame);
  picSignalStrengthStatus_->setObjectName(QStringLiteral("picSignalStrengthStatus"));
  picSignalStrengthStatus_->move(pixelRect(*this, {2640, 180, 0, 0}).topLeft());
  lblSignalStrengthVal_ = new QLabel(QStringLiteral("0%"), frame);
  lblSignalStrengthVal_->setObjectName(QStringLiteral("lblSignalStrengthVal"));
  lblSignalStrengthVal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblSignalStrengthVal_->setGeometry(pixelRect(*this, {3000, 180, 900, 660}));
  showSignal({kNoSignalPicture, std::nullopt});
}

void InfoPageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The values take what the properties leave of the list's width. The rows were measured while
  // the page was hidden, when the view saw too little of them.
  lvwGeneral_->setColumnWidth(1, lvwGeneral_->viewport()->width() - lvwGeneral_->columnWidth(0));
  lvwGeneral_->doItemsLayout();
}

void InfoPageView::showRows(const std::vector<InfoRow>& rows) {
  lvwGeneral_->clear();
  for (const InfoRow& row : rows) {
    auto* item = new QTreeWidgetItem(lvwGeneral_, {shownText(row.property), shownText(row.value)});
    if (row.heading) {
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
    }
  }
}

void InfoPageView::showSignal(const SignalIndicator& indicator) {
  signalPicture_ = indicator.picture;
  picSignalStrengthStatus_->setPixmap(signalImage(indicator.picture));
  picSignalStrengthStatus_->adjustSize();
  if (indicator.label) lblSignalStrengthVal_->setText(QString::fromStdString(*indicator.label));
}

}  // namespace wbu::manager
