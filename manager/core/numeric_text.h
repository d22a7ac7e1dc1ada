#pragma once

// The numbers the dialogs read out of their text boxes and out of the bridge's value texts.

#include <cstdint>
#include <string_view>

namespace wbu::manager {

// The number a text starts with: leading blanks skipped, an optional sign, decimal digits and an
// optional fraction; a text that starts with none of these is 0. "007" is 7, "5.5 Mbps" is 5.5.
double numericValue(std::string_view text);

// numericValue taken to the nearest whole number (halves to the even neighbour), held to the
// range of int32_t.
int32_t wholeValue(std::string_view text);

// The number formed by the text's leading decimal digits; 0 when it starts with none. Held to
// the range of int32_t.
int32_t leadingDigitsValue(std::string_view text);

}  // namespace wbu::manager
