#pragma once

// Registering the type library a server module carries (as type library 1), so that late-bound
// clients and the dual interface's marshalling find it. On Windows the system does it from the
// module itself; elsewhere the keys it would write are written by hand.

#include <cstdint>
#include <string>
#include <string_view>

#include "com/class_registry.h"
#include "com/export.h"
#include "com/types.h"

namespace wbu::com {

struct TypeLibraryIdentity {
  GUID libraryId;
  uint16_t majorVersion;
  uint16_t minorVersion;
  std::string description;  // the library's help string
  // Its one dual interface.
  IID interfaceId;
  std::string interfaceName;
};

// `modulePath` is the full path of the module that carries the library.
WBU_OLE_API void registerTypeLibrary(ClassRegistry& registry, const TypeLibraryIdentity& library,
                                     std::string_view modulePath);
// Removes what registerTypeLibrary wrote; the library's key goes when no other version is left.
WBU_OLE_API void unregisterTypeLibrary(ClassRegistry& registry, const TypeLibraryIdentity& library);

}  // namespace wbu::com
