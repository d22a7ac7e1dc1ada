/*
 * Turns the prompt's answer into state: even an empty text replaces the password, and only nullopt
 * sets the cancel flag.
 */
#include "core/password_prompt.h"

#include "core/utf8_text.h"

namespace wbu::manager {

void applyPasswordPromptAnswer(ManagerState& state, const std::optional<std::string>& typed) {
  if (typed) {
    deviceAt(state, state.SelectedDevice).Password = firstCharacters(*typed, kMaxPasswordLength);
  } else {
    state.PasswordCancelled = true;
  }
}

}  // namespace wbu::manager
