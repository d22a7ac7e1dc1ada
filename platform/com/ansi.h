#pragma once

// Conversion between BSTR text (UTF-16) and single-byte "ANSI" text.
//
// On Windows the ANSI code page is the system's. Elsewhere it is fixed to Windows-1252,
// whatever the locale, so a conversion gives the same bytes on every machine:
//
//  - UTF-16 to 1252: every character with a 1252 byte maps to it (0x80-0x9F included,
//    e.g. U+20AC EURO SIGN -> 0x80). Any other character becomes '?'; a surrogate pair
//    is one character and so one '?', an unpaired surrogate is also one '?'.
//  - 1252 to UTF-16: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
//    0x90, 0x9D) map to U+0081, U+008D, U+008F, U+0090, U+009D and back, so every byte
//    string survives a round trip.
// Lengths are counted, so embedded zero bytes/units pass through.

#include <cstdint>
#include <string>
#include <string_view>

#include "com/export.h"
#include "com/types.h"

namespace wbu::com {

WBU_OLE_API std::string toAnsi(const OLECHAR* text, UINT len);
// Uses the BSTR's own length; null is the empty string.
WBU_OLE_API std::string toAnsi(BSTR text);

// The caller owns the result (SysFreeString, or Bstr::adopt). Null only when out of memory.
WBU_OLE_API BSTR bstrFromAnsi(std::string_view text);

}  // namespace wbu::com
