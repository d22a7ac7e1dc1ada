/*
 * Prints the identity of one bridge. Declaring binds the bridge argument and the JSON flag to two
 * members, which parsing must fill before the run scans, selects the bridge and writes JSON or
 * text.
 */
#include "cli/bridges.h"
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
    const ScannedSession session(context.talk());
    const BridgeIdentity& bridge = selectBridge(session.bridges(), bridge_);
    if (json_) {
      writeJson(context.io.out, identityJson(bridge));
    } else {
      writeIdentity(context.io.out, bridge);
    }
  }

 private:
  std::string bridge_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace wbu::cli
