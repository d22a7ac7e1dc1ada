#include "core/utf8_text.h"

#include <cstdint>

namespace wbu::manager {
namespace {

// Every character starts with a byte that is not a continuation byte (10xxxxxx).
bool startsCharacter(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) != 0x80; }

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if (startsCharacter(byte)) ++count;
  }
  return count;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (startsCharacter(text[at]) && seen++ == count) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

}  // namespace wbu::manager
