#pragma once

// Strings across the Talk boundary: results arrive as BSTRs the caller owns, inputs leave as
// BSTRs; the manager keeps UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/text.h"
#include "com/bstr.h"
#include "component/iwbutalk.h"

namespace wbu::manager {

// The text a Talk getter returns, or nothing when it failed. `call` receives the BSTR* to fill.
template <typename Call>
std::optional<std::string> textResult(Call&& call) {
  com::Bstr value;
  if (std::forward<Call>(call)(value.out()) != S_OK) return std::nullopt;
  return cli::utf8FromUtf16(value.view());
}

// Throws std::invalid_argument when text is not UTF-8: every text the manager sends came from a
// widget or from the library, so that is a programming error.
com::Bstr bstrFromUtf8(std::string_view text);

}  // namespace wbu::manager
