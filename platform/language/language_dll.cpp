#include "language/language_dll.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <limits>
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

GetResourceStringFn findFunction(void* module) {
  return reinterpret_cast<GetResourceStringFn>(::dlsym(module, kGetResourceStringName));
}

void closeModule(void* module) { ::dlclose(module); }

std::filesystem::path programPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace

void LanguageDll::ModuleCloser::operator()(void* module) const { closeModule(module); }

LanguageDll::LanguageDll() : LanguageDll(programFolder()) {}

LanguageDll::LanguageDll(const std::filesystem::path& folder) {
  if (!folder.empty()) path_ = folder / kLanguageLibraryFileName;
}

LanguageDll::~LanguageDll() = default;

std::filesystem::path LanguageDll::programFolder() { return programPath().parent_path(); }

LanguageCall LanguageDll::GetResourceString(int32_t id, std::span<char> buffer) {
  if (!module_) {
    // Told apart before loading: a missing file is looked for again at every lookup, while a
    // file that is there but does not load turns the library off for the run.
    std::error_code error;
    if (path_.empty() || !std::filesystem::exists(path_, error)) return {LanguageLoad::NotFound};
    module_.reset(openModule(path_));
    if (!module_) return {LanguageLoad::NotLoadable};
  }
  const GetResourceStringFn function = findFunction(module_.get());
  if (function == nullptr) {
    // Unloaded, so that a corrected library dropped in later is picked up.
    module_.reset();
    return {LanguageLoad::FunctionMissing};
  }
  const auto size = static_cast<int32_t>(
      std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
  return {LanguageLoad::Called, function(id, buffer.data(), size)};
}

}  // namespace wbu::platform
