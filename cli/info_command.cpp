/*
 * Hands each bridge that the targets yield to one of two writers, JSON or text, as the flag chose.
 * The argument parser fills the fields bound in declare, so run must come after parsing.
 */
#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/identity_output.h"

namespace wbu::cli {
namespace {

class InfoCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    BridgeTargets targets(context, bridge_);
    targets.forEach(json_, [this](const BridgeIdentity& bridge, BridgeOutput& output) {
      if (json_) {
        output.json(identityJson(bridge));
      } else {
        writeIdentity(output.out, bridge);
      }
    });
  }

 private:
  std::string bridge_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace wbu::cli
