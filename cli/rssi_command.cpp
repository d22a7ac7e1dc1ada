#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text.h"
#include "files/append_file.h"

namespace wbu::cli {
namespace {

// The retval of the GetRSSI_ methods.
constexpr INT kAccepted = 0;
constexpr INT kRefused = 1;

constexpr std::chrono::seconds kPeriod{1};

struct Levels {
  INT min = 0, average = 0, max = 0, count = 0;

  // The count is unsigned 32-bit on the wire and crosses the interface as an INT: 2^31 packets and
  // more arrive negative.
  std::uint32_t packets() const { return static_cast<std::uint32_t>(count); }
};

struct Statistics {
  INT last = 0;
  Levels window;
  Levels longTerm;
};

// "2027-01-01T09:30:00.250Z": UTC to the millisecond, from the calendar of the standard library
// rather than a system's gmtime.
std::string isoUtcMilliseconds(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto milliseconds = floor<std::chrono::milliseconds>(time);
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss clock(milliseconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

// The samples of --csv FILE, appended a line each as they are read, so that a run cut short leaves
// whole lines: the time, then the nine values in the order GetRSSI_GetStats gives them. FILE is
// opened as the trace is, so that a link someone else put in its place cannot send the lines
// elsewhere.
class CsvLog {
 public:
  static constexpr std::string_view kHeading =
      "time,last,long_term_count,long_term_min,long_term_avg,long_term_max,"
      "window_count,window_min,window_avg,window_max\n";

  // Opened before the scan, so that a file that cannot be written changes nothing on the bridge.
  explicit CsvLog(const std::string& name) : name_(name) {
    if (const std::optional<std::string> problem = file_.open(pathFromUtf8(name))) {
      throw CliError(ExitCode::File, "cannot open " + printable(name) + " to append to it: " + *problem);
    }
    if (file_.sizeWhenOpened() == 0) write(kHeading);
  }

  void append(std::chrono::system_clock::time_point time, const Statistics& statistics) {
    const Levels& longTerm = statistics.longTerm;
    const Levels& window = statistics.window;
    std::string line = isoUtcMilliseconds(time);
    for (const std::int64_t value :
         {std::int64_t{statistics.last}, std::int64_t{longTerm.packets()}, std::int64_t{longTerm.min},
          std::int64_t{longTerm.average}, std::int64_t{longTerm.max}, std::int64_t{window.packets()},
          std::int64_t{window.min}, std::int64_t{window.average}, std::int64_t{window.max}}) {
      line += "," + std::to_string(value);
    }
    write(line + "\n");
  }

 private:
  void write(std::string_view text) {
    if (const int error = file_.append(text); error != 0) {
      throw CliError(ExitCode::File, "cannot append to " + printable(name_) + ": " + std::strerror(error));
    }
  }

  std::string name_;
  platform::AppendFile file_;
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
    command
        .add_option("--csv", csv_,
                    "Append a line for each reading to FILE (time in UTC, then the nine figures), with a "
                    "heading when FILE is new or empty")
        ->type_name("FILE");
  }

  void run(Context& context) override {
    BridgeTargets targets(context, bridge_);
    if ((watch_ || csv_) && targets.many()) {
      throw CliError(ExitCode::Usage, std::string(watch_ ? "--watch" : "--csv") +
                                          " follows one bridge: give one BRIDGE, not a list or a selector");
    }
    std::optional<CsvLog> log;
    if (csv_) log.emplace(*csv_);
    IWbuTalk& talk = context.talk();
    targets.forEach(json_, [&](const BridgeIdentity& bridge, BridgeOutput& output) {
      gather(context, talk, bridge, output, log ? &*log : nullptr);
    });
  }

 private:
  void gather(Context& context, IWbuTalk& talk, const BridgeIdentity& bridge, BridgeOutput& output,
              CsvLog* log) const {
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
        const auto arrived = std::chrono::system_clock::now();
        // Shown first: a file that fails takes no reading from the screen.
        show(output, statistics);
        if (log) log->append(arrived, statistics);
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
    return Json{
        {"min", levels.min}, {"avg", levels.average}, {"max", levels.max}, {"count", levels.packets()}};
  }

  static std::string levelsText(const Levels& levels) {
    return "min/avg/max " + std::to_string(levels.min) + "/" + std::to_string(levels.average) + "/" +
           std::to_string(levels.max) + " count " + std::to_string(levels.packets());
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
  std::optional<std::string> csv_;
};

}  // namespace

std::unique_ptr<Command> makeRssiCommand() { return std::make_unique<RssiCommand>(); }

}  // namespace wbu::cli
