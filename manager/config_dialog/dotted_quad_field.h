#pragma once

#include <QFrame>
#include <array>
#include <string_view>

#include "core/address_rules.h"

class QKeyEvent;
class QLineEdit;

namespace wbu::manager {

// One address as four borderless boxes of up to three digits on a white field with the dots
// between them, so that it reads as one dotted-quad box: picIPAddress, picSubnetmask or
// picGateway with their four boxes.
class DottedQuadField : public QFrame {
  Q_OBJECT

 public:
  // boxName: txtIPAddress, txtSubnetmask or txtGateway; the boxes are named boxName0 to boxName3.
  // loading: the dialog's Loading flag; while it is set, edits neither count as changes nor move
  // the focus on.
  DottedQuadField(QWidget* parent, AddressField field, const QString& boxName, const bool& loading);

  QLineEdit* box(std::size_t index) const { return boxes_.at(index); }
  AddressBoxes boxes() const;
  // Fills the boxes from a dotted text; a number it cannot place leaves its box as it was.
  void fill(std::string_view dotted);
  void clear();

 signals:
  // A box's text changed while the dialog was not loading.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void boxEdited(QLineEdit* box);

  AddressField field_;
  const bool& loading_;
  std::array<QLineEdit*, 4> boxes_{};
};

// Whether a key press types a character into a box: Backspace or a printable character, not Tab,
// Enter or Esc, which move the focus or press a button.
bool typesCharacter(const QKeyEvent& key);

// Moves the focus on from `widget` as the Tab key does.
void pressTab(QWidget* widget);

}  // namespace wbu::manager
