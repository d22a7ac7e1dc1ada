/*
 * Puts each question to the user in a modal window that blocks until it is answered, then reduces
 * the outcome to an enum or an optional. Texts and titles go through shownText first. Only the
 * affirmative button counts as consent; every other way out of a question gives the declining
 * answer. The owner is held by a QPointer, so once it is destroyed the windows simply open without
 * a parent.
 */
#include "windows/window_interaction.h"

#include <QMessageBox>

#include "windows/password_prompt_dialog.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a case.
QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

std::optional<std::string> WindowInteraction::askPassword() {
  PasswordPromptDialog prompt(owner_, GetText_);
  // A cancelled prompt gives nullopt, which stays distinct from an accepted empty password.
  if (prompt.exec() != QDialog::Accepted) return std::nullopt;
  return prompt.password().toStdString();
}

RetryCancelAnswer WindowInteraction::askRetryCancel(const std::string& text, const std::string& title,
                                                    MessageIcon icon) {
  QMessageBox box(boxIcon(icon), shownText(title), shownText(text), QMessageBox::Retry | QMessageBox::Cancel,
                  owner_);
  // Enter retries; Escape presses Cancel.
  box.setDefaultButton(QMessageBox::Retry);
  return box.exec() == QMessageBox::Retry ? RetryCancelAnswer::Retry : RetryCancelAnswer::Cancel;
}

OkCancelAnswer WindowInteraction::askOkCancel(const std::string& text, const std::string& title,
                                              MessageIcon icon) {
  QMessageBox box(boxIcon(icon), shownText(title), shownText(text), QMessageBox::Ok | QMessageBox::Cancel, owner_);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? OkCancelAnswer::Ok : OkCancelAnswer::Cancel;
}

YesNoAnswer WindowInteraction::askYesNo(const std::string& text, const std::string& title, MessageIcon icon) {
  QMessageBox box(boxIcon(icon), shownText(title), shownText(text), QMessageBox::Yes | QMessageBox::No,
                  owner_);
  // Unlike the other questions, this one defaults to the declining button, so a stray Enter agrees
  // to nothing.
  box.setDefaultButton(QMessageBox::No);
  // Escape, like the No button, declines.
  return box.exec() == QMessageBox::Yes ? YesNoAnswer::Yes : YesNoAnswer::No;
}

void WindowInteraction::showMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  QMessageBox box(boxIcon(icon), shownText(title), shownText(text), QMessageBox::Ok, owner_);
  box.exec();
}

}  // namespace wbu::manager
