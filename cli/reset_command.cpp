/*
 * Restarts each target bridge in turn, authenticating to it first with the password found for it.
 */
#include "cli/bridge_loop.h"
#include "cli/commands.h"

namespace wbu::cli {
namespace {

class ResetCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    // Built from the targets, so it has to follow them; the callback then asks it for one bridge's
    // password at a time.
    BridgePasswords passwords(context, password_, targets);
    targets.forEach(false, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      // Made anew for each bridge and gone when the callback returns.
      const AuthenticatedBridge bridge(talk, identity, passwords.of(identity));
      restart(talk, bridge, output.out, kRestartsForSettings);
    });
  }

 private:
  std::string bridge_;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeResetCommand() { return std::make_unique<ResetCommand>(); }

}  // namespace wbu::cli
