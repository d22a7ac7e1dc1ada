#pragma once

// The UI texts of the manager, by numeric text id: from the language library first, from the
// built-in English table (resources/texts/builtin.txt) second.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "language/language_library.h"

namespace wbu::manager {

// The ids of the texts this program adds to the manager's classic table start here, above every
// classic id (12100-12902), so that a language library covers them too.
inline constexpr int32_t kFirstOwnTextId = 13000;

struct TextEntry {
  int32_t id;
  std::string_view text;  // UTF-8
};

// The whole built-in table, in ascending order of id.
std::span<const TextEntry> BuiltInTexts();

// The built-in text for id; empty for an id the table does not hold.
std::string_view BuiltInText(int32_t id);

// GetText for every window of one run. The language library is asked on every lookup, until it
// turns out to be there but not loadable: from then on, for the rest of the run, only the
// built-in table answers. Any other failure of the library is tried again at the next lookup.
class TextSource {
 public:
  // The size of the buffer GetResourceString writes into, in characters.
  static constexpr std::size_t kBufferSize = 1000;

  // `library` must outlive the TextSource.
  explicit TextSource(platform::LanguageLibrary& library) : library_(library) {}

  // The text for id, as UTF-8; empty when neither the library nor the table knows it.
  std::string GetText(int32_t id);

  // Set once the language library was found but failed to load; it stays set.
  bool LanguageDllFailed() const { return languageDllFailed_; }

 private:
  platform::LanguageLibrary& library_;
  bool languageDllFailed_ = false;
};

}  // namespace wbu::manager
