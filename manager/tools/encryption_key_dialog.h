#pragma once

#include <QDialog>
#include <array>

#include "core/key_dialog.h"
#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wbu::manager {

// frmEditEncryptKey: the four WEP keys of one size and the transmit key, typed in hexadecimal or
// derived from a pass phrase. Works on the key store in context.state for context.state.EncryptionKeySize.
//
// Opening it fills empty key slots of its size with the default keys (kept even after Cancel).
// OK stores the keys and closes; Cancel, Esc and the close box close without storing. A key box
// whose text is not a valid key cannot be left (Tab, a click elsewhere, OK, the other style)
// until the user re-enters or reverts it; Cancel closes regardless.
//
// Controls that come in numbered sets carry their number in their object name:
// "txtEncryptionString0", "optEncryptionStyle1", "lblInstruction3", "Picture10", "optKeyToUse3",
// "MaskEdBox12" (MaskEdBox1, key 2).
class EncryptionKeyDialog : public QDialog {
  Q_OBJECT

 public:
  EncryptionKeyDialog(QWidget* owner, ManagerContext& context);
  ~EncryptionKeyDialog() override;

  // controls by their names, for tests: txtEncryptionString(0|1), chkMaskEncryptionString(),
  // optEncryptionStyle(0|1), optKeyToUse(1..4), MaskEdBox1(1..4), cmdOK(), cmdCancel(), cmdHelp()
  QLineEdit* txtEncryptionString(int index) const {
    return txtEncryptionString_.at(static_cast<std::size_t>(index));
  }
  QCheckBox* chkMaskEncryptionString() const { return chkMaskEncryptionString_; }
  QRadioButton* optEncryptionStyle(int index) const {
    return optEncryptionStyle_.at(static_cast<std::size_t>(index));
  }
  QRadioButton* optKeyToUse(int key) const { return optKeyToUse_.at(static_cast<std::size_t>(key - 1)); }
  QLineEdit* MaskEdBox1(int key) const;
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }
  QPushButton* cmdHelp() const { return cmdHelp_; }

 public slots:
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class KeyBox;
  friend class KeyBox;

  void place(KeySize size);
  // A style button was chosen (clicked, by the keyboard, or by a click in its frame).
  void chooseStyle(KeyStyle style);
  void SwitchStyle(KeyStyle style);
  void selectKeyToUse(std::size_t key);
  void OK();
  void Help();

  // The key boxes' Validate: whether the focus may leave box `key` (0-3), asking the user when
  // its text is not a valid key. Refused: the focus stays in the box.
  bool mayLeaveKeyBox(std::size_t key);
  void keyBoxFocusIn(std::size_t key);
  void keyBoxFocusOut(std::size_t key, Qt::FocusReason reason);
  // A click moved the focus off an invalid key box before anything could refuse it: take the
  // focus back and ask.
  void reclaimFocus(std::size_t key);
  void showHiddenLook(std::size_t key);

  ManagerContext& context_;
  WindowInteraction user_;
  KeyDialogState dialog_;
  KeyStyle style_ = KeyStyle::EncryptionKeys;
  // The key box being edited (its digits shown), and one left invalid by a click whose question
  // is still to come; -1 for none.
  int editingBox_ = -1;
  int pendingBox_ = -1;
  bool closing_ = false;

  QGroupBox* fmeEncryptionString_;
  QGroupBox* fmeWEPKeys_;
  std::array<QRadioButton*, 2> optEncryptionStyle_;
  std::array<QLabel*, 2> Picture1_;
  std::array<QLabel*, 4> lblInstruction_;
  std::array<QLineEdit*, 2> txtEncryptionString_;
  QCheckBox* chkMaskEncryptionString_;
  std::array<QRadioButton*, 4> optKeyToUse_;
  std::array<KeyBox*, 4> MaskEdBox1_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  QPushButton* cmdHelp_;
};

}  // namespace wbu::manager
