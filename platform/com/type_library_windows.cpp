// Windows registers a type library from the module that carries it, and writes the keys of its
// interfaces itself.
// windows.h comes first: the headers after it build on it.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <string>

#include "com/type_library.h"
#include "com/wide_text.h"

namespace wbu::com {

void registerTypeLibrary(ClassRegistry&, const TypeLibraryIdentity& library, std::string_view modulePath) {
  ITypeLib* typeLibrary = nullptr;
  const HRESULT loaded = ::LoadTypeLibEx(wideFromUtf8(modulePath).c_str(), REGKIND_REGISTER, &typeLibrary);
  if (FAILED(loaded)) {
    throw RegistryError("cannot register the type library " + formatGuid(library.libraryId) + " of " +
                        std::string(modulePath));
  }
  typeLibrary->Release();
}

void unregisterTypeLibrary(ClassRegistry&, const TypeLibraryIdentity& library) {
  // Nothing registered is nothing to remove.
  ::UnRegisterTypeLib(library.libraryId, library.majorVersion, library.minorVersion, LOCALE_NEUTRAL,
                      SYS_WIN64);
}

}  // namespace wbu::com
