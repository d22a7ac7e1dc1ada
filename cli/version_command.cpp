#include "cli/bridges.h"
#include "cli/commands.h"
#include "cli/error.h"
#include "cli/output.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

class VersionCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    // The component first: without it there is no point in asking for a password.
    IWbuTalk& talk = context.talk();
    const Secret password =
        password_.obtain(context.io.prompt, "Password for bridge " + printable(bridge_) + ": ");
    const PasswordBstr passwordText(password);

    const ScannedSession session(talk);
    const BridgeIdentity& bridge = selectBridge(session.bridges(), bridge_);
    com::Bstr version;
    if (talk.GetFirmwareVersionEx(version.out(), passwordText.get(), bridge.index) != S_OK) {
      throw CliError(ExitCode::Device, describe(bridge) + " did not answer or refused the password");
    }
    const std::string firmware = utf8FromUtf16(version.view());
    if (json_) {
      Json object = Json::object();
      object["index"] = bridge.index;
      object["ip"] = bridge.ip;
      object["mac"] = bridge.mac;
      object["serial"] = bridge.serial;
      object["firmware"] = firmware;
      writeJson(context.io.out, object);
    } else {
      context.io.out << printable(firmware) << '\n';
    }
  }

 private:
  std::string bridge_;
  PasswordArguments password_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }

}  // namespace wbu::cli
