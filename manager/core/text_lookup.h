#pragma once

// GetText as the procedures of the manager's core need it: a UI text by its numeric id, as UTF-8.
// The windows pass their text source; tests pass the built-in English texts.

#include <cstdint>
#include <functional>
#include <string>

namespace wbu::manager {

using TextLookup = std::function<std::string(int32_t id)>;

}  // namespace wbu::manager
