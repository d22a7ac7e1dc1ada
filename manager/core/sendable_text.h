#pragma once

// Whether a text a user typed can go to a bridge as it is. A bridge holds Windows-1252 text, and
// the component converts to that code page by putting "?" for every character it lacks: a
// password or a name with such a character would reach the bridge changed, so it is refused
// before any traffic. Control characters are refused too: a line break in a station name makes
// the bridge's configuration impossible to save.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/input_refusal.h"

namespace wbu::manager {

// Nothing when every character of the UTF-8 text can be sent; otherwise the refusal, whose
// argument names the first character that cannot ("日" (U+65E5), or U+000A for a control
// character), with the focus on `box`. Ill-formed UTF-8 is refused the same way, naming the first
// byte that does not decode.
std::optional<InputRefusal> checkSendableText(std::string_view text, InputControl box = InputControl::None);

// The refusal of checkSendableText and where the character it names starts in the text, for a
// caller that must not show the character itself (a password).
struct UnsendableText {
  InputRefusal refusal;
  std::size_t offset = 0;  // in bytes
};
std::optional<UnsendableText> findUnsendableText(std::string_view text);

}  // namespace wbu::manager
