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
#include <string_view>

#include "com/class_registry.h"
#include "com/export.h"
#include "com/types.h"

namespace wbu::com {

// The calling thread takes part in COM while this lives, in a single-threaded apartment as
// apartment-threaded classes ask. The stand-in needs no joining: result() is S_OK.
class WBU_OLE_API Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// Looks the class up in the class registry (openClassRegistry()).
WBU_OLE_API HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object) noexcept;
#if !defined(_WIN32)
// The stand-in's activation from a registry it is given.
WBU_OLE_API HRESULT createInstance(const ClassRegistry& registry, const CLSID& clsid, const IID& iid,
                                   void** object) noexcept;
#endif

// Lets go of every loaded module whose DllCanUnloadNow returns S_OK.
WBU_OLE_API void unloadUnusedModules() noexcept;

// For messages: where classes are registered, and the command that registers the server module
// named `module` ("WbuCore") there.
WBU_OLE_API std::string classRegistryName();
WBU_OLE_API std::string registrationCommand(std::string_view module);

// "class not registered (0x80040154)"; unknown codes show just the number.
WBU_OLE_API std::string describeHResult(HRESULT hr);

// Absolute path of the shared library (or program) that contains address. A server
// passes the address of one of its own functions or variables to find where it lives.
WBU_OLE_API std::optional<std::string> registerModulePath(const void* address);

}  // namespace wbu::com
