#pragma once

// A language of capitals: every built-in text in upper case, so that a text a window shows without
// looking it up stands out.

#include <cstdint>
#include <string>

#include "core/texts.h"

namespace wbu::manager::test {

inline std::string shoutedText(int32_t id) {
  std::string text(BuiltInText(id));
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

}  // namespace wbu::manager::test
