#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace wbu::cli {
namespace {

// The answers of GetSupportedChannelMap besides the bridge's own refusals.
constexpr INT kMapRead = 0;
constexpr INT kPasswordRefused = 1;
constexpr INT kNoAnswer = 130;
constexpr int kChannels = 14;  // bit 0 is channel 1, bit 13 channel 14

class ChannelsCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    password_.declare(command);
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    targets.forEach(json_, [&](const BridgeIdentity& bridge, BridgeOutput& output) {
      // Its answer tells a refused password apart by itself: no ChallengePassword needed.
      show(output, read(talk, bridge, PasswordBstr(passwords.of(bridge))));
    });
  }

 private:
  static INT read(IWbuTalk& talk, const BridgeIdentity& bridge, const PasswordBstr& password) {
    INT map = 0;
    INT outcome = kNoAnswer;
    if (talk.GetSupportedChannelMap(bridge.index, password.get(), &map, &outcome) != S_OK) {
      throw CliError(ExitCode::Internal,
                     "the component could not ask " + describe(bridge) + " for its channels");
    }
    if (outcome == kPasswordRefused) {
      throw CliError(ExitCode::Password, describe(bridge) + " refused the password");
    }
    if (outcome == kNoAnswer) throw noAnswer(bridge, "the request for its channels");
    if (outcome != kMapRead) {
      throw CliError(ExitCode::Refused, describe(bridge) + " refused the request for its channels (status " +
                                            std::to_string(outcome) + ")");
    }
    return map;
  }

  void show(BridgeOutput& output, INT map) const {
    std::vector<int> channels;
    for (int channel = 1; channel <= kChannels; ++channel) {
      if ((map & (1 << (channel - 1))) != 0) channels.push_back(channel);
    }
    if (json_) {
      Json object = Json::object();
      object["map"] = map;
      object["channels"] = channels;
      output.json(object);
      return;
    }
    std::string line;
    for (const int channel : channels) line += (line.empty() ? "" : " ") + std::to_string(channel);
    output.out << (line.empty() ? "none" : line) << '\n';
  }

  std::string bridge_;
  PasswordArguments password_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeChannelsCommand() { return std::make_unique<ChannelsCommand>(); }

}  // namespace wbu::cli
