#pragma once

#include <QDialog>

#include "core/text_lookup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace wbu::manager {

// frmPasswordPrompt: asks for the password of the selected bridge when it refused the cached
// one. It can only be left through OK (Enter) or Cancel (Esc); the box is empty at every opening.
class PasswordPromptDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordPromptDialog(QWidget* parent, const TextLookup& GetText);

  // The typed text after OK.
  QString password() const;

  QLineEdit* txtPassword() const { return txtPassword_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // OK: a password that cannot be sent as typed is refused, and the prompt stays on it.
  void OK();

  TextLookup GetText_;
  QLabel* Picture1_;
  QLabel* lblInstruction_;
  QLineEdit* txtPassword_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
};

}  // namespace wbu::manager
