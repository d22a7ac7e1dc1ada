#include "cli/bridges.h"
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
    const AuthenticatedBridge bridge(context.scan, bridge_,
                                     password_.obtain(context.io.prompt, passwordQuestion(bridge_)));
    restart(talk, bridge, context.io.out, kRestartsForSettings);
  }

 private:
  std::string bridge_;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeResetCommand() { return std::make_unique<ResetCommand>(); }

}  // namespace wbu::cli
