#pragma once

// The class registry as a server's self-registration writes it: keys under HKEY_CLASSES_ROOT
// by backslash-separated path ("CLSID\{...}\InprocServer32"), string values by name (the empty
// name is a key's default value). Windows gives the real one; elsewhere it is a file (registry.h).
// Text is UTF-8.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "com/export.h"

namespace wbu::com {

// The registry cannot be opened, read or written.
class WBU_OLE_API RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WBU_OLE_API ClassRegistry {
 public:
  virtual ~ClassRegistry() = default;

  // Creates the key and any missing parents, then sets the value.
  virtual void setValue(std::string_view keyPath, std::string_view name, std::string_view value) = 0;
  // Creates the key and any missing parents; no values.
  virtual void createKey(std::string_view keyPath) = 0;
  virtual std::optional<std::string> getValue(std::string_view keyPath, std::string_view name) const = 0;
  virtual bool keyExists(std::string_view keyPath) const = 0;
  // Removes the key and everything below it. False when there was no such key.
  virtual bool deleteTree(std::string_view keyPath) = 0;
  // False when there was no such value.
  virtual bool deleteValue(std::string_view keyPath, std::string_view name) = 0;
  // Names of the direct subkeys; empty for a missing key.
  virtual std::vector<std::string> subkeys(std::string_view keyPath) const = 0;
};

// The registry that registration writes to and activation reads from. Throws RegistryError when
// it cannot be found.
WBU_OLE_API std::unique_ptr<ClassRegistry> openClassRegistry();

}  // namespace wbu::com
