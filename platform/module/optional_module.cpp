#include "module/optional_module.h"

#include <dlfcn.h>

#include <system_error>

namespace wbu::platform {

// The four operating-system calls live here; a Windows build puts LoadLibraryW, GetProcAddress,
// FreeLibrary and GetModuleFileNameW in their place and keeps the rest.
namespace {

void* openModule(const std::filesystem::path& path) {
  // RTLD_NOW: a library with unresolved symbols fails here, as "not loadable", rather than at
  // the first call.
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findFunction(void* module, const char* name) { return ::dlsym(module, name); }

void closeModule(void* module) { ::dlclose(module); }

std::filesystem::path programPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace

void OptionalModule::ModuleCloser::operator()(void* module) const { closeModule(module); }

OptionalModule::OptionalModule(const std::filesystem::path& folder, const char* fileName) {
  if (!folder.empty()) path_ = folder / fileName;
}

ModuleFunction OptionalModule::find(const char* name) {
  if (!module_) {
    // Told apart before loading: a missing file is the usual case and is looked for again at every
    // call, while a file that does not load is a broken installation the caller may give up on.
    std::error_code error;
    if (path_.empty() || !std::filesystem::exists(path_, error)) return {ModuleLoad::NotFound};
    module_.reset(openModule(path_));
    if (!module_) return {ModuleLoad::NotLoadable};
  }
  void* const address = findFunction(module_.get(), name);
  if (address == nullptr) {
    module_.reset();
    return {ModuleLoad::FunctionMissing};
  }
  return {ModuleLoad::Found, address};
}

std::filesystem::path programFolder() { return programPath().parent_path(); }

}  // namespace wbu::platform
