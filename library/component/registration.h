#pragma once

#include <string_view>

#include "com/class_registry.h"

namespace wbu::component {

// Writes the class, its two ProgIDs and its type library, replacing an older registration of
// the class; modulePath is the full path of the module to load for it.
void registerServer(com::ClassRegistry& registry, std::string_view modulePath);

// Removes what registerServer wrote. The CLSID key itself stays.
void unregisterServer(com::ClassRegistry& registry);

}  // namespace wbu::component
