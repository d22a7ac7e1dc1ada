/*
 * Reads numbers from the start of a text by hand, stopping at the first character that does not
 * fit and reporting no error. The two whole-number functions differ in their scan, but both narrow
 * their result through heldToInt32.
 */
#include "core/numeric_text.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace wbu::manager {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. "9999999999" ends up as 2147483647.
int32_t heldToInt32(double value) {
  constexpr double kHighest = std::numeric_limits<int32_t>::max();
  constexpr double kLowest = std::numeric_limits<int32_t>::min();
  if (value >= kHighest) return std::numeric_limits<int32_t>::max();
  if (value <= kLowest) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

double numericValue(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  double sign = 1;
  if (text[at] == '+' || text[at] == '-') {
    if (text[at] == '-') sign = -1;
    ++at;
  }
  double value = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) value = value * 10 + (text[at] - '0');
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; at < text.size() && isDigit(text[at]); ++at, scale /= 10) value += (text[at] - '0') * scale;
  }
  return sign * value;
}

// With the default rounding mode "2.5" gives 2 and "5.5" gives 6.
int32_t wholeValue(std::string_view text) { return heldToInt32(std::nearbyint(numericValue(text))); }

// Unlike numericValue it skips no blanks and takes no sign, so " 7" and "-7" are both 0.
int32_t leadingDigitsValue(std::string_view text) {
  double value = 0;
  for (std::size_t at = 0; at < text.size() && isDigit(text[at]); ++at) value = value * 10 + (text[at] - '0');
  return heldToInt32(value);
}

}  // namespace wbu::manager
