#pragma once

#include <QPointer>
#include <QWidget>

#include "core/text_lookup.h"
#include "core/user_interaction.h"

namespace wbu::manager {

// The procedures' questions and messages as modal windows over `owner`: message boxes with the
// system's icons, and frmPasswordPrompt.
class WindowInteraction final : public UserInteraction {
 public:
  WindowInteraction(QWidget* owner, TextLookup GetText) : owner_(owner), GetText_(std::move(GetText)) {}

  std::optional<std::string> askPassword() override;
  RetryCancelAnswer askRetryCancel(const std::string& text, const std::string& title,
                                   MessageIcon icon) override;
  OkCancelAnswer askOkCancel(const std::string& text, const std::string& title, MessageIcon icon) override;
  YesNoAnswer askYesNo(const std::string& text, const std::string& title, MessageIcon icon) override;
  void showMessage(const std::string& text, const std::string& title, MessageIcon icon) override;

 private:
  QPointer<QWidget> owner_;
  TextLookup GetText_;
};

}  // namespace wbu::manager
