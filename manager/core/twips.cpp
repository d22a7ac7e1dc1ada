/*
 * Converts in floating point, then rounds halves away from zero: at 96 dpi, 100 twips (6.67)
 * become 7 pixels.
 */
#include "core/twips.h"

#include <cmath>

namespace wbu::manager {

int32_t twipsToPixels(int32_t twips, double logicalDpi) {
  return static_cast<int32_t>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

int32_t pixelsToTwips(int32_t pixels, double logicalDpi) {
  return static_cast<int32_t>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / logicalDpi));
}

}  // namespace wbu::manager
