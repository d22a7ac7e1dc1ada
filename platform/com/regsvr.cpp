// wbu-regsvr [--system] [-u] MODULE_PATH
// Registers (or with -u unregisters) an in-process server by calling its
// DllRegisterServer / DllUnregisterServer, in the user's registry or with --system in the
// machine's (which the module learns from the environment). Prints one line; exit code 0 or 1.
// --help and --version answer alone, as the manual page is made from them.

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

constexpr const char* kHelp =
    "Usage: wbu-regsvr [--system] [-u] MODULE_PATH\n"
    "Registers an in-process server module in the class registry by calling its DllRegisterServer,\n"
    "or with -u removes its registration by calling its DllUnregisterServer.\n"
    "\n"
    "Options:\n"
    "  --system     use the machine's registry instead of the user's\n"
    "  -u           unregister instead of register\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "The user's registry is $WBU_REGISTRY, else $XDG_CONFIG_HOME/tarnwell/registry.txt\n"
    "(~/.config/tarnwell/registry.txt); the machine's is $WBU_SYSTEM_REGISTRY, else\n"
    "tarnwell/registry.txt in the installation's configuration folder.\n"
    "Prints one line saying what happened. Exit code 0 on success, 1 otherwise.\n";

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
  if (arguments.size() == 1 && arguments.front() == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments.front() == "--version") {
    std::printf("wbu-regsvr %s\n", TARNWELL_VERSION);
    return 0;
  }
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
