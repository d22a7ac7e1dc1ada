/*
 * Writes the registry keys that describe a type library and its one dual interface, and deletes
 * them again. Registration and removal build their paths with the same helpers, so a change to a
 * key's form reaches both. The interface's entry points back to the library by id and version.
 */
#include <filesystem>
#include <string>

#include "com/type_library.h"

namespace wbu::com {
namespace {

// The standard marshaller of dual interfaces.
constexpr std::string_view kDispatchProxyStub = "{00020424-0000-0000-C000-000000000046}";

std::string key(std::string_view a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

std::string libraryKey(const TypeLibraryIdentity& library) {
  return key("TypeLib", formatGuid(library.libraryId));
}

std::string versionKey(const TypeLibraryIdentity& library) {
  return key(libraryKey(library),
             std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion));
}

std::string interfaceKey(const TypeLibraryIdentity& library) {
  return key("Interface", formatGuid(library.interfaceId));
}

}  // namespace

void registerTypeLibrary(ClassRegistry& registry, const TypeLibraryIdentity& library,
                         std::string_view modulePath) {
  const std::string version = versionKey(library);
  registry.setValue(version, "", library.description);
  registry.setValue(key(version, "0\\win32"), "", modulePath);  // type library 1 in the module
  registry.setValue(key(version, "FLAGS"), "", "0");
  // The folder part of the module path: "/opt/app/server.so" gives "/opt/app".
  registry.setValue(key(version, "HELPDIR"), "", std::filesystem::path(modulePath).parent_path().string());

  const std::string interfaceEntry = interfaceKey(library);
  registry.setValue(interfaceEntry, "", library.interfaceName);
  registry.setValue(key(interfaceEntry, "ProxyStubClsid32"), "", kDispatchProxyStub);
  registry.setValue(key(interfaceEntry, "TypeLib"), "", formatGuid(library.libraryId));
  // Must be the same text as the last part of versionKey, such as "1.0", for the interface to lead
  // to that version's key.
  registry.setValue(key(interfaceEntry, "TypeLib"), "Version",
                    std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion));
}

void unregisterTypeLibrary(ClassRegistry& registry, const TypeLibraryIdentity& library) {
  registry.deleteTree(versionKey(library));
  // Runs after the version's own key is gone, so subkeys lists only other versions: with 1.0 and
  // 2.0 registered, removing 1.0 keeps the library's key.
  if (registry.subkeys(libraryKey(library)).empty()) registry.deleteTree(libraryKey(library));
  registry.deleteTree(interfaceKey(library));
}

}  // namespace wbu::com
