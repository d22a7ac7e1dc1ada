#pragma once

// The commands of wbu and what they share. A command declares its arguments on its own CLI11
// subcommand and then runs against the component; commandTable() lists them all.

#include <CLI/CLI.hpp>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cli/password.h"
#include "cli/run_scan.h"
#include "component/iwbutalk.h"

namespace wbu::cli {

// The process around a run; tests pass their own.
struct Io {
  std::ostream& out;
  std::ostream& err;
  SecretPrompt& prompt;
  Confirmation& confirmation;
  // Starts pacing a live display; see InterruptPacer.
  std::function<std::unique_ptr<Pacer>()> pace;
  // Whether out is a terminal, where progress can redraw its line.
  bool terminal;
  // Standard input, where `wbu batch -` reads its lines.
  std::istream& in;
};

struct Context {
  Io& io;
  TalkProvider talk;
  // The run's session and scan, which every command that names a bridge goes through.
  RunScan& scan;
  // Whether the command is a line of a batch, which cannot hold another batch.
  bool inBatch = false;
  // Set when the command ran over a list or a selector, whose JSON comes a bridge a line.
  bool listed = false;
};

class Command {
 public:
  virtual ~Command() = default;
  // Declares the arguments, bound to the command's own members.
  virtual void declare(CLI::App& command) = 0;
  // Throws CliError for every failure the user should see.
  virtual void run(Context& context) = 0;
};

struct CommandEntry {
  std::string_view name;
  std::string_view summary;
  std::unique_ptr<Command> (*make)();
};

// Every command, in the order --help lists them.
std::span<const CommandEntry> commandTable();

// The BRIDGE argument of commands that work on one bridge.
CLI::Option* addBridgeArgument(CLI::App& command, std::string& bridge);

void addJsonFlag(CLI::App& command, bool& json);

// Commands that take one file to many bridges take FILE BRIDGE. For scripts of the time when they
// took one bridge, BRIDGE FILE still works where that is unambiguous: when `file` names no
// existing file and `bridge` does, the two are swapped. Call before the file is used.
void settleFileOrder(std::string& file, std::string& bridge);
inline constexpr const char* kFileFirstHelp =
    "FILE comes first; the older order BRIDGE FILE is taken when only the second names an existing file";

// "Password for bridge NAME: ", NAME as the user gave it.
std::string passwordQuestion(std::string_view bridge);

// The first line of FILE (see readPasswordFile), named as the user gave it. A file that its group or
// others may read is used all the same, with a warning on standard error, once a run.
Secret passwordFromFile(Context& context, const std::string& file);

// --password-file FILE, and a clear refusal of --password VALUE, which would show in the
// process list.
class PasswordArguments {
 public:
  void declare(CLI::App& command);
  // The first source that has a password: unattended(), then the prompt. Throws CliError(Usage)
  // when the file cannot be read or no source gives a password.
  Secret obtain(Context& context, std::string_view question) const;
  // The sources that need nobody at the terminal: the file (passwordFromFile), then the environment
  // variable WBU_PASSWORD (even when empty); nothing when neither is given.
  std::optional<Secret> unattended(Context& context) const;

 private:
  std::optional<std::string> file_;
  std::optional<std::string> plain_;
};

}  // namespace wbu::cli
