/*
 * Turns a list of words into one finished wbu command and an exit status. A new parser is built
 * from the command table for each command line, the words are parsed into it, and the one
 * subcommand that was parsed runs in the caller's context. Parse errors and exceptions derived
 * from the standard one become an exit code with a message, which the program's entry point prints
 * and a batch records per line. The scan belongs to the context, not the parser, so batch lines
 * can share it.
 */
#include "cli/app.h"

#include <algorithm>
#include <utility>

#include "cli/error.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

constexpr const char* kFooter =
    "A command that names a BRIDGE scans first (a batch once for all its lines): the component keeps its\n"
    "list of bridges only for the life of a process, so indexes are those of this run's scan. BRIDGE may\n"
    "also be a comma-separated list of bridges and of the selectors all, essid=NAME and station=GLOB:\n"
    "the command then runs on each bridge in scan order, one block (or --json line) a bridge, and ends\n"
    "with a summary. A password comes from --password-file FILE, else WBU_PASSWORD, else a prompt on the\n"
    "terminal. WBU_ENDPOINT moves the protocol's endpoint.\n"
    "WBU_TRACE=FILE appends every datagram sent and received to FILE, for support, with the password\n"
    "and the WEP keys hidden.\n"
    "\n"
    "Exit codes: 0 success, 1 unexpected failure, 2 usage error, no password or no terminal to confirm\n"
    "on, 3 component cannot be created, 4 session cannot be opened or scan failed, 5 bridge not found,\n"
    "6 bridge did not answer, 7 bridge refused a value or request, 8 bridge refused the password,\n"
    "9 cancelled at the confirmation question or by Ctrl-C during an upgrade, 10 image or manifest\n"
    "missing, invalid or damaged, 11 the image holds nothing for the bridge, 12 some bridges of a list\n"
    "or lines of a batch failed while the others succeeded, 13 the doctor found a problem, 14 a file\n"
    "cannot be written (config save, backup, rssi --csv) or a serial number cannot name a backup file.";

// CLI11 messages can span lines; the user gets one.
std::string oneLine(std::string text) {
  std::ranges::replace(text, '\n', ' ');
  // Line breaks are already spaces here, so trailing ones go too. For text of spaces alone the
  // search gives npos, and npos + 1 wraps to 0, which empties the string.
  text.erase(text.find_last_not_of(' ') + 1);
  return printable(text);
}

}  // namespace

std::unique_ptr<CommandLine> makeCommandLine() {
  auto line = std::make_unique<CommandLine>();
  CLI::App& app = line->app;
  app.require_subcommand(1);
  // CLI11 would take /x for an option on Windows, and with it a path such as /tmp/file: a command
  // line means the same on every system. Set before the subcommands, which inherit it.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", "wbu " TARNWELL_VERSION, "Print wbu's version and exit");
  app.footer(kFooter);
  for (const CommandEntry& entry : commandTable()) {
    CLI::App* subcommand = app.add_subcommand(std::string(entry.name), std::string(entry.summary));
    subcommand->footer(kFooter);
    auto command = entry.make();
    command->declare(*subcommand);
    // The options declared above write into members of the command object. Moving the unique_ptr
    // leaves that object at its address, and the pair keeps it alive until parsing and running are
    // over.
    line->commands.emplace_back(subcommand, std::move(command));
  }
  return line;
}

Outcome execute(std::vector<std::string> arguments, Context& context) {
  // Built anew for each call, so no option value set by one batch line carries over to the next.
  const std::unique_ptr<CommandLine> line = makeCommandLine();
  CLI::App& app = line->app;
  const auto& commands = line->commands;

  try {
    std::ranges::reverse(arguments);  // CLI11 takes them last first
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --version this way as well: an exception with exit code 0, whose text goes to
    // the context's output.
    if (error.get_exit_code() == 0) {  // --help
      app.exit(error, context.io.out, context.io.err);
      return {ExitCode::Success, {}};
    }
    return {ExitCode::Usage, oneLine(error.what()) + " (see wbu --help)"};
  }

  try {
    // The search cannot come up empty, because parsing has already failed if no subcommand was
    // given.
    const auto chosen =
        std::ranges::find_if(commands, [](const auto& command) { return command.first->parsed(); });
    chosen->second->run(context);
    return {ExitCode::Success, {}};
  } catch (const CliError& error) {
    return {error.code(), error.what()};
  } catch (const std::exception& error) {
    return {ExitCode::Internal, oneLine(error.what())};
  }
}

bool takesJson(const std::vector<std::string>& arguments) {
  const std::unique_ptr<CommandLine> line = makeCommandLine();
  const CLI::App* command = &line->app;
  // Descends one level per word and stops at the first that names no subcommand: for "scan --json"
  // it enters scan, then stops at "--json". An option placed before the command therefore stops it
  // at the root, and the answer is false.
  for (const std::string& word : arguments) {
    const auto subcommands =
        command->get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; });
    if (subcommands.empty()) break;
    command = subcommands.front();
  }
  return command != &line->app && command->get_option_no_throw("--json") != nullptr;
}

int run(std::vector<std::string> arguments, Io& io, const TalkProvider& talk) {
  RunScan scan(talk);
  Context context{io, talk, scan};
  const Outcome outcome = execute(std::move(arguments), context);
  if (outcome.code != ExitCode::Success) io.err << "wbu: " << outcome.message << '\n';
  return static_cast<int>(outcome.code);
}

}  // namespace wbu::cli
