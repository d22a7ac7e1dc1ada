#pragma once

// How the manager's procedures ask the user and report to them. The windows implement these with
// message boxes, the password prompt and the progress bar; tests answer them from a script.

#include <cstdint>
#include <optional>
#include <string>

namespace wbu::manager {

enum class MessageIcon { None, Exclamation, Information, Stop, Question };

enum class RetryCancelAnswer { Retry, Cancel };

enum class OkCancelAnswer { Ok, Cancel };

enum class YesNoAnswer { Yes, No };

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // frmPasswordPrompt, modal: the text typed before OK, or nothing after Cancel.
  virtual std::optional<std::string> askPassword() = 0;

  // A message box with the buttons Retry and Cancel.
  virtual RetryCancelAnswer askRetryCancel(const std::string& text, const std::string& title,
                                           MessageIcon icon) = 0;

  // A message box with the buttons OK and Cancel, OK the default.
  virtual OkCancelAnswer askOkCancel(const std::string& text, const std::string& title, MessageIcon icon) = 0;

  // A message box with the buttons Yes and No, No the default: a slip of the Enter key declines.
  virtual YesNoAnswer askYesNo(const std::string& text, const std::string& title, MessageIcon icon) = 0;

  // A message box with an OK button.
  virtual void showMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

// The progress bar of frmProgress (its minimum is 0).
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void setMaximum(int32_t maximum) = 0;
  virtual void setValue(int32_t value) = 0;
};

}  // namespace wbu::manager
