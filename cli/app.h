#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace wbu::cli {

// Runs one wbu command line (without the program name) and gives the exit status. Usage errors
// and failures end with one line "wbu: ..." on io.err and their ExitCode.
int run(std::vector<std::string> arguments, Io& io, const TalkProvider& talk);

}  // namespace wbu::cli
