#include "com/activation.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

#include "com/registry.h"
#include "com/server.h"

namespace wbu::com {

namespace {

constexpr HRESULT kModuleNotFound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
constexpr HRESULT kEntryPointNotFound = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);

struct LoadedModule {
  std::string path;
  // dlopen handle. Closed only by unloadUnusedModules, never at exit: objects that
  // outlive main may still point into the module.
  void* handle;
};

// The process-wide module table. Recursive because a server may create other
// objects from inside its own CreateInstance.
struct ModuleCache {
  std::recursive_mutex mutex;
  std::vector<LoadedModule> modules;
};

ModuleCache& moduleCache() {
  static ModuleCache cache;
  return cache;
}

// Returns the module's handle, loading it on first use; nullptr when it cannot be loaded.
void* loadModule(ModuleCache& cache, const std::string& path) {
  for (const LoadedModule& module : cache.modules) {
    if (module.path == path) return module.handle;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) cache.modules.push_back({path, handle});
  return handle;
}

void forgetModule(ModuleCache& cache, void* handle) {
  std::erase_if(cache.modules, [handle](const LoadedModule& module) { return module.handle == handle; });
  ::dlclose(handle);
}

HRESULT activate(const std::string& modulePath, const CLSID& clsid, const IID& iid, void** object) {
  ModuleCache& cache = moduleCache();
  std::lock_guard lock(cache.mutex);
  void* handle = loadModule(cache, modulePath);
  if (handle == nullptr) return kModuleNotFound;
  auto* getClassObject = reinterpret_cast<DllGetClassObjectFn*>(::dlsym(handle, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    // Not a server at all; keeping it loaded would serve nobody.
    forgetModule(cache, handle);
    return kEntryPointNotFound;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_FAIL;
  hr = factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  return hr;
}

}  // namespace

Apartment::Apartment() : result_(S_OK) {}
Apartment::~Apartment() = default;

HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  try {
    // The user's registrations first, then the machine's; without a home only the machine's.
    std::vector<std::filesystem::path> files;
    try {
      files.push_back(defaultRegistryPath());
    } catch (const RegistryError&) {
    }
    files.push_back(systemRegistryPath());
    for (const auto& file : files) {
      const HRESULT hr = createInstance(Registry(file), clsid, iid, object);
      if (hr != REGDB_E_CLASSNOTREG) return hr;
    }
    return REGDB_E_CLASSNOTREG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const RegistryError&) {
    return REGDB_E_READREGDB;
  }
}

HRESULT createInstance(const ClassRegistry& registry, const CLSID& clsid, const IID& iid,
                       void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  HRESULT hr = E_FAIL;
  try {
    const auto modulePath = registry.getValue("CLSID\\" + formatGuid(clsid) + "\\InprocServer32", "");
    if (!modulePath || modulePath->empty()) return REGDB_E_CLASSNOTREG;
    hr = activate(*modulePath, clsid, iid, object);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  } catch (const RegistryError&) {
    hr = REGDB_E_READREGDB;
  } catch (...) {
    // An exception out of a server is a server bug; it must not cross into the caller.
    hr = E_FAIL;
  }
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

void unloadUnusedModules() noexcept {
  ModuleCache& cache = moduleCache();
  std::lock_guard lock(cache.mutex);
  std::erase_if(cache.modules, [](const LoadedModule& module) {
    auto* canUnloadNow = reinterpret_cast<DllCanUnloadNowFn*>(::dlsym(module.handle, "DllCanUnloadNow"));
    if (canUnloadNow == nullptr || canUnloadNow() != S_OK) return false;
    ::dlclose(module.handle);
    return true;
  });
}

std::string classRegistryName() {
  const std::string system = systemRegistryPath().string();
  try {
    return defaultRegistryPath().string() + " and " + system;
  } catch (const RegistryError&) {
    return system + " (no home directory for a registry of the user's; set WBU_REGISTRY)";
  }
}

std::string registrationCommand(std::string_view module) {
  return "wbu-regsvr PATH/lib" + std::string(module) + ".so";
}

std::optional<std::string> registerModulePath(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return std::nullopt;
  }
  std::error_code error;
  auto path = std::filesystem::absolute(info.dli_fname, error);
  if (error) return std::nullopt;
  return path.lexically_normal().string();
}

}  // namespace wbu::com
