// Activation on Windows is the system's own: the class registry, CoCreateInstance and the
// unloading of unused servers.
// windows.h comes first: the headers after it build on it.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include "com/activation.h"
#include "com/wide_text.h"

namespace wbu::com {

Apartment::Apartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

Apartment::~Apartment() {
  if (SUCCEEDED(result_)) ::CoUninitialize();
}

HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

void unloadUnusedModules() noexcept { ::CoFreeUnusedLibraries(); }

std::string classRegistryName() { return "the class registry (HKEY_CLASSES_ROOT)"; }

std::string registrationCommand(std::string_view module) {
  return "regsvr32 PATH\\" + std::string(module) + ".dll";
}

std::optional<std::string> registerModulePath(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCWSTR>(address), &module)) {
    return std::nullopt;
  }
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return utf8FromWide(path);
    }
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
}

}  // namespace wbu::com
