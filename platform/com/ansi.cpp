#include "com/ansi.h"

#include <array>
#include <limits>

#include "com/bstr.h"

namespace wbu::com {

namespace {

// Bytes 0x80-0x9F; the rest of the code page is Latin-1 and maps to itself.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char16_t fromAnsiByte(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

char toAnsiChar(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string toAnsi(const OLECHAR* text, uint32_t len) {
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
  if (text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  const auto len = static_cast<uint32_t>(text.size());
  BSTR result = SysAllocStringLen(nullptr, len);
  if (result == nullptr) return nullptr;
  for (uint32_t i = 0; i < len; ++i) result[i] = fromAnsiByte(static_cast<unsigned char>(text[i]));
  return result;
}

}  // namespace wbu::com
