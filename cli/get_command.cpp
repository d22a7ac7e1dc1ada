#include <algorithm>
#include <optional>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/value_table.h"

namespace wbu::cli {
namespace {

constexpr const char* kHiddenKey = "(hidden, --show-keys)";

class GetCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    command.add_option("NAME", names_,
                       "Values by short name, all of them when none is named: " + shortNames());
    command
        .add_option("--path", paths_,
                    "A value by its path SECTION/GROUP/NAME, such as \"lan0/hardware/antenna diversity\"")
        ->type_name("PATH")
        ->allow_extra_args(false);  // one each time, so that names may follow
    command.add_flag("--show-keys", showKeys_, "Read and show the WEP keys, which are hidden otherwise");
    password_.declare(command);
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    const std::vector<Item> items = requested();
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    targets.forEach(json_, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      const AuthenticatedBridge bridge(talk, identity, passwords.of(identity));
      // Hidden keys are not even read: they never reach this process.
      std::vector<std::optional<std::string>> values;
      for (const Item& item : items) {
        values.push_back(item.value->isKey() && !showKeys_ ? std::nullopt
                                                           : std::optional(item.value->read(talk, bridge)));
      }

      if (json_) {
        Json object = Json::object();
        for (std::size_t i = 0; i < items.size(); ++i) {
          object[items[i].label] = values[i] ? Json(*values[i]) : Json(nullptr);
        }
        output.json(object);
        return;
      }
      Table table;
      for (std::size_t i = 0; i < items.size(); ++i) {
        table.addRow({items[i].label, values[i].value_or(kHiddenKey)});
      }
      table.write(output.out);
    });
  }

 private:
  struct Item {
    // Not owned: it points at the table entry itself, and add() relies on that address to
    // recognise a value.
    const BridgeValue* value;
    std::string label;  // the short name, or the path for --path
  };

  // In the order given, each value once; unknown names end the run before any traffic.
  std::vector<Item> requested() const {
    std::vector<Item> items;
    const auto add = [&items](const BridgeValue& value, std::string_view label) {
      // Compared by address, so a value asked for by short name and again by path appears once,
      // under the label it got first.
      if (std::ranges::none_of(items, [&value](const Item& item) { return item.value == &value; })) {
        items.push_back({&value, std::string(label)});
      }
    };
    // The full list stands in only when neither names nor paths are given; a single --path is
    // enough to leave it out.
    if (names_.empty() && paths_.empty()) {
      for (const BridgeValue* value : managerValues()) add(*value, value->name);
    }
    for (const std::string& name : names_) add(valueNamed(name), name);
    for (const std::string& path : paths_) {
      const BridgeValue& value = valueAtPath(path);
      // Labelled with the table's own path rather than the text typed.
      add(value, value.path);
    }
    return items;
  }

  std::string bridge_;
  std::vector<std::string> names_;
  std::vector<std::string> paths_;
  bool showKeys_ = false;
  PasswordArguments password_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeGetCommand() { return std::make_unique<GetCommand>(); }

}  // namespace wbu::cli
