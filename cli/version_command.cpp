/*
 * Asks the bridges picked by the bridge argument for their firmware version and prints it, as
 * plain text or as a JSON object that also identifies the bridge. A request that fails becomes an
 * error before any output is written for that bridge.
 */
#include "cli/bridge_loop.h"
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
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    targets.forEach(json_, [&](const BridgeIdentity& bridge, BridgeOutput& output) {
      const AuthenticatedBridge access(talk, bridge, passwords.of(bridge));
      com::Bstr version;
      // Only S_OK counts as an answer, so another success code such as S_FALSE also ends in
      // noAnswer.
      if (talk.GetFirmwareVersionEx(version.out(), access.password(), bridge.index) != S_OK) {
        throw noAnswer(bridge, "the request for its firmware version");
      }
      const std::string firmware = utf8FromUtf16(version.view());
      if (json_) {
        Json object = Json::object();
        object["index"] = bridge.index;
        object["ip"] = bridge.ip;
        object["mac"] = bridge.mac;
        object["serial"] = bridge.serial;
        object["firmware"] = firmware;
        output.json(object);
      } else {
        // The text comes from the bridge, so the plain form goes through printable; the JSON
        // object takes it as converted from UTF-16.
        output.out << printable(firmware) << '\n';
      }
    });
  }

 private:
  std::string bridge_;
  PasswordArguments password_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }

}  // namespace wbu::cli
