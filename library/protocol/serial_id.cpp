/*
 * Computes a device id from the text of a serial number. deriveIdFromSerial picks one of three
 * rules by prefix, length and digits, and the rules read their number fields through atoiOf. A
 * serial that fits no rule yields 0.
 */
#include "protocol/serial_id.h"

#include <algorithm>
#include <string>

namespace wbu::protocol {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters counted from 1, as serial numbers are described.
char at(std::string_view s, std::size_t position) { return s[position - 1]; }

// Characters 5 to 10 give the number and character 3 the bits from 26 up: "HNM0000123" becomes 123
// + (1 << 26) = 67108987.
std::uint32_t deriveFromHSerial(std::string_view s) {
  if (s.size() != 10) return 0;
  const std::uint32_t t = at(s, 3) == 'M' ? 1u : at(s, 3) == 'R' ? 2u : 0u;
  return (static_cast<std::uint32_t>(atoiOf(s.substr(4))) & 0xFFFFFu) | (t << 26);
}

// "0203000500AC" gives a = 1, b = 3, d = 5 and c = 2 | 0x20 = 34, packed as 0x43001422.
std::uint32_t deriveFromTwelveCharacterSerial(std::string_view s) {
  const std::uint32_t a = static_cast<std::uint32_t>(atoiOf(s.substr(0, 2)) - 1) & 0xFFu;
  const std::uint32_t b = static_cast<std::uint32_t>(atoiOf(s.substr(2, 2)));
  const std::uint32_t d = static_cast<std::uint32_t>(atoiOf(s.substr(4, 4)));
  std::int32_t c;
  if (at(s, 11) == '4') {
    // Character 11 pairs with character 2 here, not with character 12.
    const std::string pair{at(s, 11), at(s, 2)};
    // With character 2 being '2' the pair reads 42 and c is 1; with '0' it is -1, which the masks
    // below turn into 63.
    c = atoiOf(pair) - 41;
  } else {
    // Codes from 128 upward compare as negative, below 'a'.
    const auto code11 = static_cast<signed char>(at(s, 11));
    const int base = code11 >= 'a' ? 'a' : 'A';
    c = (static_cast<unsigned char>(at(s, 12)) - base) | 0x20;
  }
  const std::uint32_t c8 = static_cast<std::uint32_t>(c) & 0xFFu;
  return ((a & 3u) << 30) | ((b & 63u) << 24) | ((d & 16383u) << 10) | (c8 & 63u);
}

}  // namespace

std::int32_t atoiOf(std::string_view characters) {
  std::size_t i = 0;
  while (i < characters.size() && isSpace(characters[i])) ++i;
  bool negative = false;
  if (i < characters.size() && (characters[i] == '+' || characters[i] == '-'))
    negative = characters[i++] == '-';
  // Unsigned arithmetic makes long digit strings wrap, where a signed overflow would be undefined:
  // "4294967297" gives 1.
  std::uint32_t value = 0;
  for (; i < characters.size() && isDigit(characters[i]); ++i)
    value = value * 10u + static_cast<std::uint32_t>(characters[i] - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::uint32_t deriveIdFromSerial(std::string_view serial) {
  const std::string_view s = serial.substr(0, std::min(serial.find('\0'), serial.size()));
  // The order matters: a serial with this prefix never reaches the later rules, and one that is
  // not 10 characters long gives 0.
  if (s.size() >= 2 && s[0] == 'H' && (s[1] == 'N' || s[1] == 'Q')) return deriveFromHSerial(s);
  if (s.size() == 12 && atoiOf(s.substr(0, 4)) >= 103) return deriveFromTwelveCharacterSerial(s);
  if (std::all_of(s.begin(), s.end(), isDigit)) return static_cast<std::uint32_t>(atoiOf(s));
  return 0;
}

}  // namespace wbu::protocol
