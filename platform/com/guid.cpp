/*
 * Converts GUIDs to and from their 38-character braced text. Parsing checks the overall shape
 * first and then reads hex fields at fixed positions, so it accepts no variation in length, braces
 * or hyphens. Both letter cases are read but only upper case is written, so parsing and formatting
 * a text brings it to one spelling.
 */
#include <array>
#include <cstdio>

#include "com/types.h"

namespace wbu::com {

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
constexpr std::size_t kGuidTextLength = 38;
constexpr std::array<std::size_t, 4> kHyphens{9, 14, 19, 24};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads digits hex digits at text[pos]; false on any non-hex character.
bool readHex(std::string_view text, std::size_t pos, std::size_t digits, uint32_t& value) {
  // The caller must make sure that pos + digits lies inside the text, since nothing here checks
  // it.
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hexValue(text[pos + i]);
    if (digit < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31. Eight
    // digits just fill the 32 bits.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

std::optional<GUID> parseGuid(std::string_view text) {
  // The length is tested first, which keeps front() and back() off an empty text and every fixed
  // index below in range.
  if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (std::size_t pos : kHyphens) {
    if (text[pos] != '-') return std::nullopt;
  }
  GUID guid{};
  uint32_t value = 0;
  if (!readHex(text, 1, 8, value)) return std::nullopt;
  guid.Data1 = value;
  if (!readHex(text, 10, 4, value)) return std::nullopt;
  // Four hex digits never exceed 0xFFFF, so the narrowing loses nothing.
  guid.Data2 = static_cast<uint16_t>(value);
  if (!readHex(text, 15, 4, value)) return std::nullopt;
  guid.Data3 = static_cast<uint16_t>(value);
  // Data4: two bytes before the last hyphen, six after it.
  constexpr std::array<std::size_t, 8> kData4Pos{20, 22, 25, 27, 29, 31, 33, 35};
  // The positions step by two digits, except from 22 to 25, where the hyphen at 24 is skipped.
  for (std::size_t i = 0; i < kData4Pos.size(); ++i) {
    if (!readHex(text, kData4Pos[i], 2, value)) return std::nullopt;
    guid.Data4[i] = static_cast<uint8_t>(value);
  }
  return guid;
}

std::string formatGuid(const GUID& guid) {
  // One extra byte holds the terminator that snprintf writes; it is left out of the returned
  // string.
  std::array<char, kGuidTextLength + 1> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return std::string(buffer.data(), kGuidTextLength);
}

}  // namespace wbu::com
