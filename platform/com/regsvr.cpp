// wbu-regsvr [--system] [-u] MODULE_PATH
// Registers (or with -u unregisters) an in-process server by calling its
// DllRegisterServer / DllUnregisterServer, in the user's registry or with --system in the
// machine's (which the module learns from the environment). Prints one line; exit code 0 or 1.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "com/activation.h"
#include "com/registry.h"
#include "com/server.h"

namespace {

int run(const std::filesystem::path& module, bool unregister) {
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // An absolute path keeps dlopen from searching the library path, and is what the
  // module will find for itself when it records where it lives.
  const std::string path = std::filesystem::absolute(module).lexically_normal().string();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::printf("wbu-regsvr: cannot load %s: %s\n", path.c_str(), ::dlerror());
    return 1;
  }
  auto* entry = reinterpret_cast<wbu::com::DllRegisterServerFn*>(::dlsym(handle, entryName));
  if (entry == nullptr) {
    std::printf("wbu-regsvr: %s has no %s\n", path.c_str(), entryName);
    ::dlclose(handle);
    return 1;
  }
  const HRESULT hr = entry();
  ::dlclose(handle);
  if (FAILED(hr)) {
    std::printf("wbu-regsvr: %s in %s failed: %s\n", entryName, path.c_str(),
                wbu::com::describeHResult(hr).c_str());
    return 1;
  }
  std::printf("wbu-regsvr: %s in %s succeeded\n", entryName, path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const bool system = !arguments.empty() && arguments.front() == "--system";
  if (system) arguments.erase(arguments.begin());
  const bool unregister = !arguments.empty() && arguments.front() == "-u";
  if (unregister) arguments.erase(arguments.begin());
  if (arguments.size() != 1 || arguments.front().starts_with('-')) {
    std::fprintf(stderr, "usage: wbu-regsvr [--system] [-u] MODULE_PATH\n");
    return 1;
  }
  if (system) {
    ::setenv(wbu::com::kRegistryScopeVariable, "system", 1);
  } else {
    ::unsetenv(wbu::com::kRegistryScopeVariable);
  }
  return run(std::filesystem::path(arguments.front()), unregister);
}
