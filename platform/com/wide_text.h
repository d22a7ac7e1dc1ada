#pragma once

// UTF-8 and the UTF-16 of the Windows API, for the Windows side of the platform layer: registry
// paths and values, module paths.

#include <string>
#include <string_view>

namespace wbu::com {

// Nothing is lost either way for well-formed text; ill-formed input gives U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace wbu::com
