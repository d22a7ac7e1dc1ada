// wbusim: plays simulated bridges on a UDP segment, for tests, demonstrations and trying the
// manager without real hardware.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/description.h"
#include "engine/engine.h"
#include "engine/generate.h"
#include "transport/udp_network.h"
#include "wbusim/control_socket.h"
#include "wbusim/posix_segment.h"

namespace {

using namespace wbu::sim;
using std::chrono::microseconds;

// Wrong input ends with 2 and a step that fails while running ends with 1: a description that
// cannot be read gives 2, a bridge port already in use gives 1. What CLI11 itself rejects while
// parsing returns CLI11's own exit code instead.
constexpr int kUsageError = 2;
constexpr int kRuntimeError = 1;

// Faults given on the command line hold for every bridge, over what a description says.
struct FaultOptions {
  // A plain flag can switch its fault on but not off: when it is left out, the description's
  // setting stays.
  bool refuseControl = false;
  // The option is kept beside its value because the value alone cannot tell a given 0 from the
  // default 0.
  CLI::Option* dropShare = nullptr;
  double dropShareValue = 0;
  CLI::Option* replyDelay = nullptr;
  double replyDelayMs = 0;
  bool duplicateReplies = false;
  bool refuseAnnouncement = false;
  std::optional<std::uint32_t> dropBlock;
  CLI::Option* dropBlockShare = nullptr;
  double dropBlockShareValue = 0;
  std::optional<std::uint32_t> refuseBlock;
  bool refuseFinalChecksum = false;

  // Call it after parsing, once the option pointers are set, because they are used without a null
  // check. count() tells an option that was given from one that was not, so --drop-share 0 clears
  // a share the description sets, while leaving the option out keeps it.
  void applyTo(Faults& faults) const {
    if (refuseControl) faults.refuseControl = true;
    if (dropShare->count() > 0) faults.dropShare = dropShareValue;
    // Fractions of a millisecond survive down to whole microseconds: 1.5 gives 1500. The largest
    // delay the option accepts, 3,600,000 ms, gives 3,600,000,000, which does not fit in 32 bits.
    if (replyDelay->count() > 0)
      faults.replyDelay = microseconds{static_cast<long long>(replyDelayMs * 1000)};
    if (duplicateReplies) faults.duplicateReplies = true;
    if (refuseAnnouncement) faults.refuseAnnouncement = true;
    if (dropBlock) faults.dropBlock = dropBlock;
    if (dropBlockShare->count() > 0) faults.dropBlockShare = dropBlockShareValue;
    if (refuseBlock) faults.refuseBlock = refuseBlock;
    if (refuseFinalChecksum) faults.refuseFinalChecksum = true;
  }
};

void printTable(const std::vector<BridgeConfig>& bridges) {
  // The widths here and in the row format below must stay the same, or the columns drift apart.
  // Text longer than its column is not cut but pushes the rest to the right, so the faults, whose
  // length varies, come last and unpadded.
  std::printf("%-10s  %-12s  %-15s  %-17s  %-20s  %-4s  %-8s  %s\n", "id", "serial", "ip", "mac", "station",
              "form", "firmware", "faults");
  for (const auto& bridge : bridges) {
    std::printf("%-10s  %-12s  %-15s  %-17s  %-20s  %-4d  %-8s  %s\n", formatId(bridge.id).c_str(),
                bridge.serial.c_str(), formatIp(bridge.ip).c_str(), formatMac(bridge.mac).c_str(),
                bridge.station.c_str(), static_cast<int>(bridge.form),
                formatFirmware(bridge.firmware()).c_str(), describeFaults(bridge.faults).c_str());
  }
}

// Answers until a stop signal: each reply leaves when its delay has passed, and the wait for
// the next datagram never outlasts the earliest pending reply. Control connections are served
// between datagrams, without waiting on their clients.
void serve(Engine& engine, PosixSegment& segment, ControlSocket* controlSocket, Control& control) {
  using Clock = std::chrono::steady_clock;
  // Reply times, connection deadlines and the times handed to the engine are all microseconds
  // since this point, on a clock that does not go back, so they can be compared with each other.
  const auto start = Clock::now();
  const auto now = [start] { return std::chrono::duration_cast<microseconds>(Clock::now() - start); };
  // Commands run on this thread, called from the control socket's serve, so a command and a
  // datagram are handled in turn and need no lock between them.
  const auto execute = [&](std::string_view command) { return control.execute(command, now()); };
  std::vector<pollfd> watched;
  std::multimap<microseconds, std::vector<std::uint8_t>> pending;  // equal times keep their order
  // The clock is read once for each datagram, so all its replies count their delay from the same
  // moment: heard at 2,000,000 with a delay of 1,500, a reply is due at 2,001,500. Nothing is sent
  // here, even without a delay; the top of the loop does that.
  const auto answer = [&](const std::vector<std::uint8_t>& datagram) {
    const microseconds heard = now();
    for (auto& reply : engine.handle(datagram, heard))
      pending.emplace(heard + reply.delay, std::move(reply.bytes));
  };
  // With no reply waiting for its time, the next request is received directly, as fast as the
  // socket allows; the wait, which also sees stop requests, comes when none arrives within
  // 0.1 s and at least every kMaxTakenWithoutWait datagrams.
  constexpr int kMaxTakenWithoutWait = 64;
  int takenWithoutWait = 0;
  for (;;) {
    const microseconds current = now();
    // The map is ordered by due time, so the first entry is the earliest and the loop can stop at
    // the first one still in the future. A reply without delay queued in the last pass is already
    // due here.
    while (!pending.empty() && pending.begin()->first <= current) {
      segment.send(pending.begin()->second);
      pending.erase(pending.begin());
    }
    // The direct receive may block for 0.1 s, which would hold up a queued reply, so it is tried
    // only when nothing is pending. The cap matters under steady traffic, when the receive keeps
    // succeeding and neither stop signals nor control clients would be looked at.
    if (pending.empty() && takenWithoutWait < kMaxTakenWithoutWait) {
      if (const auto datagram = segment.receive()) {
        ++takenWithoutWait;
        answer(*datagram);
        // Back to the top, so that the replies just queued go out before the next datagram is
        // taken.
        continue;
      }
    }
    takenWithoutWait = 0;
    std::optional<microseconds> wakeAt;
    if (!pending.empty()) wakeAt = pending.begin()->first;
    // The list is built anew for each wait, because connections open, close and change what they
    // wait for between passes.
    watched.clear();
    if (controlSocket != nullptr) {
      // The wait must end at the earlier of the next reply and the oldest connection's deadline.
      // With a reply due at 900 and a deadline at 700 it ends at 700; without a reply the deadline
      // stands alone; with neither, the wait has no limit.
      controlSocket->addPollDescriptors(watched);
      if (const auto deadline = controlSocket->nextDeadline())
        wakeAt = std::min(wakeAt.value_or(*deadline), *deadline);
    }
    switch (segment.wait(wakeAt ? std::optional(*wakeAt - current) : std::nullopt, watched)) {
      case PosixSegment::Event::StopRequested:
        // Replies whose delay has not passed yet are dropped with the queue.
        return;
      case PosixSegment::Event::Datagram:
        // The read can still come back empty, and then the loop simply goes on.
        if (const auto datagram = segment.receive()) answer(*datagram);
        break;
      case PosixSegment::Event::TimedOut:  // perhaps a control connection's deadline
      case PosixSegment::Event::Watched:
        // The clock is read again because the wait may have taken long, and deadlines are judged
        // by this time. A wake-up meant for a pending reply also comes through here, which costs
        // little since serve does not wait.
        if (controlSocket != nullptr) controlSocket->serve(execute, now());
        break;
    }
  }
}

}  // namespace

// wbusim ctl: one command to a running wbusim, its answer on standard output.
int runControlClient(const std::string& socketPath, const std::vector<std::string>& words) {
  std::string command;
  try {
    // The words are checked before any connection is made, so a malformed command is a usage error
    // and does not reach the running wbusim.
    command = controlCommand(words);
  } catch (const std::invalid_argument& error) {
    std::cerr << "wbusim ctl: " << error.what() << "\n";
    return kUsageError;
  }
  try {
    const ControlOutcome outcome = readControlAnswer(sendControlCommand(socketPath, command));
    // A command that the running wbusim refuses ends with the same status as a failed connection;
    // the text on standard error tells them apart.
    if (!outcome.ok) {
      std::cerr << "wbusim ctl: " << outcome.text << "\n";
      return kRuntimeError;
    }
    std::cout << outcome.text;
  } catch (const std::runtime_error& error) {
    std::cerr << "wbusim ctl: " << error.what() << "\n";
    return kRuntimeError;
  }
  return EXIT_SUCCESS;
}

// The order matters: parse, branch off to the ctl client, load or generate the bridges, lay the
// command line's faults over them, fill the engine, and only then open sockets. Input errors are
// thus reported before a port is bound.
int main(int argc, char** argv) {
  CLI::App app{"wbusim - simulated wireless LAN bridges on a UDP segment", "wbusim"};
  app.set_version_flag("--version", "wbusim " TARNWELL_VERSION, "Print wbusim's version and exit");
  std::string configPath;
  int count = 0;
  std::uint32_t seed = 1;
  bool quiet = false;
  bool verbose = false;
  // CLI11 writes into these variables while parsing, so they must live in main until CLI11_PARSE
  // has run.
  FaultOptions faults;

  auto* config =
      app.add_option("--config", configPath, "Serve the bridges of a JSON description (docs/simulator.md)")
          ->check(CLI::ExistingFile);
  auto* countOption = app.add_option("--count", count, "Serve N generated bridges")
                          ->check(CLI::Range(0, kMaxGeneratedBridges));
  config->excludes(countOption);
  // Without --count this option is a parse error, because a description brings its own seed.
  app.add_option("--seed", seed, "Seed of the generated bridges and of the drop faults (default 1)")
      ->needs(countOption);
  app.add_flag("--quiet", quiet, "Do not print the table of bridges at start");
  app.add_flag("--verbose", verbose, "Print one line for each request heard");
  app.add_flag("--refuse-control", faults.refuseControl, "Every bridge refuses control requests");
  faults.dropShare =
      app.add_option("--drop-share", faults.dropShareValue,
                     "Every bridge loses this share (0 to 1) of the datagrams it hears and sends")
          ->check(CLI::Range(0.0, 1.0));
  faults.replyDelay = app.add_option("--reply-delay-ms", faults.replyDelayMs,
                                     "Every bridge delays its replies by this many ms")
                          ->check(CLI::Range(0.0, 3600.0 * 1000.0));
  app.add_flag("--duplicate-replies", faults.duplicateReplies, "Every bridge sends each reply twice");
  app.add_flag("--refuse-announcement", faults.refuseAnnouncement,
               "Every bridge refuses firmware component announcements");
  // The target stays empty when the option is not given, so no number has to stand for no block; 0
  // is rejected while parsing.
  app.add_option("--drop-block", faults.dropBlock,
                 "Every bridge leaves block N of each component unheard the first time it arrives")
      ->check(CLI::Range(std::uint32_t{1}, std::numeric_limits<std::uint32_t>::max()));
  faults.dropBlockShare =
      app.add_option("--drop-block-share", faults.dropBlockShareValue,
                     "Every bridge leaves this share (0 to 1) of the uploaded blocks unheard")
          ->check(CLI::Range(0.0, 1.0));
  app.add_option("--refuse-block", faults.refuseBlock, "Every bridge refuses block N of each component")
      ->check(CLI::Range(std::uint32_t{1}, std::numeric_limits<std::uint32_t>::max()));
  app.add_flag("--refuse-final-checksum", faults.refuseFinalChecksum,
               "Every bridge answers each final checksum as a mismatch");
  std::string controlPath;
  app.add_option("--control", controlPath,
                 "Take commands on a UNIX socket at this path while serving (see wbusim ctl)");
  auto* ctl = app.add_subcommand("ctl", "Send one command to a running wbusim's control socket");
  std::string ctlSocket;
  std::vector<std::string> ctlWords;
  ctl->add_option("socket", ctlSocket, "The path given to the running wbusim's --control")->required();
  ctl->add_option(
         "command", ctlWords,
         "list | add BRIDGE_JSON | remove BRIDGE | faults BRIDGE FAULTS_JSON | signal BRIDGE LEVELS\n"
         "BRIDGE: an id such as 0x0C360021 or an IP address; LEVELS: a level, a JSON list or object, or off")
      ->required();
  app.footer(
      "Endpoint: by default the bridges bind UDP port 20035 on every address and answer to\n"
      "255.255.255.255:20035. WBU_ENDPOINT=BROADCAST:HOST_PORT:BRIDGE_PORT moves them: they bind\n"
      "BRIDGE_PORT and answer to BROADCAST:HOST_PORT. On one machine use the loopback segment:\n"
      "  WBU_ENDPOINT=127.255.255.255:20035:20036 wbusim --count 3");
  CLI11_PARSE(app, argc, argv);
  // This comes before the check for --config or --count, because the client serves no bridges and
  // needs neither.
  if (*ctl) return runControlClient(ctlSocket, ctlWords);

  // What counts is whether an option was given, not its value, so --count 0 passes.
  if (config->count() == 0 && countOption->count() == 0) {
    std::cerr << "wbusim: give --config FILE or --count N (see --help)\n";
    return kUsageError;
  }
  const auto endpoint = wbu::transport::endpointFromEnvironment();
  if (!endpoint) {
    std::cerr << "wbusim: " << wbu::transport::kEndpointVariable << "=\""
              << std::getenv(wbu::transport::kEndpointVariable)
              << "\" is not BROADCAST:HOST_PORT:BRIDGE_PORT (for example 127.255.255.255:20035:20036)\n";
    return kUsageError;
  }

  Description description;
  try {
    description = config->count() > 0 ? readDescriptionFile(configPath)
                                      : Description{seed, generateBridges(count, seed)};
  } catch (const DescriptionError& error) {
    std::cerr << "wbusim: " << error.what() << "\n";
    return kUsageError;
  }
  // Done before the bridges are added and printed, so that the engine and the table show the same
  // faults.
  for (auto& bridge : description.bridges) faults.applyTo(bridge.faults);

  Engine engine(description.seed);
  try {
    for (const auto& bridge : description.bridges) engine.add(bridge);
  } catch (const std::invalid_argument& error) {
    std::cerr << "wbusim: " << error.what() << "\n";
    return kUsageError;
  }
  if (verbose) {
    engine.setRequestLog([](std::string_view line) {
      std::cout << line << std::endl;  // flushed: the log is watched while it runs
    });
  }

  Control control(engine, description.seed, description.bridges.size());
  try {
    // The segment is opened before the control socket. If the bridge port is already taken, the
    // constructor throws here, and a control socket that a running wbusim has at the same path is
    // not replaced.
    PosixSegment segment(*endpoint);
    std::optional<ControlSocket> controlSocket;
    if (!controlPath.empty()) controlSocket.emplace(controlPath);
    // Printed once both sockets are open, so whoever waits for the serving line, which is flushed,
    // can start sending when it appears.
    if (!quiet) printTable(description.bridges);
    const auto served = description.bridges.size();
    std::cout << "wbusim: serving " << served << (served == 1 ? " bridge" : " bridges") << " on "
              << wbu::transport::dottedAddress(endpoint->broadcastAddress) << ":" << endpoint->bridgePort
              << " (answering to port " << endpoint->hostPort << ")" << std::endl;
    serve(engine, segment, controlSocket ? &*controlSocket : nullptr, control);
  } catch (const std::runtime_error& error) {
    std::cerr << "wbusim: " << error.what() << "\n";
    return kRuntimeError;
  }
  return EXIT_SUCCESS;
}
