#include <chrono>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace wbu::cli {
namespace {

// The retval of the GetRSSI_ methods.
constexpr INT kAccepted = 0;
constexpr INT kRefused = 1;

constexpr std::chrono::seconds kPeriod{1};

struct Levels {
  INT min = 0, average = 0, max = 0, count = 0;
};

struct Statistics {
  INT last = 0;
  Levels window;
  Levels longTerm;
};

// Signal statistics exist only while switched on, and switching them on changes the bridge's
// state: whatever happens, wbu switches them off again before it ends.
class RssiCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    command.add_flag("--watch", watch_,
                     "Print a line every second until Ctrl-C, instead of one after a second");
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    if (watch_ && targets.many()) {
      throw CliError(ExitCode::Usage,
                     "--watch follows one bridge: give one BRIDGE, not a list or a selector");
    }
    targets.forEach(json_, [&](const BridgeIdentity& bridge, BridgeOutput& output) {
      gather(context, talk, bridge, output);
    });
  }

 private:
  void gather(Context& context, IWbuTalk& talk, const BridgeIdentity& bridge, BridgeOutput& output) const {
    // Started before the statistics are, so that no Ctrl-C can leave them switched on; even a
    // single reading waits a period for the bridge to gather.
    const std::unique_ptr<Pacer> pacer = context.io.pace();

    INT outcome = kAccepted;
    call(talk.GetRSSI_Enable(bridge.index, &outcome));
    expect(outcome, bridge, "the request to start its signal statistics");
    try {
      for (bool more = true; more;) {
        pacer->awaitTick(kPeriod);
        if (pacer->stopRequested()) break;
        Statistics statistics;
        call(talk.GetRSSI_GetStats(bridge.index, &statistics.last, &statistics.longTerm.count,
                                   &statistics.longTerm.min, &statistics.longTerm.average,
                                   &statistics.longTerm.max, &statistics.window.count, &statistics.window.min,
                                   &statistics.window.average, &statistics.window.max, &outcome));
        expect(outcome, bridge, "the request for its signal statistics");
        show(output, statistics);
        more = watch_;
      }
    } catch (const CliError&) {
      INT ignored = 0;
      talk.GetRSSI_Disable(bridge.index, &ignored);  // the first failure is the one to report
      throw;
    }
    call(talk.GetRSSI_Disable(bridge.index, &outcome));
    expect(outcome, bridge, "the request to stop its signal statistics");
  }

  // The methods fail only for an index the component does not know.
  static void call(HRESULT result) {
    if (result != S_OK) {
      throw CliError(ExitCode::Internal, "the component refused a signal statistics request");
    }
  }

  static void expect(INT outcome, const BridgeIdentity& bridge, std::string_view request) {
    if (outcome == kRefused) {
      throw CliError(ExitCode::Refused,
                     describe(bridge) + ": this bridge's firmware offers no signal statistics");
    }
    if (outcome != kAccepted) throw noAnswer(bridge, request);
  }

  static Json levelsJson(const Levels& levels) {
    return Json{{"min", levels.min}, {"avg", levels.average}, {"max", levels.max}, {"count", levels.count}};
  }

  static std::string levelsText(const Levels& levels) {
    return "min/avg/max " + std::to_string(levels.min) + "/" + std::to_string(levels.average) + "/" +
           std::to_string(levels.max) + " count " + std::to_string(levels.count);
  }

  // One line each time, so that a watch reads as a log (JSON: one object a line).
  void show(BridgeOutput& output, const Statistics& statistics) const {
    if (json_) {
      output.jsonLine(Json{{"last", statistics.last},
                           {"window", levelsJson(statistics.window)},
                           {"long-term", levelsJson(statistics.longTerm)}});
    } else {
      output.out << "last " << statistics.last << "  window " << levelsText(statistics.window)
                 << "  long-term " << levelsText(statistics.longTerm) << '\n';
    }
    output.out << std::flush;
  }

  std::string bridge_;
  bool watch_ = false;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeRssiCommand() { return std::make_unique<RssiCommand>(); }

}  // namespace wbu::cli
