#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "cli/bridge_config.h"
#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/refusal_text.h"
#include "cli/text.h"
#include "cli/value_table.h"
#include "core/config_transfer.h"
#include "core/input_refusal.h"

namespace wbu::cli {
namespace {

using manager::ApplyCall;
using manager::ConfigFileValues;
using manager::DeviceSettings;
using manager::PlannedCall;

// wbu set's name of the value a planned call writes, and the value the bridge holds.
struct PlannedChange {
  std::string name;
  std::string recorded;
};

// Pairs a planned call with the name and old value for the report. The old value comes from the
// record as read, so the caller must build the report before anything is written.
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
      // The number completes the name, so keyNumber 2 gives "key2". The recorded value stays
      // empty, which keeps the old key out of the report.
      return {"key" + std::to_string(planned.keyNumber), {}};
    case ApplyCall::SetTransmitRate:
      return {"rates", record.TransmitRate};
    case ApplyCall::SetMediaReservation:
      return {"rts", record.MediumReservation};
    case ApplyCall::ResetWbu:
      // A restart writes no value and has no name; apply() skips it before it gets here.
      break;
  }
  return {};
}

// A value the plan changes: its name and "bridge value -> file value", a WEP key only as "changed",
// so that neither its old nor its new text reaches the screen.
struct Difference {
  std::string name;
  std::string change;
};

std::vector<Difference> differences(const std::vector<PlannedCall>& plan, const DeviceSettings& record) {
  std::vector<Difference> found;
  for (const PlannedCall& planned : plan) {
    if (planned.call == ApplyCall::ResetWbu) continue;
    const PlannedChange change = describeCall(planned, record);
    found.push_back({change.name, planned.call == ApplyCall::SetEncryptionKeyValue
                                      ? std::string("changed")
                                      : change.recorded + " -> " + planned.value});
  }
  return found;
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
        "Write what a configuration file changes on bridges, as the manager's Apply does, then restart "
        "them (needs their password)");
    apply_->add_option("FILE", file_, std::string("The configuration file to apply. ") + kFileFirstHelp)
        ->required();
    addBridgeArgument(*apply_, bridge_);
    apply_->add_flag(
        "--dry-run", dryRun_,
        "Only show what would change (bridge value -> file value), for all bridges in one table");
    apply_->add_flag("--keys", keys_, "Also apply the file's WEP keys and transmit key");
    apply_->add_flag("--identity", identity_,
                     "For a list or a selector, also apply the file's station name and IP address, so that "
                     "every bridge gets the same; without it each keeps its own");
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
    // Before any question and any traffic, as rssi --csv opens its file.
    if (const std::optional<std::string> problem = unsavable(pathFromUtf8(file_))) {
      throw CliError(ExitCode::File, "cannot write " + printable(file_) + ": " + *problem);
    }
    IWbuTalk& talk = context.talk();
    const Secret password = password_.obtain(context, passwordQuestion(bridge_));
    const AuthenticatedBridge bridge(context.scan, bridge_, password);
    const SavedConfiguration saved =
        saveConfiguration(talk, bridge, password, pathFromUtf8(file_), showKeys_);
    if (!saved.result.ok()) throw CliError(ExitCode::File, fileFailure(file_, saved.result));
    context.io.out << "wrote the configuration of " << describe(bridge.identity()) << " to "
                   << printable(file_)
                   << (saved.keysLeftOut ? ", without its WEP keys (--show-keys writes them)" : "") << '\n';
  }

  void apply(Context& context) {
    settleFileOrder(file_, bridge_);
    // The file is read once, before any traffic: a wrong name costs no password.
    std::string bytes;
    manager::SystemFileCalls files;
    if (const auto result = manager::readConfigFileBytes(pathFromUtf8(file_), bytes, files); !result.ok()) {
      throw CliError(ExitCode::Usage, fileFailure(file_, result));
    }
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    std::ostream& out = context.io.out;
    // One file over many bridges would give them all one address and one name.
    const bool ownIdentity = targets.many() && !identity_;
    if (ownIdentity) {
      out << "station-name and ip are not applied: each bridge keeps its own (--identity applies the "
             "file's)\n";
    }

    const bool oneReport = targets.many() && dryRun_;
    std::vector<std::pair<std::string, Difference>> reported;  // bridge and value, for one report
    std::vector<std::string> holding;                          // bridges that hold every value already
    const auto body = [&](const BridgeIdentity& identity, BridgeOutput& output) {
      const Secret& password = passwords.of(identity);
      const AuthenticatedBridge bridge(talk, identity, password);
      ReadBridge read(talk, bridge, password);
      const std::vector<PlannedCall> plan =
          planFor(read, bytes, ownIdentity, targets.many() ? &identity : nullptr, bridge.passwordLength());
      const std::vector<Difference> found = differences(plan, read.record());
      const std::string name = describe(identity);
      if (oneReport) {
        for (const Difference& difference : found) reported.emplace_back(name, difference);
        if (found.empty()) holding.push_back(name);
        return;
      }
      if (found.empty()) {
        output.out << name << " already holds every value of " << printable(file_) << '\n';
      } else {
        Table changes;
        for (const Difference& difference : found) changes.addRow({difference.name, difference.change});
        changes.write(output.out);
      }
      if (dryRun_) {
        output.out << "dry run: nothing was written and " << name << " was not restarted\n";
        return;
      }
      const bool written = manager::writeApplyPlan(read.access(), builtInText, read.slot(), plan);
      reopenSession(talk);
      if (!written) {
        throw CliError(ExitCode::Refused, name + ": " + read.report() +
                                              " Values before the refused one may have been written; the "
                                              "bridge was not restarted");
      }
      output.out << name << ' ' << kRestartsForSettings << '\n';
    };
    if (!oneReport) {
      targets.forEach(false, body);
      return;
    }
    targets.forEach(false, body, BridgeTargets::Layout::OneReport, [&](std::ostream& text) {
      if (!reported.empty()) {
        Table report;
        report.addRow({"BRIDGE", "VALUE", "BRIDGE -> FILE"});
        for (const auto& [name, difference] : reported) {
          report.addRow({name, difference.name, difference.change});
        }
        report.write(text);
      }
      for (const std::string& name : holding) {
        text << name << " already holds every value of " << printable(file_) << '\n';
      }
      text << "dry run: nothing was written and no bridge was restarted\n";
    });
  }

  // As the Load tool shows the file and Apply then checks the pages and plans the writing. Throws
  // CliError(Usage) for a file the dialog refuses, or a value to be written that cannot reach the
  // bridge as the file has it, naming `many` when the command has several.
  std::vector<PlannedCall> planFor(ReadBridge& read, const std::string& bytes, bool ownIdentity,
                                   const BridgeIdentity* many, std::size_t passwordLength) const {
    const DeviceSettings& record = read.record();
    ConfigFileValues values = manager::configValuesOf(record);
    manager::readConfigText(bytes, values);
    if (ownIdentity) {
      values.StationName = record.StationName;
      values.IpAddress = record.IpAddress;
    }
    const DeviceSettings loaded = manager::withConfigValues(record, values);
    manager::ConfigControls controls;
    manager::fillControls(controls, record);
    manager::fillControls(controls, loaded);
    const std::string where = printable(file_) + (many ? " on " + describe(*many) : std::string());
    const std::string unwritten =
        many ? "; nothing was written to it, nor to the bridges after it" : "; nothing was written";
    if (keys_ && manager::securityEntryOf(loaded) != manager::SecurityEntry::Open &&
        !manager::takeLoadedKeys(read.state(), loaded)) {
      throw CliError(ExitCode::Usage,
                     where +
                         ": its WEP keys are not four valid keys of one size with a transmit key of 1 to 4" +
                         unwritten);
    }
    const auto checked = manager::checkApply(controls, record, read.state());
    if (const auto* refusal = std::get_if<manager::InputRefusal>(&checked)) {
      throw CliError(ExitCode::Usage,
                     where + ": " + refusedValue(refusal->focus) + refusalLine(*refusal) + unwritten);
    }
    std::vector<PlannedCall> plan = manager::planApply(record, std::get<manager::ApplyValues>(checked));
    for (const PlannedCall& planned : plan) {
      if (planned.call == ApplyCall::ResetWbu) continue;
      const BridgeValue& value = valueNamed(describeCall(planned, record).name);
      if (const auto problem = value.unsendable(planned.value, passwordLength)) {
        throw CliError(ExitCode::Usage, where + ": " + value.describe() + ": " + *problem + unwritten);
      }
    }
    return plan;
  }

  // The value a refusal of the dialog's checks is about, where its box says which, as "name: ".
  static std::string refusedValue(manager::InputControl box) {
    switch (box) {
      case manager::InputControl::StationNameBox:
        return valueNamed("station-name").describe() + ": ";
      case manager::InputControl::ServiceAreaBox:
        return valueNamed("essid").describe() + ": ";
      default:
        return {};
    }
  }

  CLI::App* save_ = nullptr;
  CLI::App* apply_ = nullptr;
  std::string bridge_;
  std::string file_;
  bool showKeys_ = false;
  bool dryRun_ = false;
  bool keys_ = false;
  bool identity_ = false;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeConfigCommand() { return std::make_unique<ConfigCommand>(); }

}  // namespace wbu::cli
