#pragma once

// A refusal of the manager's input rules as wbu tells it: in the built-in English texts, on one
// line, with a detail of wbu's own in brackets after the dialog's words.

#include <cstdint>
#include <string>

#include "core/input_refusal.h"

namespace wbu::cli {

// The built-in table's text for id, as the manager's procedures look texts up.
std::string builtInText(int32_t id);

std::string refusalLine(const manager::InputRefusal& refusal);

}  // namespace wbu::cli
