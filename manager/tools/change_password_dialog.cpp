/*
 * Builds a modal window of three password boxes and passes what is typed in them to
 * changePassword, which does the checking and the change on the bridge. The constructor lays out
 * the controls from the twip constants and connects both buttons. OK() disables them, runs the
 * change, then closes the window or returns the focus to the refused box. The enabled state of the
 * two buttons is also the busy flag: OK() and reject() both test it before they act.
 */
#include "tools/change_password_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/change_password.h"
#include "core/password_prompt.h"
#include "windows/fit_to_text.h"
#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kCaption = 12600;
constexpr int32_t kOK = 12601;
constexpr int32_t kCancel = 12602;
// Index i ties together a label text here, a top in kRowTops and a box in the constructor: old,
// new and repeated password.
constexpr std::array<int32_t, 3> kLabels{12610, 12611, 12612};

// The design, in the client area of the window's 5205 x 2220 twips (its border and caption take
// 120 x 405).
constexpr TwipSize kClient{5205 - 120, 2220 - 405};
constexpr TwipRect kPicture{120, 120, 480, 480};
// Labels end at 660 + 2520 = 3180, 60 twips before the boxes. Boxes end at 3240 + 1725 = 4965, as
// does Cancel (3750 + 1215), leaving a margin of 120 in the 5085 wide client area.
constexpr int32_t kLabelLeft = 660;
constexpr int32_t kLabelWidth = 2520;
constexpr int32_t kBoxLeft = 3240;
constexpr int32_t kBoxWidth = 1725;
constexpr int32_t kRowHeight = 315;
constexpr std::array<int32_t, 3> kRowTops{120, 510, 900};
constexpr TwipRect kOKButton{2400, 1335, 1215, 375};
constexpr TwipRect kCancelButton{3750, 1335, 1215, 375};

QLineEdit* passwordBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setMaxLength(static_cast<int>(kMaxPasswordLength));
  box->setEchoMode(QLineEdit::Password);
  // Each character shows as '*'; the toolkit's own mask is a dot.
  box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  return box;
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* owner, ManagerContext& context)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      context_(context),
      user_(this, context.GetText),
      Picture1_(new QLabel(this)),
      lblpassword_{new QLabel(this), new QLabel(this), new QLabel(this)},
      txtOldPassword_(passwordBox(this, "txtOldPassword")),
      txtNewPassword_(passwordBox(this, "txtNewPassword")),
      txtConfirmPassword_(passwordBox(this, "txtConfirmPassword")),
      cmdOK_(new QPushButton(this)),
      cmdCancel_(new QPushButton(this)) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmChangePassword"));
  setWindowTitle(uiText(GetText, kCaption));
  setModal(true);
  Picture1_->setObjectName(QStringLiteral("Picture1"));
  Picture1_->setPixmap(picture(QStringLiteral("tool_change_password.xpm")));
  Picture1_->setGeometry(pixelRect(*this, kPicture));
  resize(pixelSize(*this, kClient));
  const std::array<QLineEdit*, 3> boxes{txtOldPassword_, txtNewPassword_, txtConfirmPassword_};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    QLabel* label = lblpassword_[i];
    label->setObjectName(QStringLiteral("lblpassword%1").arg(i));
    label->setText(uiText(GetText, kLabels[i]));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(boxes[i]);
    label->setGeometry(pixelRect(*this, {kLabelLeft, kRowTops[i], kLabelWidth, kRowHeight}));
    boxes[i]->setGeometry(pixelRect(*this, {kBoxLeft, kRowTops[i], kBoxWidth, kRowHeight}));
  }

  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setText(uiText(GetText, kOK));
  cmdOK_->setDefault(true);
  cmdOK_->setGeometry(pixelRect(*this, kOKButton));
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setText(uiText(GetText, kCancel));
  // Without this, Cancel would become the default button on receiving the focus. Enter pressed
  // there still goes to OK.
  cmdCancel_->setAutoDefault(false);
  cmdCancel_->setGeometry(pixelRect(*this, kCancelButton));
  // Fixed last, once each control has its text and geometry, because the size is worked out from
  // the dialog itself.
  setFixedSize(fitToText(*this));
  connect(cmdOK_, &QPushButton::clicked, this, &ChangePasswordDialog::OK);
  connect(cmdCancel_, &QPushButton::clicked, this, &ChangePasswordDialog::reject);

  setTabOrder(txtOldPassword_, txtNewPassword_);
  setTabOrder(txtNewPassword_, txtConfirmPassword_);
  setTabOrder(txtConfirmPassword_, cmdOK_);
  setTabOrder(cmdOK_, cmdCancel_);
  txtOldPassword_->setFocus();
}

// Switches both buttons together. While they are off, Esc is refused too, since it arrives at
// reject().
void ChangePasswordDialog::setButtonsEnabled(bool enabled) {
  cmdOK_->setEnabled(enabled);
  cmdCancel_->setEnabled(enabled);
}

void ChangePasswordDialog::OK() {
  if (!cmdOK_->isEnabled()) return;  // Enter while a change is under way
  setButtonsEnabled(false);
  // The texts are copied out as UTF-8, so a character beyond ASCII takes several bytes.
  const PasswordChangeEntry typed{txtOldPassword_->text().toStdString(),
                                  txtNewPassword_->text().toStdString(),
                                  txtConfirmPassword_->text().toStdString()};
  const DeviceAccess access{context_.state, context_.Talk, user_, context_.fatal};
  // Stays null only on the outcomes that return from the switch; each of the others names a box
  // before the code below uses it.
  QLineEdit* refused = nullptr;
  switch (changePassword(access, context_.GetText, context_.state.SelectedDevice, typed)) {
    case PasswordChangeOutcome::CurrentInvalid:
      refused = txtOldPassword_;
      break;
    case PasswordChangeOutcome::NoMatch:
      refused = txtConfirmPassword_;
      break;
    case PasswordChangeOutcome::SameAsCurrent:
    case PasswordChangeOutcome::NotSendable:
      refused = txtNewPassword_;
      break;
    case PasswordChangeOutcome::Changed:
      accept();
      return;
    case PasswordChangeOutcome::Failed:
      // The base class is called directly: this class's own reject() would do nothing while Cancel
      // is disabled.
      QDialog::reject();
      return;
  }
  // Disabling a button that has the focus moves the focus elsewhere, so it is set explicitly. The
  // typed texts stay for correction.
  refused->setFocus(Qt::OtherFocusReason);
  setButtonsEnabled(true);
}

void ChangePasswordDialog::reject() {
  if (cmdCancel_->isEnabled()) QDialog::reject();
}

}  // namespace wbu::manager
