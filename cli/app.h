#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/error.h"

namespace wbu::cli {

// wbu's command line as CLI11 parses it: the program's own options and one subcommand per entry
// of commandTable(), each bound to its Command. The shell completion is written from it, so it
// offers exactly what wbu takes.
struct CommandLine {
  CLI::App app{"wbu: finds wireless LAN bridges on the segment and asks them questions", "wbu"};
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
};

std::unique_ptr<CommandLine> makeCommandLine();

// How a command line ended: its code and, unless it succeeded, the one line that says why.
struct Outcome {
  ExitCode code;
  std::string message;
};

// Parses and runs one command line (without the program name) in the run's context; throws
// nothing. A batch runs each of its lines through this, as run() runs the program's.
Outcome execute(std::vector<std::string> arguments, Context& context);

// Whether the command a command line names (a subcommand of `image` included) takes --json.
bool takesJson(const std::vector<std::string>& arguments);

// Runs one wbu command line (without the program name) and gives the exit status. Usage errors
// and failures end with one line "wbu: ..." on io.err and their ExitCode.
int run(std::vector<std::string> arguments, Io& io, const TalkProvider& talk);

}  // namespace wbu::cli
