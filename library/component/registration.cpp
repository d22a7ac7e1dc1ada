#include "component/registration.h"

#include <filesystem>
#include <string>

#include "com/types.h"
#include "component/iwbutalk.h"

namespace wbu::component {
namespace {

constexpr std::string_view kDescription = "WbuTalk Class";
constexpr std::string_view kProgId = "WbuCore.WbuTalk.1";
constexpr std::string_view kIndependentProgId = "WbuCore.WbuTalk";
// The standard marshaller of dual interfaces.
constexpr std::string_view kDispatchProxyStub = "{00020424-0000-0000-C000-000000000046}";

std::string key(std::string_view a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

std::string classKey() { return key("CLSID", com::formatGuid(CLSID_WbuTalk)); }
std::string typeLibraryKey() { return key("TypeLib", com::formatGuid(LIBID_WBUCORELib)); }
std::string interfaceKey() { return key("Interface", com::formatGuid(IID_IWbuTalk)); }

void registerTypeLibrary(com::Registry& registry, std::string_view modulePath) {
  const std::string version = key(typeLibraryKey(), "1.0");
  registry.setValue(version, "", "WbuCore 1.0 Type Library");
  registry.setValue(key(version, "0\\win32"), "", modulePath);  // type library 1 in the module
  registry.setValue(key(version, "FLAGS"), "", "0");
  registry.setValue(key(version, "HELPDIR"), "", std::filesystem::path(modulePath).parent_path().string());

  registry.setValue(interfaceKey(), "", "IWbuTalk");
  registry.setValue(key(interfaceKey(), "ProxyStubClsid32"), "", kDispatchProxyStub);
  registry.setValue(key(interfaceKey(), "TypeLib"), "", com::formatGuid(LIBID_WBUCORELib));
  registry.setValue(key(interfaceKey(), "TypeLib"), "Version", "1.0");
}

}  // namespace

void registerServer(com::Registry& registry, std::string_view modulePath) {
  const std::string clsid = com::formatGuid(CLSID_WbuTalk);

  registry.setValue(kProgId, "", kDescription);
  registry.setValue(key(kProgId, "CLSID"), "", clsid);

  registry.setValue(kIndependentProgId, "", kDescription);
  registry.setValue(key(kIndependentProgId, "CLSID"), "", clsid);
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
  registry.setValue(key(classKey(), "InprocServer32"), "ThreadingModel", "Apartment");
  registry.setValue(key(classKey(), "TypeLib"), "", com::formatGuid(LIBID_WBUCORELib));

  registerTypeLibrary(registry, modulePath);
}

void unregisterServer(com::Registry& registry) {
  registry.deleteTree(kProgId);
  registry.deleteTree(kIndependentProgId);
  registry.deleteTree(classKey());
  registry.deleteTree(key(typeLibraryKey(), "1.0"));
  if (registry.subkeys(typeLibraryKey()).empty()) registry.deleteTree(typeLibraryKey());
  registry.deleteTree(interfaceKey());
}

}  // namespace wbu::component
