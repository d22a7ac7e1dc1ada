#include <algorithm>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text.h"
#include "cli/value_table.h"

namespace wbu::cli {
namespace {

// Writes what differs and then restarts the unit, as the manager's Apply does: a bridge takes new
// network settings only when it starts.
class SetCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    command.add_option(
        "NAME=VALUE", assignments_,
        "New values by short name, such as channel=6 or \"rates=1 2 5 11\"; the names: " + shortNames());
    command
        .add_option("--path", pathAssignments_,
                    "A new value by its path, such as \"lan0/hardware/antenna diversity=1\"")
        ->type_name("PATH=VALUE")
        ->allow_extra_args(false);  // one each time, so that names may follow
    command.add_flag(
        "--no-reset", noReset_,
        "Do not restart the bridge afterwards; it then takes new network settings at its next start");
    password_.declare(command);
  }

  void run(Context& context) override {
    const std::vector<Change> changes = requested();
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    if (const Secret* known = passwords.known()) fitOneRequest(changes, *known);
    targets.forEach(false, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      const Secret& password = passwords.of(identity);
      fitOneRequest(changes, password);
      const AuthenticatedBridge bridge(talk, identity, password);
      change(talk, bridge, changes, output.out);
    });
  }

 private:
  struct Change {
    const BridgeValue* value;
    std::string_view label;  // as the assignment named it: short name or path
    std::string text;
    com::Bstr wide;
  };

  // Every assignment checked before any traffic: known, writable, given once, UTF-8, and taken by
  // the configuration dialog's rule for the value.
  std::vector<Change> requested() const {
    std::vector<Change> changes;
    const auto add = [&changes](const std::string& assignment, bool byPath) {
      const std::size_t equals = assignment.find('=');
      if (equals == std::string::npos) {
        throw CliError(ExitCode::Usage, "expected " + std::string(byPath ? "PATH=VALUE" : "NAME=VALUE") +
                                            ", not " + printable(assignment));
      }
      const std::string_view key = std::string_view(assignment).substr(0, equals);
      const BridgeValue& value = byPath ? valueAtPath(key) : valueNamed(key);
      const std::string_view label = byPath ? value.path : value.name;
      if (!value.writable()) {
        throw CliError(
            ExitCode::Usage,
            std::string(label) + " can be read but not written: the interface has no method for it");
      }
      if (std::ranges::any_of(changes, [&value](const Change& change) { return change.value == &value; })) {
        throw CliError(ExitCode::Usage, value.describe() + " is given more than once");
      }
      const std::string given = assignment.substr(equals + 1);
      if (!utf16FromUtf8(given)) {
        throw CliError(ExitCode::Usage, "the new " + std::string(label) + " is not UTF-8 text");
      }
      // What the configuration dialog would write: its refusals stop the run here, and an
      // accepted value is sent, and compared, in the dialog's form.
      std::string text = value.checked(given);
      com::Bstr wide(utf16FromUtf8(text).value());
      changes.push_back({&value, label, std::move(text), std::move(wide)});
    };
    for (const std::string& assignment : assignments_) add(assignment, false);
    for (const std::string& assignment : pathAssignments_) add(assignment, true);
    if (changes.empty()) {
      throw CliError(ExitCode::Usage, "nothing to set: give NAME=VALUE or --path PATH=VALUE");
    }
    return changes;
  }

  // Each write with the password in one request, as the component sends it; it would not send a
  // longer one at all, which would read as the bridge's refusal. Throws CliError(Usage).
  static void fitOneRequest(const std::vector<Change>& changes, const Secret& password) {
    const std::size_t passwordLength = PasswordBstr(password).length();
    for (const Change& change : changes) {
      if (const auto problem = change.value->unsendable(change.text, passwordLength)) {
        throw CliError(ExitCode::Usage, change.value->describe() + ": " + *problem);
      }
    }
  }

  void change(IWbuTalk& talk, const AuthenticatedBridge& bridge, const std::vector<Change>& changes,
              std::ostream& out) const {
    std::vector<std::string> current;
    for (const Change& change : changes) current.push_back(change.value->read(talk, bridge));

    Table report;
    std::string written;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const Change& change = changes[i];
      const bool differs = current[i] != change.text;
      if (differs && !change.value->write(talk, bridge, change.wide)) {
        throw CliError(ExitCode::Refused,
                       describe(bridge.identity()) + " refused the new " + change.value->describe() + "; " +
                           (written.empty() ? "nothing was written" : "written before it: " + written) +
                           "; the bridge was not restarted");
      }
      if (differs) written += (written.empty() ? "" : ", ") + std::string(change.label);
      report.addRow({std::string(change.label), outcome(*change.value, current[i], change.text, differs)});
    }
    report.write(out);

    if (noReset_) {
      out << describe(bridge.identity())
          << " was not restarted (--no-reset): it takes new network settings at its next start\n";
      return;
    }
    restart(talk, bridge, out, kRestartsForSettings);
  }

  // A WEP key's old and new text stay off the screen.
  static std::string outcome(const BridgeValue& value, const std::string& old, const std::string& text,
                             bool differs) {
    if (value.isKey()) return differs ? "changed" : "unchanged";
    return differs ? old + " -> " + text : text + " (unchanged)";
  }

  std::string bridge_;
  std::vector<std::string> assignments_;
  std::vector<std::string> pathAssignments_;
  bool noReset_ = false;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeSetCommand() { return std::make_unique<SetCommand>(); }

}  // namespace wbu::cli
