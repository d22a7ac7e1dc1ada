#include "cli/bridges.h"
#include "cli/commands.h"

namespace wbu::cli {
namespace {

// Restoring the factory settings cannot be undone, so it happens only on an explicit yes.
class DefaultsCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
    command.add_flag("--yes", yes_, "Do not ask for confirmation (needed without a terminal)");
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    const AuthenticatedBridge bridge(context.scan, bridge_,
                                     password_.obtain(context.io.prompt, passwordQuestion(bridge_)));
    // Asked once the scan has found it, so the question names the bridge this run really means.
    const std::string name = describe(bridge.identity());
    if (!yes_) {
      const std::optional<bool> confirmed = context.io.confirmation.confirm(
          "Restore the factory settings of " + name + "? Its configuration and password are lost. [y/N] ");
      if (!confirmed) {
        throw CliError(ExitCode::Usage,
                       "no terminal to confirm on: give --yes to restore the factory settings of " + name);
      }
      if (!*confirmed) throw CliError(ExitCode::Cancelled, "cancelled: " + name + " keeps its settings");
    }
    if (talk.ResetToDefault(bridge.password(), bridge.index()) != S_OK) {
      throw noAnswer(bridge.identity(), "the request to restore its factory settings");
    }
    // A unit takes the factory settings it stored at its next start; until then its old
    // password still opens it.
    restart(talk, bridge, context.io.out,
            "restores its factory settings, password included, and restarts now");
  }

 private:
  std::string bridge_;
  PasswordArguments password_;
  bool yes_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDefaultsCommand() { return std::make_unique<DefaultsCommand>(); }

}  // namespace wbu::cli
