#pragma once

// Qelvox.dll from the program's own folder, loaded on the first call and kept loaded.

#include <filesystem>

#include "keygen/key_library.h"
#include "module/optional_module.h"

namespace wbu::platform {

class QelvoxDll final : public KeyLibrary {
 public:
  // Qelvox.dll beside the running program.
  QelvoxDll();
  // Qelvox.dll in `folder`; an empty folder means there is none.
  explicit QelvoxDll(const std::filesystem::path& folder);
  QelvoxDll(const QelvoxDll&) = delete;
  QelvoxDll& operator=(const QelvoxDll&) = delete;
  ~QelvoxDll() override;

  KeyGenCall KeyGen(std::string_view ansiPhrase, int32_t keyLength) override;

  // Where the library is looked for; empty when no folder was given.
  const std::filesystem::path& path() const { return module_.path(); }

 private:
  OptionalModule module_;
};

}  // namespace wbu::platform
