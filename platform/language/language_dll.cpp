/*
 * Passes a text lookup to the optional language library's exported function and returns its raw
 * result, or the reason the function could not be called.
 */
#include "language/language_dll.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace wbu::platform {

LanguageDll::LanguageDll() : LanguageDll(programFolder()) {}

LanguageDll::LanguageDll(const std::filesystem::path& folder) : module_(folder, kLanguageLibraryFileName) {}

LanguageDll::~LanguageDll() = default;

std::filesystem::path LanguageDll::programFolder() { return platform::programFolder(); }

LanguageCall LanguageDll::GetResourceString(int32_t id, std::span<char> buffer) {
  const ModuleFunction found = module_.find(kGetResourceStringName);
  if (found.load != ModuleLoad::Found) return {reportedAs<LanguageLoad>(found.load)};
  // A span longer than int32_t can express is announced as the int32_t maximum; a plain cast could
  // turn its size negative.
  const auto size = static_cast<int32_t>(
      std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
  return {LanguageLoad::Called, found.as<GetResourceStringFn>()(id, buffer.data(), size)};
}

}  // namespace wbu::platform
