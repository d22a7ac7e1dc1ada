/*
 * Converts between UTF-16 and Windows-1252 one unit at a time through the code page lookups.
 * Outgoing text can shrink, because a surrogate pair becomes one byte, but incoming text keeps its
 * length exactly.
 */
#include "com/ansi.h"

#include <limits>

#include "com/bstr.h"
#include "text/cp1252.h"

namespace wbu::com {

namespace {

char16_t fromAnsiByte(unsigned char byte) { return text::unicodeFromCp1252(byte); }

char toAnsiChar(char16_t unit) { return static_cast<char>(text::cp1252FromUnicode(unit).value_or('?')); }

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// The units "A", U+20AC, 0xD83D, 0xDE00 give three bytes: "A", 0x80 and one "?" for the pair.
std::string toAnsi(const OLECHAR* text, UINT len) {
  std::string result;
  if (text == nullptr) return result;
  result.reserve(len);
  for (uint32_t i = 0; i < len; ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      // Nothing outside the BMP exists in 1252: a whole pair is a single unknown character.
      if (isHighSurrogate(unit) && i + 1 < len && isLowSurrogate(text[i + 1])) ++i;
      result += '?';
    } else {
      result += toAnsiChar(unit);
    }
  }
  return result;
}

std::string toAnsi(BSTR text) { return toAnsi(text, SysStringLen(text)); }

BSTR bstrFromAnsi(std::string_view text) {
  // The allocator takes a 32-bit count; without this check the cast below would cut a longer text
  // short.
  if (text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  const auto len = static_cast<uint32_t>(text.size());
  // A null source gives a zeroed, already terminated buffer, so the loop writes only the
  // characters.
  BSTR result = SysAllocStringLen(nullptr, len);
  if (result == nullptr) return nullptr;
  for (uint32_t i = 0; i < len; ++i) result[i] = fromAnsiByte(static_cast<unsigned char>(text[i]));
  return result;
}

}  // namespace wbu::com
