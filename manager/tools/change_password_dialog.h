#pragma once

#include <QDialog>
#include <array>

#include "windows/manager_context.h"
#include "windows/window_interaction.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace wbu::manager {

// frmChangePassword: gives the bridge at SelectedDevice a new password, typed twice, after the
// current one. OK checks the boxes and, when they pass, changes the password on the bridge in a
// session of its own and closes; a refused box keeps the window open with the focus in that box.
// Cancel (Esc) closes and changes nothing. The boxes hold at most 15 characters and show '*' for
// each; the window never clears them.
class ChangePasswordDialog : public QDialog {
  Q_OBJECT

 public:
  ChangePasswordDialog(QWidget* owner, ManagerContext& context);

  // controls by their names, for tests: lblpassword(0..2)
  QLabel* lblpassword(int index) const { return lblpassword_.at(static_cast<std::size_t>(index)); }
  QLineEdit* txtOldPassword() const { return txtOldPassword_; }
  QLineEdit* txtNewPassword() const { return txtNewPassword_; }
  QLineEdit* txtConfirmPassword() const { return txtConfirmPassword_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

 public slots:
  // Closes only while Cancel may be pressed: not while a change is under way.
  void reject() override;

 private:
  void OK();
  void setButtonsEnabled(bool enabled);

  ManagerContext& context_;
  WindowInteraction user_;
  QLabel* Picture1_;
  std::array<QLabel*, 3> lblpassword_;
  QLineEdit* txtOldPassword_;
  QLineEdit* txtNewPassword_;
  QLineEdit* txtConfirmPassword_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
};

}  // namespace wbu::manager
