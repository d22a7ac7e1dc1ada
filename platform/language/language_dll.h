#pragma once

// Language.DLL from the program's own folder, loaded on the first lookup and kept loaded.

#include <filesystem>

#include "language/language_library.h"
#include "module/optional_module.h"

namespace wbu::platform {

class LanguageDll final : public LanguageLibrary {
 public:
  // Language.DLL beside the running program.
  LanguageDll();
  // Language.DLL in `folder`; an empty folder means there is none.
  explicit LanguageDll(const std::filesystem::path& folder);
  LanguageDll(const LanguageDll&) = delete;
  LanguageDll& operator=(const LanguageDll&) = delete;
  ~LanguageDll() override;

  LanguageCall GetResourceString(int32_t id, std::span<char> buffer) override;

  // The folder of the running program; empty when it cannot be told.
  static std::filesystem::path programFolder();

  const std::filesystem::path& path() const { return module_.path(); }

 private:
  OptionalModule module_;
};

}  // namespace wbu::platform
