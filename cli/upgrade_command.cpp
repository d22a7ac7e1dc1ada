#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/component_upgrade.h"
#include "cli/image_inspection.h"
#include "cli/image_text.h"
#include "cli/output.h"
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

// The end of one bridge's upgrade before its restart. The message names the bridge; the reason
// is the same without it, for the table that ends an upgrade of many.
class UpgradeStopped final : public CliError {
 public:
  UpgradeStopped(ExitCode code, const std::string& name, std::string reason)
      : CliError(code, "upgrade of " + name + " " + reason), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// How one bridge of many came out: nothing when it was upgraded and restarted, else why not.
struct BridgeOutcome {
  BridgeIdentity bridge;
  std::optional<std::string> failure;
};

// The calling order of the upgrade methods, component by component, then a restart. The image is
// checked here first, so that a damaged one is refused before anything goes to the bridge, and
// its tree names the components where it can. Many bridges are upgraded one after the other under
// one question, and a table of their versions before and after ends the run.
class UpgradeCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    command.add_option("FILE", image_, std::string("The firmware image (.rmu). ") + kFileFirstHelp)
        ->required();
    addBridgeArgument(command, bridge_);
    command.add_flag("--yes", yes_, "Do not ask for confirmation (needed without a terminal)");
    password_.declare(command);
  }

  void run(Context& context) override {
    settleFileOrder(image_, bridge_);
    const std::string file = printable(image_);
    const ImageInspection inspection = inspectImage(pathFromUtf8(image_));
    if (const std::vector<std::string> faults = inspection.faults(); !faults.empty()) {
      throw CliError(ExitCode::Image, file + " cannot be used: " + faults.front() + "; nothing was sent");
    }

    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    // Many bridges: one question for all of them, and every password asked for before the first
    // upgrade, since from then until the last bridge Ctrl-C is held back and taken between calls.
    std::unique_ptr<Pacer> held;
    if (targets.many()) {
      std::string names;
      for (const BridgeIdentity& bridge : targets.bridges()) {
        names += (names.empty() ? "" : ", ") + describe(bridge);
      }
      context.io.out << "Do not switch " << names << " off until their upgrades have finished.\n"
                     << std::flush;
      confirm(context, names, file, "keep their firmware");
      for (const BridgeIdentity& bridge : targets.bridges()) passwords.of(bridge);
      held = context.io.pace();
    }

    std::vector<BridgeOutcome> outcomes;
    bool interrupted = false;
    const auto body = [&](const BridgeIdentity& identity, BridgeOutput& output) {
      try {
        upgrade(context, talk, identity, passwords.of(identity), held.get(), inspection.tree->root,
                output.out);
        outcomes.push_back({identity, std::nullopt});
      } catch (const UpgradeStopped& stopped) {
        interrupted = interrupted || stopped.code() == ExitCode::Cancelled;
        outcomes.push_back({identity, stopped.reason()});
        throw;
      } catch (const CliError& error) {
        outcomes.push_back({identity, error.what()});
        throw;
      }
    };
    try {
      targets.forEach(false, body, BridgeTargets::Layout::Blocks,
                      [&](std::ostream& out) { writeVersions(out, context.scan, outcomes); });
    } catch (const CliError& error) {
      if (!interrupted || error.code() != ExitCode::SomeFailed) throw;
      throw CliError(ExitCode::Cancelled, std::string("Ctrl-C stopped the upgrades: ") + error.what());
    }
  }

 private:
  // `held` holds Ctrl-C back for an upgrade of many; without it the bridge's own upgrade holds it
  // back from its first upgrade call to its last, as an upgrade of one bridge always has.
  void upgrade(Context& context, IWbuTalk& talk, const BridgeIdentity& identity, const Secret& password,
               Pacer* held, const protocol::TreeNode& tree, std::ostream& out) const {
    const std::string name = describe(identity);
    if (held != nullptr && held->stopRequested()) {
      throw UpgradeStopped(ExitCode::Cancelled, name, "not started: Ctrl-C came before its turn");
    }
    const AuthenticatedBridge bridge(talk, identity, password);
    if (held == nullptr) {
      out << "Do not switch " << name << " off until its upgrade has finished.\n" << std::flush;
      confirm(context, name, printable(image_), "keeps its firmware");
    }
    {
      // Ctrl-C is held back from here on and taken between calls, so that the clean-up runs.
      const std::unique_ptr<Pacer> own = held != nullptr ? nullptr : context.io.pace();
      ComponentUpgrade upgrade(talk, bridge);
      Exchange exchange{context.io, upgrade, held != nullptr ? *held : *own, name,
                        held != nullptr ? name + " " : ""};
      exchange.run(image_, tree);
    }
    restart(talk, bridge, out, "restarts now with the new firmware");
  }

  void confirm(Context& context, const std::string& names, const std::string& file,
               std::string_view kept) const {
    if (yes_) return;
    const std::optional<bool> confirmed =
        context.io.confirmation.confirm("Upgrade the firmware of " + names + " from " + file + "? [y/N] ");
    if (!confirmed) {
      throw CliError(ExitCode::Usage, "no terminal to confirm on: give --yes to upgrade " + names);
    }
    if (!*confirmed) throw CliError(ExitCode::Cancelled, "cancelled: " + names + " " + std::string(kept));
  }

  // Each bridge's firmware before, from the scan the run began with, and after, from a scan once the
  // upgraded ones have restarted: a bridge not yet back is said to be restarting, not guessed at.
  static void writeVersions(std::ostream& out, RunScan& scan, const std::vector<BridgeOutcome>& outcomes) {
    std::optional<std::string> scanFailure;
    if (std::ranges::any_of(outcomes, [](const BridgeOutcome& outcome) { return !outcome.failure; })) {
      out << "scanning for the restarted bridges\n" << std::flush;
      try {
        scan.rescan();
      } catch (const CliError& error) {
        scanFailure = error.what();
      }
    }
    Table table;
    table.addRow({"BRIDGE", "BEFORE", "AFTER"});
    for (const BridgeOutcome& outcome : outcomes) {
      const BridgeIdentity& bridge = outcome.bridge;
      std::string after;
      if (outcome.failure) {
        after = "not upgraded: " + *outcome.failure;
      } else if (scanFailure) {
        after = "restarting (" + *scanFailure + ")";
      } else {
        const auto& listed = scan.bridges();
        const auto back = std::ranges::find(listed, bridge.mac, &BridgeIdentity::mac);
        if (back == listed.end()) {
          after = "restarting (not yet back in the scan that followed the upgrades)";
        } else {
          after = back->firmware == bridge.firmware ? back->firmware + " (unchanged)" : back->firmware;
        }
      }
      table.addRow({describe(bridge), bridge.firmware, after});
    }
    table.write(out);
  }

  // One run of the calling order; throws UpgradeStopped for every way it ends early.
  struct Exchange {
    Io& io;
    ComponentUpgrade& upgrade;
    Pacer& interrupt;
    const std::string& name;
    std::string labelled;  // what each progress label starts with: the bridge, for one of many
    bool sent = false;     // whether the bridge has accepted anything yet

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
        Progress progress(io.out, io.terminal, labelled + label);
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
      std::string reason = "stopped";
      if (!label.empty()) reason += " at " + label;
      reason += ": " + std::string(describe(result));
      if (exitCodeOf(result) == ExitCode::Internal) {
        reason += " (result " + std::to_string(static_cast<int>(result)) + ")";
      }
      throw UpgradeStopped(exitCodeOf(result), name, reason + outcome());
    }

    // `when` says where the upgrade is: "before component 2/3".
    void checkInterrupt(const std::string& when) const {
      if (interrupt.stopRequested()) {
        throw UpgradeStopped(ExitCode::Cancelled, name, "interrupted " + when + outcome());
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
