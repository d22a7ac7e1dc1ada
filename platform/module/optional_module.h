#pragma once

// A library the program may or may not have beside it (Language.DLL, Qelvox.dll): found by its
// file name, loaded at the first call and kept loaded. The loaders of the optional libraries share
// it, and with it the few operating-system calls.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace wbu::platform {

enum class ModuleLoad : uint8_t {
  Found,            // the library is loaded and exports the function
  NotFound,         // there is no library file
  NotLoadable,      // the file is there but does not load as a library
  FunctionMissing,  // the library loaded but does not export the function
};

// The outcome in a seam's own result kind (LanguageLoad, KeyGenLoad), which names the failures
// alike and says Called where the function was found and then called.
template <typename Load>
Load reportedAs(ModuleLoad load) {
  switch (load) {
    case ModuleLoad::Found:
      return Load::Called;
    case ModuleLoad::NotLoadable:
      return Load::NotLoadable;
    case ModuleLoad::FunctionMissing:
      return Load::FunctionMissing;
    case ModuleLoad::NotFound:
      break;
  }
  return Load::NotFound;
}

struct ModuleFunction {
  ModuleLoad load = ModuleLoad::NotFound;
  void* address = nullptr;  // only when load is Found

  template <typename Function>
  Function as() const {
    return reinterpret_cast<Function>(address);
  }
};

class OptionalModule {
 public:
  // The library `fileName` in `folder`; an empty folder means there is none.
  OptionalModule(const std::filesystem::path& folder, const char* fileName);

  // Loads the library when it is not loaded yet and looks up the exported function `name`.
  // Every failure is reported, none is remembered: the next call tries again. A library without
  // the function is unloaded, so that a corrected one dropped in later is picked up.
  ModuleFunction find(const char* name);

  // Empty when no folder was given.
  const std::filesystem::path& path() const { return path_; }

 private:
  struct ModuleCloser {
    void operator()(void* module) const;
  };

  std::filesystem::path path_;
  std::unique_ptr<void, ModuleCloser> module_;
};

// The folder of the running program; empty when it cannot be told.
std::filesystem::path programFolder();

}  // namespace wbu::platform
