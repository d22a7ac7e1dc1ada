#include "cli/bridges.h"
#include "cli/commands.h"
#include "cli/identity_output.h"

namespace wbu::cli {
namespace {

class ScanCommand final : public Command {
 public:
  void declare(CLI::App& command) override { addJsonFlag(command, json_); }

  void run(Context& context) override {
    const auto& bridges = context.scan.bridges();
    std::ostream& out = context.io.out;
    if (json_) {
      Json list = Json::array();
      for (const BridgeIdentity& bridge : bridges) list.push_back(identityJson(bridge));
      writeJson(out, list);
    } else if (bridges.empty()) {
      out << "no bridges found\n";
    } else {
      writeIdentityTable(out, bridges);
    }
  }

 private:
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeScanCommand() { return std::make_unique<ScanCommand>(); }

}  // namespace wbu::cli
