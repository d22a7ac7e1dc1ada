#pragma once

// Positions and sizes of the windows are given in twips (1/1440 inch); the screen works in pixels.
// At the usual logical 96 dpi a pixel is 15 twips.

#include <cstdint>

namespace wbu::manager {

inline constexpr int32_t kTwipsPerInch = 1440;

// Both round to the nearest whole unit. logicalDpi: the screen's logical dots per inch, above 0.
int32_t twipsToPixels(int32_t twips, double logicalDpi);
int32_t pixelsToTwips(int32_t pixels, double logicalDpi);

}  // namespace wbu::manager
