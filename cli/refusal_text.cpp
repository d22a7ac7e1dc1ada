/*
 * Words a refusal without its detail first, puts that text on one line, then appends the detail.
 */
#include "cli/refusal_text.h"

#include "core/texts.h"

namespace wbu::cli {

std::string builtInText(int32_t id) { return std::string(manager::BuiltInText(id)); }

std::string refusalLine(const manager::InputRefusal& refusal) {
  manager::InputRefusal words = refusal;
  words.detail.clear();
  std::string line = manager::refusalText(words, builtInText);
  // Characters are replaced singly, so "\r\n" becomes two blanks.
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (refusal.detail.empty()) return line;
  return line.empty() ? refusal.detail : line + " (" + refusal.detail + ")";
}

}  // namespace wbu::cli
