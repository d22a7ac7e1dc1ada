#include "core/texts.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/cp1252.h"

namespace wbu::manager {

namespace {

constexpr TextEntry kBuiltIn[] = {
#include "builtin_texts.inc"
};

// BuiltInText searches by halves; the generator sorts, this keeps it honest.
static_assert(std::ranges::is_sorted(kBuiltIn, {}, &TextEntry::id));

}  // namespace

std::span<const TextEntry> BuiltInTexts() { return kBuiltIn; }

std::string_view BuiltInText(int32_t id) {
  const auto* entry = std::ranges::lower_bound(kBuiltIn, id, {}, &TextEntry::id);
  return (entry != std::end(kBuiltIn) && entry->id == id) ? entry->text : std::string_view();
}

std::string TextSource::GetText(int32_t id) {
  if (languageDllFailed_) return std::string(BuiltInText(id));

  // Spaces, not NULs: the NUL looked for below must be one the library wrote.
  std::array<char, kBufferSize> buffer;
  buffer.fill(' ');
  const platform::LanguageCall call = library_.GetResourceString(id, buffer);
  switch (call.load) {
    case platform::LanguageLoad::Called:
      break;
    case platform::LanguageLoad::NotLoadable:
      languageDllFailed_ = true;
      return std::string(BuiltInText(id));
    case platform::LanguageLoad::NotFound:
    case platform::LanguageLoad::FunctionMissing:
      return std::string(BuiltInText(id));
  }
  if (call.result == 0) return std::string(BuiltInText(id));

  // Never read past the buffer: a text with no NUL in it is no text.
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  if (end == buffer.end()) return std::string(BuiltInText(id));
  return text::utf8FromCp1252(
      std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

}  // namespace wbu::manager
