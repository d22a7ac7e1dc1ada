#pragma once

// A per-user, file-backed stand-in for the class registry (HKEY_CLASSES_ROOT only).
//
// Key paths are backslash-separated ("CLSID\{...}\InprocServer32"), matched without
// regard to ASCII case and stored with the case they were first created with. The
// empty path is the root. Value names match the same way; the empty name is a key's
// default value. Values are strings, stored byte for byte.
//
// The registry holds no state of its own: every call reads the file, and every call
// that changes something writes the whole file again (temporary file + rename, so a
// reader never sees half of it). A missing file is an empty registry. A file that
// does not parse makes every call throw RegistryError and is never overwritten.
// Two processes writing at the same moment may lose one update; registration is a
// rare, user-driven action.
//
// File format, one item per line:
//   # comment
//   [CLSID\{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}\InprocServer32]
//   ""="/opt/tarnwell/lib/libWbuCore.so"
//   "ThreadingModel"="Apartment"
// Inside quotes, backslash, double quote and control bytes are escaped as \\, \" and \xHH.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "com/class_registry.h"
#include "com/export.h"

namespace wbu::com {

class WBU_OLE_API Registry final : public ClassRegistry {
 public:
  explicit Registry(std::filesystem::path file);

  const std::filesystem::path& file() const noexcept { return file_; }

  // Key paths with empty components ("A\\B", "\A") or control characters throw
  // std::invalid_argument, as does a mutation aimed at the root. Subkeys come in
  // case-insensitive order.
  void setValue(std::string_view keyPath, std::string_view name, std::string_view value) override;
  void createKey(std::string_view keyPath) override;
  std::optional<std::string> getValue(std::string_view keyPath, std::string_view name) const override;
  bool keyExists(std::string_view keyPath) const override;
  bool deleteTree(std::string_view keyPath) override;
  bool deleteValue(std::string_view keyPath, std::string_view name) override;
  std::vector<std::string> subkeys(std::string_view keyPath) const override;

 private:
  std::filesystem::path file_;
};

// The user's registry: $WBU_REGISTRY if set; otherwise $XDG_CONFIG_HOME/tarnwell/registry.txt,
// with $XDG_CONFIG_HOME defaulting to ~/.config. Throws RegistryError when no home
// directory can be found.
WBU_OLE_API std::filesystem::path defaultRegistryPath();

// The machine's registry, which activation reads after the user's, as Windows reads the
// machine's classes after the user's: $WBU_SYSTEM_REGISTRY if set, else tarnwell/registry.txt in
// the configuration folder of the installation (/etc for a system package).
WBU_OLE_API std::filesystem::path systemRegistryPath();

// The variable that sends self-registration to the machine's registry ("system") instead of the
// user's: a module's DllRegisterServer takes no arguments, so the registering tool sets it.
inline constexpr const char* kRegistryScopeVariable = "WBU_REGISTRY_SCOPE";

}  // namespace wbu::com
