#include "windows/password_prompt_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/password_prompt.h"
#include "windows/fit_to_text.h"
#include "windows/tree_images.h"
#include "windows/twips_geometry.h"
#include "windows/window_interaction.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kCaption = 12820;
constexpr int32_t kOK = 12821;
constexpr int32_t kCancel = 12822;
constexpr int32_t kInstruction = 12823;

}  // namespace

PasswordPromptDialog::PasswordPromptDialog(QWidget* parent, const TextLookup& GetText)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      GetText_(GetText),
      Picture1_(new QLabel(this)),
      lblInstruction_(new QLabel(uiText(GetText, kInstruction), this)),
      txtPassword_(new QLineEdit(this)),
      cmdOK_(new QPushButton(uiText(GetText, kOK), this)),
      cmdCancel_(new QPushButton(uiText(GetText, kCancel), this)) {
  setObjectName(QStringLiteral("frmPasswordPrompt"));
  setWindowTitle(uiText(GetText, kCaption));
  setModal(true);
  resize(pixelSize(*this, {5445, 1755}));
  Picture1_->setObjectName(QStringLiteral("Picture1"));
  Picture1_->setPixmap(treeImage(1).pixmap(32, 32));
  Picture1_->setGeometry(pixelRect(*this, {240, 240, 480, 480}));
  lblInstruction_->setObjectName(QStringLiteral("lblInstruction"));
  lblInstruction_->setWordWrap(true);
  lblInstruction_->setGeometry(pixelRect(*this, {960, 180, 4245, 420}));
  txtPassword_->setObjectName(QStringLiteral("txtPassword"));
  txtPassword_->setEchoMode(QLineEdit::Password);
  txtPassword_->setMaxLength(static_cast<int>(kMaxPasswordLength));
  txtPassword_->setGeometry(pixelRect(*this, {960, 660, 4245, 315}));
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setDefault(true);
  cmdOK_->setGeometry(pixelRect(*this, {2640, 1140, 1215, 375}));
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setGeometry(pixelRect(*this, {3990, 1140, 1215, 375}));
  setFixedSize(fitToText(*this));
  connect(cmdOK_, &QPushButton::clicked, this, &PasswordPromptDialog::OK);
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  txtPassword_->setFocus();
}

// Returns the box's text whatever the outcome, also after Cancel, so the dialog result has to be
// checked first.
QString PasswordPromptDialog::password() const { return txtPassword_->text(); }

void PasswordPromptDialog::OK() {
  if (const auto refusal = checkTypedPassword(txtPassword_->text().toStdString())) {
    WindowInteraction user(this, GetText_);
    showRefusal(user, *refusal, GetText_);
    txtPassword_->setFocus(Qt::OtherFocusReason);
    return;
  }
  accept();
}

// Only the two buttons leave the prompt; the window manager's close box does nothing.
void PasswordPromptDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace wbu::manager
