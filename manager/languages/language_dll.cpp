// A language library: GetResourceString answering from the table of one language, generated
// from its text file in Windows-1252.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "language/language_library.h"

namespace {

struct Text {
  int32_t id;
  std::string_view text;  // Windows-1252
};

constexpr Text kTexts[] = {
#include "language_texts.inc"
};

static_assert(std::ranges::is_sorted(kTexts, {}, &Text::id));

}  // namespace

extern "C" WBU_LANGUAGE_EXPORT int16_t WBU_LANGUAGE_CALL GetResourceString(int32_t id, char* buffer,
                                                                           int32_t size) {
  const auto* entry = std::ranges::lower_bound(kTexts, id, {}, &Text::id);
  if (entry == std::end(kTexts) || entry->id != id) return 0;
  // A text that does not fit is not cut short: the caller then shows its own text instead.
  if (buffer == nullptr || size <= 0 || entry->text.size() >= static_cast<std::size_t>(size)) return 0;
  std::memcpy(buffer, entry->text.data(), entry->text.size());
  buffer[entry->text.size()] = '\0';
  return 1;
}
