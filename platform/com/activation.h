#pragma once

// Creating objects from registered in-process servers, and the few helpers a server
// module needs to register itself.
//
// A class is registered when CLSID\{clsid}\InprocServer32 has a default value: the
// absolute path of the module. Failures, all with *object set to nullptr:
//   REGDB_E_CLASSNOTREG            no such registration
//   REGDB_E_READREGDB              the registry file cannot be read or is damaged
//   0x8007007E (ERROR_MOD_NOT_FOUND)  the module cannot be loaded (missing, not a
//                                     library, unresolved symbols)
//   0x8007007F (ERROR_PROC_NOT_FOUND) the module has no DllGetClassObject
//   anything the module's DllGetClassObject or CreateInstance returns
// Loaded modules stay loaded for the life of the process, except when
// unloadUnusedModules() finds one whose DllCanUnloadNow says S_OK.

#include <optional>
#include <string>

#include "com/export.h"
#include "com/registry.h"
#include "com/types.h"

namespace wbu::com {

// Looks the class up in the registry at defaultRegistryPath().
WBU_OLE_API HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object) noexcept;
WBU_OLE_API HRESULT createInstance(const Registry& registry, const CLSID& clsid, const IID& iid,
                                   void** object) noexcept;

// Closes every cached module whose DllCanUnloadNow returns S_OK.
WBU_OLE_API void unloadUnusedModules() noexcept;

// "class not registered (0x80040154)"; unknown codes show just the number.
WBU_OLE_API std::string describeHResult(HRESULT hr);

// Absolute path of the shared library (or program) that contains address. A server
// passes the address of one of its own functions or variables to find where it lives.
WBU_OLE_API std::optional<std::string> registerModulePath(const void* address);

}  // namespace wbu::com
