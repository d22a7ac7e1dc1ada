/*
 * Writes and removes the registry entries through which COM finds the WbuTalk class and its type
 * library. Registration and removal build their key names from the same constants and helpers, so
 * a changed identifier stays in step on both sides. The ProgIDs lead to the CLSID, and the class
 * key in turn names the module to load and the type library.
 */
#include "component/registration.h"

#include <string>

#include "com/type_library.h"
#include "com/types.h"
#include "component/iwbutalk.h"

namespace wbu::component {
namespace {

constexpr std::string_view kDescription = "WbuTalk Class";
constexpr std::string_view kProgId = "WbuCore.WbuTalk.1";
constexpr std::string_view kIndependentProgId = "WbuCore.WbuTalk";

// Joins two parts with one backslash: "WbuCore.WbuTalk.1" and "CLSID" give
// "WbuCore.WbuTalk.1\CLSID".
std::string key(std::string_view a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

std::string classKey() { return key("CLSID", com::formatGuid(CLSID_WbuTalk)); }

com::TypeLibraryIdentity typeLibrary() {
  return {LIBID_WBUCORELib, 1, 0, "WbuCore 1.0 Type Library", IID_IWbuTalk, "IWbuTalk"};
}

}  // namespace

void registerServer(com::ClassRegistry& registry, std::string_view modulePath) {
  const std::string clsid = com::formatGuid(CLSID_WbuTalk);

  registry.setValue(kProgId, "", kDescription);
  registry.setValue(key(kProgId, "CLSID"), "", clsid);

  registry.setValue(kIndependentProgId, "", kDescription);
  registry.setValue(key(kIndependentProgId, "CLSID"), "", clsid);
  // CurVer leads from the version-independent name to the versioned ProgID, so it must change
  // together with kProgId.
  registry.setValue(key(kIndependentProgId, "CurVer"), "", kProgId);

  // The class key and its Programmable subkey go first, so that nothing of an older
  // registration survives.
  registry.deleteTree(key(classKey(), "Programmable"));
  registry.deleteTree(classKey());
  registry.setValue(classKey(), "", kDescription);
  registry.setValue(key(classKey(), "ProgID"), "", kProgId);
  registry.setValue(key(classKey(), "VersionIndependentProgID"), "", kIndependentProgId);
  registry.createKey(key(classKey(), "Programmable"));
  registry.setValue(key(classKey(), "InprocServer32"), "", modulePath);
  // Apartment makes COM run calls to an object on the thread of the single-threaded apartment that
  // owns it.
  registry.setValue(key(classKey(), "InprocServer32"), "ThreadingModel", "Apartment");
  registry.setValue(key(classKey(), "TypeLib"), "", com::formatGuid(LIBID_WBUCORELib));

  com::registerTypeLibrary(registry, typeLibrary(), modulePath);
}

void unregisterServer(com::ClassRegistry& registry) {
  registry.deleteTree(kProgId);
  registry.deleteTree(kIndependentProgId);
  registry.deleteTree(classKey());
  com::unregisterTypeLibrary(registry, typeLibrary());
}

}  // namespace wbu::component
