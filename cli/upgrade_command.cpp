#include <algorithm>

#include "cli/bridges.h"
#include "cli/commands.h"
#include "cli/component_upgrade.h"
#include "cli/image_inspection.h"
#include "cli/image_text.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

constexpr std::size_t kBarWidth = 40;

// One component's progress: a bar redrawn in place on a terminal, else a line for each new
// percentage. Percentages of a last partial block run past 100, and are shown as 100.
class Progress {
 public:
  Progress(std::ostream& out, bool terminal, std::string label)
      : out_(out), terminal_(terminal), label_(std::move(label)) {}

  void show(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == shown_) return;
    shown_ = percent;
    if (terminal_) {
      const std::size_t filled = kBarWidth * static_cast<std::size_t>(percent) / 100;
      out_ << '\r' << label_ << " [" << std::string(filled, '#') << std::string(kBarWidth - filled, '-')
           << "] " << percent << '%';
      open_ = true;
    } else {
      out_ << label_ << ": " << percent << "%\n";
    }
    out_ << std::flush;
  }

  // Ends the bar's line, so that what follows starts on its own.
  void finish() {
    if (open_) out_ << '\n' << std::flush;
    open_ = false;
  }

  ~Progress() { finish(); }

 private:
  std::ostream& out_;
  bool terminal_;
  std::string label_;
  int shown_ = -1;
  bool open_ = false;
};

// The calling order of the upgrade methods, component by component, then a restart. The image is
// checked here first, so that a damaged one is refused before anything goes to the bridge, and
// its tree names the components where it can.
class UpgradeCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    command.add_option("FILE", image_, "The firmware image (.rmu)")->required();
    command.add_flag("--yes", yes_, "Do not ask for confirmation (needed without a terminal)");
    password_.declare(command);
  }

  void run(Context& context) override {
    const std::string file = printable(image_);
    const ImageInspection inspection = inspectImage(pathFromUtf8(image_));
    if (const std::vector<std::string> faults = inspection.faults(); !faults.empty()) {
      throw CliError(ExitCode::Image, file + " cannot be used: " + faults.front() + "; nothing was sent");
    }

    IWbuTalk& talk = context.talk();
    const AuthenticatedBridge bridge(context.scan, bridge_,
                                     password_.obtain(context.io.prompt, passwordQuestion(bridge_)));
    const std::string name = describe(bridge.identity());
    context.io.out << "Do not switch " << name << " off until its upgrade has finished.\n" << std::flush;
    if (!yes_) {
      const std::optional<bool> confirmed =
          context.io.confirmation.confirm("Upgrade the firmware of " + name + " from " + file + "? [y/N] ");
      if (!confirmed) {
        throw CliError(ExitCode::Usage, "no terminal to confirm on: give --yes to upgrade " + name);
      }
      if (!*confirmed) throw CliError(ExitCode::Cancelled, "cancelled: " + name + " keeps its firmware");
    }

    {
      // Ctrl-C is held back from here on and taken between calls, so that the clean-up runs.
      const std::unique_ptr<Pacer> interrupt = context.io.pace();
      ComponentUpgrade upgrade(talk, bridge);
      Exchange exchange{context.io, upgrade, *interrupt, name};
      exchange.run(image_, inspection.tree->root);
    }
    restart(talk, bridge, context.io.out, "restarts now with the new firmware");
  }

 private:
  // One run of the calling order; throws CliError for every way it ends early.
  struct Exchange {
    Io& io;
    ComponentUpgrade& upgrade;
    Pacer& interrupt;
    const std::string& name;
    bool sent = false;  // whether the bridge has accepted anything yet

    void run(const std::string& image, const protocol::TreeNode& tree) {
      const ComponentUpgrade::Prepared prepared = upgrade.prepare(pathFromUtf8(image));
      if (prepared.result != UpgradeResult::Ready) fail(prepared.result, "");
      io.out << name << " takes " << prepared.components
             << (prepared.components == 1 ? " component" : " components") << '\n';
      const auto known = knownComponents(tree, static_cast<std::size_t>(prepared.components));
      for (int c = 0; c < prepared.components; ++c) {
        std::string label = "component " + std::to_string(c + 1) + "/" + std::to_string(prepared.components);
        if (const auto& record = known[static_cast<std::size_t>(c)]) label += " " + componentLabel(*record);
        checkInterrupt("before " + label);
        expect(upgrade.announce(c), UpgradeResult::AnnouncementAccepted, label);
        sent = true;
        Progress progress(io.out, io.terminal, label);
        for (;;) {
          checkInterrupt("during " + label);
          const auto [result, percent] = upgrade.upload(c);
          if (result == UpgradeResult::ComponentComplete) break;
          expect(result, UpgradeResult::BlockSent, label);
          progress.show(percent);
        }
        progress.show(100);
        progress.finish();
        expect(upgrade.confirm(), UpgradeResult::ChecksumAccepted, label);
      }
    }

    void expect(UpgradeResult result, UpgradeResult wanted, const std::string& label) const {
      if (result != wanted) fail(result, label);
    }

    [[noreturn]] void fail(UpgradeResult result, const std::string& label) const {
      std::string message = "upgrade of " + name + " stopped";
      if (!label.empty()) message += " at " + label;
      message += ": " + std::string(describe(result));
      if (exitCodeOf(result) == ExitCode::Internal) {
        message += " (result " + std::to_string(static_cast<int>(result)) + ")";
      }
      throw CliError(exitCodeOf(result), message + outcome());
    }

    // `when` says where the upgrade is: "before component 2/3".
    void checkInterrupt(const std::string& when) const {
      if (interrupt.stopRequested()) {
        throw CliError(ExitCode::Cancelled, "upgrade of " + name + " interrupted " + when + outcome());
      }
    }

    std::string outcome() const {
      return sent ? "; it was not restarted and may hold an incomplete upgrade: run the upgrade again"
                  : "; nothing was uploaded and it was not restarted";
    }
  };

  std::string bridge_;
  std::string image_;
  bool yes_ = false;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeUpgradeCommand() { return std::make_unique<UpgradeCommand>(); }

}  // namespace wbu::cli
