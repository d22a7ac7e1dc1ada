#pragma once

#include <QString>
#include <string_view>

#include "core/text_lookup.h"

namespace wbu::manager {

// A text of the manager as a window shows it: UTF-8 in, CR LF line ends as the toolkit's own.
QString shownText(std::string_view text);

// The UI text id as a window shows it.
inline QString uiText(const TextLookup& GetText, int32_t id) { return shownText(GetText(id)); }

}  // namespace wbu::manager
