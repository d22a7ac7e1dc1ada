#include "cli/bridges.h"
#include "cli/commands.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

class PasswdCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
    command
        .add_option(
            "--new-password-file", newFile_,
            "Read the new password from the first line of FILE instead of asking twice on the terminal")
        ->type_name("FILE");
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    SecretPrompt& prompt = context.io.prompt;
    // Every question comes before the scan, so the person at the terminal answers them in one go.
    const Secret current =
        password_.obtain(prompt, "Current password for bridge " + printable(bridge_) + ": ");
    const Secret chosen = newFile_ ? readPasswordFile(*newFile_) : askTwice(prompt);
    if (chosen.reveal() == current.reveal()) {
      throw CliError(ExitCode::Usage, "the new password is the current one; nothing changed");
    }
    const PasswordBstr newPassword(chosen);
    const AuthenticatedBridge bridge(context.scan, bridge_, current);

    // The answer to the change alone does not settle it: a lost answer may hide a change that
    // took place. Whether the bridge now takes the new password does.
    const bool acknowledged =
        talk.ChangePassword(newPassword.get(), bridge.password(), bridge.index()) == S_OK;
    if (refusesPassword(talk, bridge.identity(), newPassword.get())) {
      throw CliError(ExitCode::Refused,
                     describe(bridge.identity()) + " refused the new password and keeps the current one");
    }
    if (!acknowledged) throw noAnswer(bridge.identity(), "the request to change its password");
    context.io.out << describe(bridge.identity()) << " takes the new password from now on\n";
  }

 private:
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
