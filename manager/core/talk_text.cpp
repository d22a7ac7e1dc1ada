/*
 * Decodes UTF-8 to UTF-16 before making the BSTR, so malformed text throws and yields none.
 */
#include "core/talk_text.h"

#include <stdexcept>

namespace wbu::manager {

com::Bstr bstrFromUtf8(std::string_view text) {
  const std::optional<com::OleString> wide = cli::utf16FromUtf8(text);
  if (!wide) throw std::invalid_argument("text for the component is not UTF-8");
  return com::Bstr(*wide);
}

}  // namespace wbu::manager
