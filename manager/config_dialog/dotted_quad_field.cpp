#include "config_dialog/dotted_quad_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "windows/fixed_pitch_font.h"
#include "windows/twips_geometry.h"

namespace wbu::manager {
namespace {

constexpr TwipSize kFieldSize{1885, 315};
constexpr int32_t kBoxWidth = 405;
constexpr std::array<int32_t, 4> kBoxLeft{0, 480, 960, 1440};
// A dot label overlaps the boxes beside it, but its centre falls in the gap: box 0 covers 0 to
// 405, the dot 360 to 495 with its centre at 427.5, and box 1 starts at 480.
constexpr std::array<int32_t, 3> kDotLeft{360, 840, 1320};
constexpr int32_t kDotWidth = 135;
constexpr int kBoxTopPixels = 2;

}  // namespace

bool typesCharacter(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) return true;
  // Shortcuts such as Ctrl+V do not count as typing, so eventFilter passes them to the line edit.
  if (key.text().size() != 1 || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  const QChar typed = key.text().front();
  return typed.isPrint();
}

void pressTab(QWidget* widget) {
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  // Sent, not posted, so the focus has moved when this returns. The event runs through eventFilter
  // as well, which lets it by because a tab is not printable.
  QApplication::sendEvent(widget, &tab);
}

DottedQuadField::DottedQuadField(QWidget* parent, AddressField field, const QString& boxName, const bool& loading)
    : QFrame(parent), field_(field), loading_(loading) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  resize(pixelSize(*this, kFieldSize));
  const int boxHeight = height() - 2 * kBoxTopPixels;

  QFont dotFont = fixedPitchFont(9.75);
  dotFont.setBold(true);
  for (const int32_t left : kDotLeft) {
    auto* dot = new QLabel(QStringLiteral("."), this);
    dot->setFont(dotFont);
    // Centred as the boxes centre their digits, so that a dot stays on their line however high
    // the boxes grow for their font.
    dot->setAlignment(Qt::AlignCenter);
    dot->setGeometry(pixelRect(*this, {left, 0, kDotWidth, 0}).x(), kBoxTopPixels,
                     pixelSize(*this, {kDotWidth, 0}).width(), boxHeight);
  }
  // Paste and the like may bring anything; only up to three digits can stand in a box.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    auto* box = new QLineEdit(this);
    box->setObjectName(boxName + QString::number(i));
    box->setFrame(false);
    box->setAlignment(Qt::AlignCenter);
    box->setMaxLength(static_cast<int>(kAddressBoxLength));
    box->setValidator(digits);
    box->setGeometry(pixelRect(*this, {kBoxLeft[i], 0, kBoxWidth, 0}).x(), kBoxTopPixels,
                     pixelSize(*this, {kBoxWidth, 0}).width(), boxHeight);
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this, box] { boxEdited(box); });
    boxes_[i] = box;
  }
}

AddressBoxes DottedQuadField::boxes() const {
  AddressBoxes texts;
  for (std::size_t i = 0; i < boxes_.size(); ++i) texts[i] = boxes_[i]->text().toStdString();
  return texts;
}

void DottedQuadField::fill(std::string_view dotted) {
  // Seeded with the present texts, so that an entry splitIntoBoxes leaves alone writes back what
  // its box already shows.
  AddressBoxes texts = boxes();
  splitIntoBoxes(dotted, texts);
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setText(QString::fromStdString(texts[i]));
}

void DottedQuadField::clear() {
  for (QLineEdit* box : boxes_) box->clear();
}

void DottedQuadField::boxEdited(QLineEdit* box) {
  if (loading_) return;
  emit changed();
  // A full box hands the focus on, as typing a dot does; only from the box being typed into.
  if (box->text().size() == static_cast<int>(kAddressBoxLength) && box->hasFocus()) pressTab(box);
}

bool DottedQuadField::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (box == nullptr) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      // After the press that gave the focus, which would otherwise place the caret.
      QTimer::singleShot(0, box, &QLineEdit::selectAll);
      break;
    case QEvent::FocusOut:
      // Only when the focus moves to another control, not when another window takes it.
      if (const auto reason = static_cast<QFocusEvent*>(event)->reason();
          reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        break;
      }
      box->setText(QString::fromStdString(normalisedBox(box->text().toStdString(), field_)));
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!typesCharacter(*key)) break;
      const QChar typed = key->text().front();
      if (typed == QLatin1Char('.')) {
        pressTab(box);
        return true;
      }
      // Backspace arrives as its control character, 8, as the filter expects.
      const int32_t code = key->key() == Qt::Key_Backspace ? kBackspaceKey : typed.unicode();
      const QString text = box->text();
      // A typed character replaces the selection, so the filter is told where that starts and how
      // long it is. With all of "192" selected the start is 0 and the length 3; with no selection
      // the length is 0 and the start is the caret.
      const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
      const auto length = static_cast<int32_t>(box->selectedText().size());
      if (FilterOctetKey(code, text.toStdString(), start, length) == 0) return true;
      break;
    }
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace wbu::manager
