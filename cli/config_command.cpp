#include <algorithm>
#include <optional>
#include <variant>

#include "cli/bridges.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text.h"
#include "core/config_transfer.h"
#include "core/input_refusal.h"
#include "core/read_device_settings.h"
#include "core/texts.h"

namespace wbu::cli {
namespace {

using manager::ApplyCall;
using manager::ConfigFileValues;
using manager::DeviceSettings;
using manager::PlannedCall;

std::string builtInText(int32_t id) { return std::string(manager::BuiltInText(id)); }

// The manager's procedures ask and report through this. wbu has checked the password before, and
// nobody at a terminal is asked anything: every question is declined and the last report kept
// for the error message.
class UnattendedUser final : public manager::UserInteraction {
 public:
  std::optional<std::string> askPassword() override { return std::nullopt; }
  manager::RetryCancelAnswer askRetryCancel(const std::string&, const std::string&,
                                            manager::MessageIcon) override {
    return manager::RetryCancelAnswer::Cancel;
  }
  manager::OkCancelAnswer askOkCancel(const std::string&, const std::string&, manager::MessageIcon) override {
    return manager::OkCancelAnswer::Cancel;
  }
  manager::YesNoAnswer askYesNo(const std::string&, const std::string&, manager::MessageIcon) override {
    return manager::YesNoAnswer::No;
  }
  void showMessage(const std::string& text, const std::string&, manager::MessageIcon) override {
    report = text;
  }

  std::string report;
};

class SessionLost final : public manager::FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override {
    throw CliError(ExitCode::Session, "the session with the bridges cannot be opened");
  }
};

// The bridge read as the configuration dialog reads it when it opens: its record and the key store.
class ReadBridge {
 public:
  // The manager keeps each bridge in the table slot of its device index; so does this.
  ReadBridge(IWbuTalk& talk, const AuthenticatedBridge& bridge, const Secret& password)
      : slot_(static_cast<int16_t>(bridge.index())), access_{state_, talk, user_, fatal_} {
    DeviceSettings& entry = manager::deviceAt(state_, slot_);
    entry.Index = slot_;
    entry.Password = std::string(password.reveal());
    state_.SelectedDevice = slot_;
    state_.DeviceCount = slot_ + 1;
    if (manager::ReadDeviceSettings(access_, slot_) != manager::ReadResult::Read) {
      throw noAnswer(bridge.identity(), "the reading of its configuration");
    }
  }
  // The password copy goes with the reading, as the Secret it came from does.
  ~ReadBridge() { std::ranges::fill(manager::deviceAt(state_, slot_).Password, '\0'); }
  ReadBridge(const ReadBridge&) = delete;
  ReadBridge& operator=(const ReadBridge&) = delete;

  int16_t slot() const { return slot_; }
  const DeviceSettings& record() const { return manager::deviceAt(state_, slot_); }
  manager::ManagerState& state() { return state_; }
  const manager::DeviceAccess& access() const { return access_; }
  const std::string& report() const { return user_.report; }

 private:
  int16_t slot_;
  manager::ManagerState state_;
  UnattendedUser user_;
  SessionLost fatal_;
  manager::DeviceAccess access_;
};

// wbu set's name of the value a planned call writes, and the value the bridge holds.
struct PlannedChange {
  std::string name;
  std::string recorded;
};

PlannedChange describeCall(const PlannedCall& planned, const DeviceSettings& record) {
  switch (planned.call) {
    case ApplyCall::SetStationName:
      return {"station-name", record.StationName};
    case ApplyCall::SetESSID:
      return {"essid", record.Essid};
    case ApplyCall::SetChannel:
      return {"channel", record.Channel};
    case ApplyCall::SetIpAddressStr:
      return {"ip", record.IpAddress};
    case ApplyCall::SetNetmaskStr:
      return {"netmask", record.Netmask};
    case ApplyCall::SetGatewayValue:
      return {"gateway", record.Gateway};
    case ApplyCall::SetEnableEncryptionStatus:
      return {"encryption", record.EncryptionStatus};
    case ApplyCall::SetCurrentTransmitKey:
      return {"tx-key", record.CurrentTransmitKey};
    case ApplyCall::SetEncryptionKeyValue:
      return {"key" + std::to_string(planned.keyNumber), {}};
    case ApplyCall::SetTransmitRate:
      return {"rates", record.TransmitRate};
    case ApplyCall::SetMediaReservation:
      return {"rts", record.MediumReservation};
    case ApplyCall::ResetWbu:
      break;
  }
  return {};
}

std::string fileFailure(const std::string& file, const manager::ConfigFileResult& result) {
  return "cannot " +
         std::string(result.status == manager::ConfigFileStatus::ReadFailed ||
                             result.status == manager::ConfigFileStatus::TooLarge
                         ? "read "
                         : "write ") +
         printable(file) + ": " + result.description;
}

// The configuration dialog's two file tools for scripts: the same file format, the same input
// rules and the same Apply.
class ConfigCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    command.require_subcommand(1);
    save_ = command.add_subcommand(
        "save", "Write a bridge's configuration to a file only you can read (needs its password)");
    addBridgeArgument(*save_, bridge_);
    save_->add_option("FILE", file_, "The configuration file to write (replaced if it exists)")->required();
    save_->add_flag(
        "--show-keys", showKeys_,
        "Also write the WEP keys; without it their lines stay empty and the file holds no secret");
    password_.declare(*save_);

    apply_ = command.add_subcommand(
        "apply",
        "Write what a configuration file changes on a bridge, as the manager's Apply does, then restart it "
        "(needs its password)");
    addBridgeArgument(*apply_, bridge_);
    apply_->add_option("FILE", file_, "The configuration file to apply")->required();
    apply_->add_flag("--dry-run", dryRun_, "Only show what would change (bridge value -> file value)");
    apply_->add_flag("--keys", keys_, "Also apply the file's WEP keys and transmit key");
    password_.declare(*apply_);
  }

  void run(Context& context) override {
    if (save_->parsed()) {
      save(context);
    } else {
      apply(context);
    }
  }

 private:
  void save(Context& context) const {
    IWbuTalk& talk = context.talk();
    const Secret password = password_.obtain(context.io.prompt, passwordQuestion(bridge_));
    const AuthenticatedBridge bridge(context.scan, bridge_, password);
    ReadBridge read(talk, bridge, password);
    // What the dialog would write if it were opened on the bridge and its Write tool chosen.
    manager::ConfigControls controls;
    manager::fillControls(controls, read.record());
    ConfigFileValues values = manager::configValuesFromControls(controls, read.state());
    const bool keysLeftOut = !showKeys_ && values.EncryptionStatus == "yes";
    if (keysLeftOut) values.WepKey.fill({});
    const manager::ConfigFileResult result = manager::SaveConfigFile(pathFromUtf8(file_), values);
    if (!result.ok()) throw CliError(ExitCode::Usage, fileFailure(file_, result));
    context.io.out << "wrote the configuration of " << describe(bridge.identity()) << " to "
                   << printable(file_)
                   << (keysLeftOut ? ", without its WEP keys (--show-keys writes them)" : "") << '\n';
  }

  void apply(Context& context) const {
    // The file is read before any traffic: a wrong name costs no password.
    std::string bytes;
    manager::SystemFileCalls files;
    if (const auto result = manager::readConfigFileBytes(pathFromUtf8(file_), bytes, files); !result.ok()) {
      throw CliError(ExitCode::Usage, fileFailure(file_, result));
    }
    IWbuTalk& talk = context.talk();
    const Secret password = password_.obtain(context.io.prompt, passwordQuestion(bridge_));
    const AuthenticatedBridge bridge(context.scan, bridge_, password);
    ReadBridge read(talk, bridge, password);
    const DeviceSettings& record = read.record();

    // As the Load tool shows the file and Apply then checks and writes the pages.
    ConfigFileValues values = manager::configValuesOf(record);
    manager::readConfigText(bytes, values);
    const DeviceSettings loaded = manager::withConfigValues(record, values);
    manager::ConfigControls controls;
    manager::fillControls(controls, record);
    manager::fillControls(controls, loaded);
    if (keys_ && manager::securityEntryOf(loaded) != manager::SecurityEntry::Open &&
        !manager::takeLoadedKeys(read.state(), loaded)) {
      throw CliError(ExitCode::Usage,
                     printable(file_) +
                         ": its WEP keys are not four valid keys of one size with a transmit key "
                         "of 1 to 4; nothing was written");
    }
    const auto checked = manager::checkApply(controls, read.state());
    if (const auto* refusal = std::get_if<manager::InputRefusal>(&checked)) {
      std::string words = manager::refusalText(*refusal, builtInText);
      for (char& c : words) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      throw CliError(ExitCode::Usage, printable(file_) + ": " + words + "; nothing was written");
    }
    const std::vector<PlannedCall> plan = manager::planApply(record, std::get<manager::ApplyValues>(checked));

    Table report;
    for (const PlannedCall& planned : plan) {
      if (planned.call == ApplyCall::ResetWbu) continue;
      const PlannedChange change = describeCall(planned, record);
      // A WEP key's old and new text stay off the screen.
      report.addRow({change.name, planned.call == ApplyCall::SetEncryptionKeyValue
                                      ? std::string("changed")
                                      : change.recorded + " -> " + planned.value});
    }
    const bool nothingDiffers = plan.size() == 1;
    if (nothingDiffers) {
      context.io.out << describe(bridge.identity()) << " already holds every value of " << printable(file_)
                     << '\n';
    } else {
      report.write(context.io.out);
    }
    if (dryRun_) {
      context.io.out << "dry run: nothing was written and " << describe(bridge.identity())
                     << " was not restarted\n";
      return;
    }
    if (!manager::writeApplyPlan(read.access(), builtInText, read.slot(), plan)) {
      throw CliError(ExitCode::Refused,
                     describe(bridge.identity()) + ": " + read.report() +
                         " Values before the refused one may have been written; the bridge "
                         "was not restarted");
    }
    context.io.out << describe(bridge.identity()) << ' ' << kRestartsForSettings << '\n';
  }

  CLI::App* save_ = nullptr;
  CLI::App* apply_ = nullptr;
  std::string bridge_;
  std::string file_;
  bool showKeys_ = false;
  bool dryRun_ = false;
  bool keys_ = false;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeConfigCommand() { return std::make_unique<ConfigCommand>(); }

}  // namespace wbu::cli
