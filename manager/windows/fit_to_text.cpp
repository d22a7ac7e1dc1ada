#include "windows/fit_to_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "core/grow_to_fit.h"
#include "windows/twips_geometry.h"

namespace wbu::manager {
namespace {

// Where the design left more room between two edges, a control that grows may take it up to this:
// the gap between the buttons of a row.
constexpr TwipSize kClosest{90, 90};

QSize containerNeeds(QWidget& container, QSize design);

// Controls that hold no controls of the design, only parts of their own.
bool isControl(const QWidget& widget) {
  return qobject_cast<const QLabel*>(&widget) != nullptr ||
         qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
         qobject_cast<const QLineEdit*>(&widget) != nullptr ||
         qobject_cast<const QComboBox*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
         qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr ||
         qobject_cast<const QProgressBar*>(&widget) != nullptr ||
         qobject_cast<const QTabBar*>(&widget) != nullptr;
}

std::vector<QWidget*> placedChildren(const QWidget& container) {
  std::vector<QWidget*> children;
  for (QObject* child : container.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && !widget->isWindow()) children.push_back(widget);
  }
  return children;
}

// A frame, a page, a window: what it needs comes from the controls it holds.
bool holdsControls(const QWidget& widget) { return !isControl(widget) && !placedChildren(widget).empty(); }

// Where the toolkit puts the pages of `tabs` when it is `size` big.
QRect pageArea(const QTabWidget& tabs, QSize size) {
  QStyleOptionTabWidgetFrame option;
  option.initFrom(&tabs);
  option.rect = QRect(QPoint(0, 0), size);
  option.lineWidth =
      tabs.documentMode() ? 0 : tabs.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &tabs);
  option.shape = tabs.tabBar()->shape();
  option.tabBarSize = tabs.tabBar()->sizeHint();
  return tabs.style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, &tabs);
}

// A tab strip holds its pages, each as big as what it holds needs, and its tabs side by side.
QSize tabWidgetNeeds(QTabWidget& tabs) {
  const QSize chrome = tabs.size() - pageArea(tabs, tabs.size()).size();
  QSize pages;
  for (int i = 0; i < tabs.count(); ++i)
    pages = pages.expandedTo(containerNeeds(*tabs.widget(i), tabs.size() - chrome));
  return (pages + chrome).expandedTo(textNeeds(tabs, tabs.width()));
}

// What `widget` needs before its width is known: a container all of it, a control its width.
QSize needsBeforeWidth(QWidget& widget) {
  if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) return tabWidgetNeeds(*tabs);
  if (!holdsControls(widget)) return textNeeds(widget, widget.width());
  QSize needs = containerNeeds(widget, widget.size());
  if (const auto* frame = qobject_cast<const QGroupBox*>(&widget))
    needs = needs.expandedTo(frame->minimumSizeHint());
  return needs;
}

// Lays the children of `container` out for their needs; returns what the container needs, at
// least `design`.
QSize containerNeeds(QWidget& container, QSize design) {
  const std::vector<QWidget*> children = placedChildren(container);
  std::vector<QSize> needs;
  std::vector<DesignedSpan> across;
  std::vector<DesignedSpan> down;
  for (QWidget* child : children) {
    needs.push_back(needsBeforeWidth(*child));
    across.push_back({child->x(), child->width(), needs.back().width()});
  }
  const QSize closest = pixelSize(container, kClosest);
  const GrownAxis columns = growToFit(across, design.width(), closest.width());
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A control's height may depend on the width it got: a wrapped label's does.
    QWidget& child = *children[i];
    const int height =
        holdsControls(child) ? needs[i].height() : textNeeds(child, columns.spans[i].length).height();
    down.push_back({child.y(), child.height(), height});
  }
  // What a frame holds starts below its caption.
  if (const auto* frame = qobject_cast<const QGroupBox*>(&container);
      frame != nullptr && !frame->title().isEmpty()) {
    const auto topmost = std::ranges::min_element(down, {}, &DesignedSpan::start);
    if (topmost != down.end() && topmost->start > 0)
      down.push_back({0, topmost->start, frame->fontMetrics().height()});
  }
  const GrownAxis rows = growToFit(down, design.height(), closest.height());
  for (std::size_t i = 0; i < children.size(); ++i) {
    children[i]->setGeometry(columns.spans[i].start, rows.spans[i].start, columns.spans[i].length,
                             rows.spans[i].length);
  }
  return {columns.extent, rows.extent};
}

}  // namespace

QSize textNeeds(const QWidget& control, int width) {
  QSize needs;
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    needs = label->wordWrap() && label->pixmap().isNull() ? QSize(0, label->heightForWidth(width))
                                                          : label->sizeHint();
  } else if (const auto* tabs = qobject_cast<const QTabWidget*>(&control)) {
    const int frame = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    needs = {tabs->tabBar()->sizeHint().width() + 2 * frame, 0};
  } else if (qobject_cast<const QAbstractButton*>(&control) != nullptr) {
    needs = control.sizeHint();
  } else if (qobject_cast<const QLineEdit*>(&control) != nullptr ||
             qobject_cast<const QComboBox*>(&control) != nullptr ||
             qobject_cast<const QAbstractSpinBox*>(&control) != nullptr) {
    needs = {control.minimumSizeHint().width(), control.sizeHint().height()};
  }
  return needs.expandedTo(control.minimumSize());
}

TwipSize fittedSize(const QWidget& control, TwipSize design) {
  return twipSize(
      control, pixelSize(control, design).expandedTo(textNeeds(control, pixelSize(control, design).width())));
}

QSize fitToText(QWidget& window) {
  window.ensurePolished();
  return containerNeeds(window, window.size());
}

}  // namespace wbu::manager
