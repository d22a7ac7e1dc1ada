#pragma once

// Windows-1252, the one "ANSI" code page of this system, whatever the locale.
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the Unicode characters of the same number. Of 0x80-0x9F,
// 27 bytes carry typographic characters (0x80 is U+20AC EURO SIGN); the five the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc. and back, so every byte
// string survives a round trip.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wbu::text {

// The characters of bytes 0x80-0x9F.
inline constexpr std::array<char16_t, 32> kCp1252HighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char16_t unicodeFromCp1252(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kCp1252HighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

// The byte for a character, or nothing when the code page lacks it.
constexpr std::optional<unsigned char> cp1252FromUnicode(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<unsigned char>(character);
  }
  for (std::size_t i = 0; i < kCp1252HighControls.size(); ++i) {
    if (kCp1252HighControls[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Every byte becomes one character of at most three UTF-8 bytes (all of the code page lies in
// the Basic Multilingual Plane).
inline std::string utf8FromCp1252(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (const char byte : bytes) {
    const char16_t c = unicodeFromCp1252(static_cast<unsigned char>(byte));
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

}  // namespace wbu::text
