/*
 * Checks a typed password and writes the prompt's answer into the state that DeviceReader's
 * checkPassword loop reads next.
 */
#include "core/password_prompt.h"

#include "core/sendable_text.h"
#include "core/utf8_text.h"

namespace wbu::manager {

std::optional<InputRefusal> checkTypedPassword(std::string_view typed) {
  return checkSendableText(typed, InputControl::PasswordBox);
}

void applyPasswordPromptAnswer(ManagerState& state, const std::optional<std::string>& typed) {
  if (typed) {
    // PasswordCancelled is left as it is; ReadDeviceSettings clears it before the check.
    deviceAt(state, state.SelectedDevice).Password = firstCharacters(*typed, kMaxPasswordLength);
  } else {
    state.PasswordCancelled = true;
  }
}

}  // namespace wbu::manager
