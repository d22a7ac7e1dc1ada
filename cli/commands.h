#pragma once

// The factories behind commandTable(), one per command source file.

#include <memory>

#include "cli/command.h"

namespace wbu::cli {

std::unique_ptr<Command> makeScanCommand();
std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeVersionCommand();

}  // namespace wbu::cli
