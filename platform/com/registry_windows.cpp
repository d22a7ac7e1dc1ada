// The class registry of Windows: HKEY_CLASSES_ROOT itself.
#include <windows.h>

#include <string>
#include <vector>

#include "com/class_registry.h"
#include "com/wide_text.h"

namespace wbu::com {
namespace {

// One open key, closed when it goes.
class Key {
 public:
  // A default-made Key is empty and tests false; openKey uses that to say that the key doesn't
  // exist.
  Key() = default;
  explicit Key(HKEY handle) : handle_(handle) {}
  // Clearing the source leaves one owner, so the handle is closed once. Copying and assignment are
  // deleted for the same reason.
  Key(Key&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Key& operator=(Key&&) = delete;
  Key(const Key&) = delete;
  ~Key() {
    if (handle_ != nullptr) ::RegCloseKey(handle_);
  }
  HKEY get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HKEY handle_ = nullptr;
};

// Gives the status as a decimal number, for example "cannot open CLSID: error 5".
[[noreturn]] void fail(const char* what, std::string_view keyPath, LSTATUS status) {
  throw RegistryError(std::string(what) + " " + std::string(keyPath) + ": error " + std::to_string(status));
}

// Only a missing key gives an empty Key. Other failures, such as denied access, throw, so callers
// can't mistake them for absence.
Key openKey(std::string_view keyPath, REGSAM access) {
  HKEY handle = nullptr;
  const LSTATUS status =
      ::RegOpenKeyExW(HKEY_CLASSES_ROOT, wideFromUtf8(keyPath).c_str(), 0, access, &handle);
  if (status == ERROR_FILE_NOT_FOUND) return Key();
  if (status != ERROR_SUCCESS) fail("cannot open", keyPath, status);
  return Key(handle);
}

// Opens the key if it exists and otherwise creates it with any missing parents. It throws on
// failure, so the result always holds a handle.
Key createKey(std::string_view keyPath) {
  HKEY handle = nullptr;
  const LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, wideFromUtf8(keyPath).c_str(), 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) fail("cannot create", keyPath, status);
  return Key(handle);
}

// Keeps no state between calls: each one works from the key path, and a handle it opens is closed
// by Key on return or throw. Text is UTF-8 outside and UTF-16 towards the system, converted at
// each call.
class WindowsClassRegistry final : public ClassRegistry {
 public:
  void setValue(std::string_view keyPath, std::string_view name, std::string_view value) override {
    // The qualified name is needed because the member createKey hides the free function of that
    // name.
    const Key key = wbu::com::createKey(keyPath);
    const std::wstring wide = wideFromUtf8(value);
    // The size is in bytes and counts the terminating zero, as REG_SZ data should: "ab" gives (2 +
    // 1) * 2 = 6.
    const auto bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    // A null name addresses the key's default value. The converted name is a temporary that lives
    // until the call has returned.
    const LSTATUS status = ::RegSetValueExW(key.get(), name.empty() ? nullptr : wideFromUtf8(name).c_str(), 0,
                                            REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes);
    if (status != ERROR_SUCCESS) fail("cannot write a value of", keyPath, status);
  }

  // The returned Key is dropped at once, which closes the handle; the key itself stays.
  void createKey(std::string_view keyPath) override { wbu::com::createKey(keyPath); }

  std::optional<std::string> getValue(std::string_view keyPath, std::string_view name) const override {
    const Key key = openKey(keyPath, KEY_READ);
    if (!key) return std::nullopt;
    const std::wstring valueName = wideFromUtf8(name);
    DWORD type = 0;
    DWORD bytes = 0;
    // The first call passes no buffer and only fetches the type and size.
    LSTATUS status = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) fail("cannot read a value of", keyPath, status);
    // Values that aren't strings are reported as absent. Expandable strings come back with their
    // variables unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // One character more than reported: 6 bytes give 3 + 1 = 4 characters, or 8 bytes of room. If
    // the value outgrows that between the two calls, the second one fails and throws.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(value.data()), &bytes);
    if (status != ERROR_SUCCESS) fail("cannot read a value of", keyPath, status);
    // The stored string may or may not carry its terminating zero.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return utf8FromWide(value);
  }

  bool keyExists(std::string_view keyPath) const override {
    return static_cast<bool>(openKey(keyPath, KEY_READ));
  }

  bool deleteTree(std::string_view keyPath) override {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, wideFromUtf8(keyPath).c_str());
    // A key that wasn't there is an ordinary result, not an error.
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) fail("cannot delete", keyPath, status);
    return true;
  }

  bool deleteValue(std::string_view keyPath, std::string_view name) override {
    // Asks only for the right to set values, which is what deleting one requires. A missing key
    // and a missing value both give false.
    const Key key = openKey(keyPath, KEY_SET_VALUE);
    if (!key) return false;
    const LSTATUS status = ::RegDeleteValueW(key.get(), name.empty() ? nullptr : wideFromUtf8(name).c_str());
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) fail("cannot delete a value of", keyPath, status);
    return true;
  }

  std::vector<std::string> subkeys(std::string_view keyPath) const override {
    std::vector<std::string> names;
    const Key key = openKey(keyPath, KEY_READ);
    if (!key) return names;
    // Key names are at most 255 characters.
    std::wstring name(256, L'\0');
    for (DWORD index = 0;; ++index) {
      // Must be reset each round: on entry it is the buffer size with room for the zero, on return
      // the length of the name without it. A stale length would make a longer next name fail.
      DWORD length = static_cast<DWORD>(name.size());
      const LSTATUS status =
          ::RegEnumKeyExW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      // The normal way out of the loop; other errors throw, so a partial list is never returned.
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) fail("cannot list", keyPath, status);
      names.push_back(utf8FromWide(std::wstring_view(name.data(), length)));
    }
    return names;
  }
};

}  // namespace

std::unique_ptr<ClassRegistry> openClassRegistry() { return std::make_unique<WindowsClassRegistry>(); }

}  // namespace wbu::com
