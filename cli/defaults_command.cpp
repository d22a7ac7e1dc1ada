#include "cli/bridge_loop.h"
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
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    // Asked once the scan has found them, so the question names the bridges this run really
    // means: once for a whole set, before the first is touched; for one bridge after its password
    // test, as always.
    if (targets.many()) {
      std::string names;
      for (const BridgeIdentity& bridge : targets.bridges()) {
        names += (names.empty() ? "" : ", ") + describe(bridge);
      }
      confirm(context, names, "Their configurations and passwords are lost.", "keep their settings");
    }
    targets.forEach(false, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      const AuthenticatedBridge bridge(talk, identity, passwords.of(identity));
      if (!targets.many()) {
        confirm(context, describe(identity), "Its configuration and password are lost.",
                "keeps its settings");
      }
      if (talk.ResetToDefault(bridge.password(), bridge.index()) != S_OK) {
        throw noAnswer(bridge.identity(), "the request to restore its factory settings");
      }
      // A unit takes the factory settings it stored at its next start; until then its old
      // password still opens it.
      restart(talk, bridge, output.out, "restores its factory settings, password included, and restarts now");
    });
  }

 private:
  void confirm(Context& context, const std::string& names, std::string_view lost,
               std::string_view kept) const {
    if (yes_) return;
    const std::optional<bool> confirmed = context.io.confirmation.confirm(
        "Restore the factory settings of " + names + "? " + std::string(lost) + " [y/N] ");
    if (!confirmed) {
      throw CliError(ExitCode::Usage,
                     "no terminal to confirm on: give --yes to restore the factory settings of " + names);
    }
    if (!*confirmed) throw CliError(ExitCode::Cancelled, "cancelled: " + names + " " + std::string(kept));
  }

  std::string bridge_;
  PasswordArguments password_;
  bool yes_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDefaultsCommand() { return std::make_unique<DefaultsCommand>(); }

}  // namespace wbu::cli
