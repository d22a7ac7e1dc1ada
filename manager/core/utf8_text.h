#pragma once

// Lengths of UTF-8 texts counted in characters, as the dialogs and the device values count them.

#include <cstddef>
#include <string>
#include <string_view>

namespace wbu::manager {

std::size_t characterCount(std::string_view text);

// The first `count` characters of text (all of it when it is shorter).
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace wbu::manager
