#include "cli/bridge_loop.h"
#include "cli/commands.h"

namespace wbu::cli {
namespace {

class PasswdCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
    command
        .add_option("--new-password-file", newFile_,
                    "Read the new password from the first line of FILE (yours alone: chmod 600) instead of "
                    "asking twice on the terminal")
        ->type_name("FILE");
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    SecretPrompt& prompt = context.io.prompt;
    BridgeTargets targets(context, bridge_);
    // The questions for one bridge come before the scan, so the person at the terminal answers
    // them in one go; the current passwords of many are asked bridge by bridge.
    BridgePasswords currentPasswords(context, password_, targets, "Current password for ");
    const Secret chosen = newFile_ ? passwordFromFile(context, *newFile_) : askTwice(prompt);
    const PasswordBstr newPassword(chosen, "the new password");
    if (const Secret* current = currentPasswords.known()) differ(chosen, *current);
    targets.forEach(false, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      const Secret& current = currentPasswords.of(identity);
      differ(chosen, current);
      const AuthenticatedBridge bridge(talk, identity, current);

      // The answer to the change alone does not settle it: a lost answer may hide a change that
      // took place. Whether the bridge now takes the new password does.
      const bool acknowledged =
          talk.ChangePassword(newPassword.get(), bridge.password(), bridge.index()) == S_OK;
      if (refusesPassword(talk, bridge.identity(), newPassword.get())) {
        throw CliError(ExitCode::Refused,
                       describe(bridge.identity()) + " refused the new password and keeps the current one");
      }
      if (!acknowledged) throw noAnswer(bridge.identity(), "the request to change its password");
      output.out << describe(bridge.identity()) << " takes the new password from now on\n";
    });
  }

 private:
  static void differ(const Secret& chosen, const Secret& current) {
    if (chosen.reveal() == current.reveal()) {
      throw CliError(ExitCode::Usage, "the new password is the current one; nothing changed");
    }
  }

  static Secret askTwice(SecretPrompt& prompt) {
    std::optional<Secret> first = prompt.ask("New password: ");
    std::optional<Secret> second = first ? prompt.ask("New password again: ") : std::nullopt;
    if (!first || !second) {
      throw CliError(ExitCode::Usage,
                     "no new password: give --new-password-file FILE, or run on a terminal to be asked");
    }
    if (first->reveal() != second->reveal()) {
      throw CliError(ExitCode::Usage, "the two new passwords differ; nothing changed");
    }
    return std::move(*first);
  }

  std::string bridge_;
  PasswordArguments password_;
  std::optional<std::string> newFile_;
};

}  // namespace

std::unique_ptr<Command> makePasswdCommand() { return std::make_unique<PasswdCommand>(); }

}  // namespace wbu::cli
