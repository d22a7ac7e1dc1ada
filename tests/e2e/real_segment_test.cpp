// wbu against wbusim over real sockets. Every scan here waits for three 2-second silences of
// the segment, so these tests take seconds; everything finer is tested on virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "process.h"
#include "trace_text.h"

namespace wbu::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Bridges of several kinds: two that sort numerically (3 before 20), a short-form answer,
// another product and a switched-off unit.
const json kSegment = {
    {"seed", 5},
    {"bridges",
     {{{"ip", "10.0.0.20"},
       {"station", "north tower"},
       {"essid", "campus"},
       {"firmware", "2.10"},
       {"password", "forklift"}},
      {{"ip", "10.0.0.3"}, {"station", "south tower"}, {"essid", "campus"}, {"firmware", "1.04"}},
      {{"ip", "10.0.0.7"}, {"station", "warehouse"}, {"form", 90}},
      {{"ip", "10.0.0.9"},
       {"station", "foreign unit"},
       {"faults", {{"answerAsProduct", {{"vendor", "0x9002"}}}}}},
      {{"ip", "10.0.0.12"}, {"station", "switched off"}, {"faults", {{"silent", true}}}}}}};

// Gives each test a folder, a pair of loopback ports and a registry file of its own, with the
// module registered there. wbu and wbusim run as child processes and meet through WBU_ENDPOINT,
// which names the broadcast address, the host port and the bridge port. The tests judge them by
// exit codes, output and the files they leave.
class RealSegment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id spreads test processes over pairs of ports from 21000/21001 to 28998/28999,
    // so two running at once rarely meet. Process 4321 gives 321 * 2 = 642, and so ports 21642 and
    // 21643. The range ends below 29000, where the ports of the relay test begin.
    const std::string port = std::to_string(21000 + (::getpid() % 4000) * 2);
    const std::string bridgePort = std::to_string(21001 + (::getpid() % 4000) * 2);
    hostPort = port;
    loopback = {{"WBU_ENDPOINT", "127.255.255.255:" + port + ":" + bridgePort}};
    swapped = {{"WBU_ENDPOINT", "127.255.255.255:" + bridgePort + ":" + port}};
    // A registry file in the test's folder keeps the registration away from the one the user works
    // with.
    registryEnvironment = {{"WBU_REGISTRY", (directory.path() / "registry.txt").string()}};
    Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, registryEnvironment, directory.path(), "regsvr");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // registered module.
    ASSERT_EQ(registration.wait(), 0) << registration.errors();
  }

  // The name is the caller's choice because one test may need several descriptions at once, such
  // as the segment before and after a removal.
  std::filesystem::path writeSegment(const json& description, const std::string& name) {
    const auto file = directory.path() / name;
    com::test::writeFile(file, description.dump(2));
    return file;
  }

  // An image built by wbu itself that takes firmware 2.x to 3.02: firmware.rmu in the test's folder,
  // or nothing when wbu could not build it.
  std::string buildImageTo302() {
    // One record serves both as what the tree installs and as the component whose content is
    // generated, so the two cannot drift apart.
    const json firmware = {{"kind", "software"},
                           {"component", "SW_COMP_5206_MAIN"},
                           {"variant", "SW_COPT_MAIN_NONE"},
                           {"version", "3.02"}};
    // The requirement spans 2.0 to 2.99: a bridge at 2.10 qualifies, while one already at 3.02
    // lies outside it.
    const json manifest = {
        {"tree",
         {{"requirement",
           {{"kind", "range"},
            {"component", "SW_COMP_5206_MAIN"},
            {"variant", "SW_COPT_MAIN_NONE"},
            {"minimum", "2.0"},
            {"maximum", "2.99"}}},
          {"children", {{{"records", {firmware}}}}}}},
        {"components", {{{"record", firmware}, {"generate", {{"bytes", 5000}, {"seed", 1}}}}}}};
    const auto image = (directory.path() / "firmware.rmu").string();
    const Run build = wbu({"image", "build", writeSegment(manifest, "manifest.json").string(), "-o", image});
    // ASSERT needs a function that returns void, so a failed build is recorded here and reported
    // to the caller as an empty path, which the caller asserts on.
    EXPECT_EQ(build.exitCode, 0) << build.errors;
    return build.exitCode == 0 ? image : std::string();
  }

  // Returns once wbusim says that it serves; a scan started earlier could send its requests before
  // a bridge listens. The caller owns the process and must keep the pointer for as long as it
  // needs the bridges.
  std::unique_ptr<Process> startSimulator(const std::filesystem::path& description,
                                          std::vector<std::string> options = {}) {
    // Goes in front of the caller's options, so the command line reads: program, --config, file,
    // then options such as --verbose.
    options.insert(options.begin(), {WBUSIM_PROGRAM, "--config", description.string()});
    auto simulator = std::make_unique<Process>(options, loopback, directory.path(), "wbusim");
    EXPECT_TRUE(simulator->waitForOutput("wbusim: serving")) << simulator->errors();
    return simulator;
  }

  // Runs wbu on the loopback segment; the output of a finished run.
  struct Run {
    int exitCode;
    std::string output, errors;
  };
  // `before` runs wbu under another program, such as timeout.
  Run wbu(std::vector<std::string> arguments, EnvironmentChanges extra = {},
          std::vector<std::string> before = {}) {
    // The order of the two insertions matters: first wbu goes before its arguments, then the outer
    // program before wbu, which gives "timeout ... 10 wbu rssi ...".
    arguments.insert(arguments.begin(), WBU_PROGRAM);
    arguments.insert(arguments.begin(), before.begin(), before.end());
    EnvironmentChanges environment = loopback;
    // insert leaves a name that is already there alone, while the loop below assigns and so lets
    // extra win. The relay test needs that to put another WBU_ENDPOINT in place of the fixture's.
    environment.insert(registryEnvironment.begin(), registryEnvironment.end());
    for (const auto& [name, value] : extra) environment[name] = value;  // over the loopback segment's
    Process process(arguments, environment, directory.path(), "wbu");
    // The output is read after the process has ended, so it is complete.
    const int exitCode = process.wait();
    return {exitCode, process.output(), process.errors()};
  }

  // Keeps the order of the list, so that a comparison with the result also checks the sorting.
  static std::vector<std::string> addressesOf(const json& scan) {
    std::vector<std::string> addresses;
    for (const json& bridge : scan) addresses.push_back(bridge.at("ip").get<std::string>());
    return addresses;
  }

  com::test::TempDir directory;
  std::string hostPort;
  EnvironmentChanges loopback;
  EnvironmentChanges swapped;  // the ports the other way round: bridges bind wbu's host port
  EnvironmentChanges registryEnvironment;
};

TEST_F(RealSegment, ScanListsTheGenuineBridgesInAddressOrderAndRescansAfterARemoval) {
  auto simulator = startSimulator(writeSegment(kSegment, "segment.json"));
  const Run first = wbu({"scan", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  const json scan = json::parse(first.output);
  EXPECT_EQ(addressesOf(scan), (std::vector<std::string>{"10.0.0.3", "10.0.0.7", "10.0.0.20"}));
  EXPECT_EQ(scan.at(0).at("index"), 0);
  EXPECT_EQ(scan.at(0).at("essid"), "campus");
  EXPECT_EQ(scan.at(1).at("essid"), "");  // short-form answer
  EXPECT_EQ(scan.at(2).at("firmware"), "2.10");
  // The first simulator must be gone before the next one starts. The assignment below would
  // release it too late, because startSimulator has by then already tried to use the same ports.
  EXPECT_EQ(simulator->stop(), 0);

  json fewer = kSegment;
  fewer["bridges"].erase(1);  // 10.0.0.3 is gone
  simulator = startSimulator(writeSegment(fewer, "fewer.json"));
  const Run second = wbu({"scan", "--json"});
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  const json rescan = json::parse(second.output);
  EXPECT_EQ(addressesOf(rescan), (std::vector<std::string>{"10.0.0.7", "10.0.0.20"}));
  EXPECT_EQ(rescan.at(0).at("index"), 0);
}

// The control channel changes the segment while wbusim runs: a bridge vanishes between two
// scans, another appears, and a refusal switched on and off again decides what wbu set does.
TEST_F(RealSegment, ControlChannelChangesTheSegmentBetweenTwoRunsOfWbu) {
  const std::string socket = (directory.path() / "control").string();
  auto simulator = startSimulator(writeSegment(kSegment, "segment.json"), {"--control", socket});
  // Runs wbusim a second time as the client of the control socket and returns its result in the
  // same form as a run of wbu.
  const auto ctl = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {WBUSIM_PROGRAM, "ctl", socket});
    Process process(words, {}, directory.path(), "ctl");
    const int exitCode = process.wait();
    return Run{exitCode, process.output(), process.errors()};
  };

  const Run removed = ctl({"remove", "10.0.0.3"});
  ASSERT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_THAT(removed.output, HasSubstr("10.0.0.3  \"south tower\""));
  const Run added = ctl({"add", R"({"ip": "10.0.0.40", "station": "new mast", "essid": "campus"})"});
  ASSERT_EQ(added.exitCode, 0) << added.errors;
  const Run scan = wbu({"scan", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.errors;
  EXPECT_EQ(addressesOf(json::parse(scan.output)),
            (std::vector<std::string>{"10.0.0.7", "10.0.0.20", "10.0.0.40"}));

  // The fault touches writing this one path, so the scan and the password test, which reads the
  // channel, still work and the refusal comes from the write itself.
  const Run refusing =
      ctl({"faults", "10.0.0.20", R"({"paths": [{"path": "lan0/hardware/channel", "write": 4}]})"});
  ASSERT_EQ(refusing.exitCode, 0) << refusing.errors;
  EXPECT_THAT(refusing.output, HasSubstr("refuses writing lan0/hardware/channel"));
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  const Run refused = wbu({"set", "10.0.0.20", "channel=6"}, password);
  EXPECT_EQ(refused.exitCode, 7) << refused.errors;
  EXPECT_THAT(refused.errors, HasSubstr("refused the new channel"));

  // A null for "paths" takes the fault away again. The same command as before must then succeed,
  // which shows that the fault alone was the cause.
  ASSERT_EQ(ctl({"faults", "10.0.0.20", R"({"paths": null})"}).exitCode, 0);
  const Run set = wbu({"set", "10.0.0.20", "channel=6"}, password);
  EXPECT_EQ(set.exitCode, 0) << set.errors;

  const Run unknown = ctl({"remove", "10.0.0.99"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.errors, "wbusim ctl: no bridge runs with the IP address 10.0.0.99\n");
  EXPECT_EQ(simulator->stop(), 0);
  // Checked after stop() has returned, since the socket is there for as long as the simulator
  // runs.
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the simulator";
}

TEST_F(RealSegment, VersionAsksTheBridgeItself) {
  auto simulator = startSimulator(writeSegment(kSegment, "segment.json"));
  const auto passwordFile = directory.path() / "password";
  com::test::writeFile(passwordFile, "forklift\n");
  const Run run = wbu({"version", "10.0.0.20", "--password-file", passwordFile.string(), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(json::parse(run.output).at("firmware"), "2.10");
  EXPECT_EQ(run.output.find("forklift"), std::string::npos);

  // The variable is enough here because no password file is given. Code 8 stands for a refused
  // password, unlike the 7 for a refused value.
  const Run refused = wbu({"version", "10.0.0.20"}, {{"WBU_PASSWORD", "wrong"}});
  EXPECT_EQ(refused.exitCode, 8);
  // One line end means one line of error, with no second message from a deeper layer.
  EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
}

// One bridge to manage, with 11 channels.
const json kManaged = {{"seed", 7},
                       {"bridges",
                        {{{"ip", "10.0.0.20"},
                          {"station", "north tower"},
                          {"essid", "campus"},
                          {"firmware", "2.10"},
                          {"password", "forklift"},
                          {"channels", 11}}}}};

TEST_F(RealSegment, SetRestartsTheBridgeOnItsNewAddressAndItRefusesAChannelItLacks) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"));
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  // The bridge is addressed by its old address; the new one holds after the restart that ends this
  // command.
  const Run set = wbu({"set", "10.0.0.20", "ip=10.0.0.30", "channel=6"}, password);
  ASSERT_EQ(set.exitCode, 0) << set.errors;
  EXPECT_NE(set.output.find("restarts now"), std::string::npos) << set.output;

  // Found by its new address: the restart put it into effect.
  const Run get = wbu({"get", "10.0.0.30", "--json", "--show-keys"}, password);
  ASSERT_EQ(get.exitCode, 0) << get.errors;
  const json values = json::parse(get.output);
  EXPECT_EQ(values.size(), 14u);
  EXPECT_EQ(values.at("ip"), "10.0.0.30");
  EXPECT_EQ(values.at("channel"), "6");
  EXPECT_EQ(values.at("station-name"), "north tower");
  // --show-keys is what lets the key appear as text; its content is not compared.
  EXPECT_TRUE(values.at("key1").is_string());

  // The bridge was described with 11 channels, so 14 is a channel it lacks and the bridge itself
  // refuses it.
  const Run refused = wbu({"set", "10.0.0.30", "channel=14"}, password);
  EXPECT_EQ(refused.exitCode, 7);
  EXPECT_THAT(refused.errors,
              MatchesRegex("wbu: bridge 0 \\(10\\.0\\.0\\.30, serial [0-9A-Z]+\\) refused the new "
                           "channel \\(lan0/hardware/channel\\); nothing was written; the bridge "
                           "was not restarted\n"));
}

TEST_F(RealSegment, PasswdTakesEffectAndTheOldPasswordIsRefusedAndLogged) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"));
  const auto newPassword = directory.path() / "new-password";
  com::test::writeFile(newPassword, "lighthouse\n");
  // The two passwords travel apart: the current one in the variable, the new one in the file.
  const Run change = wbu({"passwd", "10.0.0.20", "--new-password-file", newPassword.string()},
                         {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(change.exitCode, 0) << change.errors;
  EXPECT_EQ(change.output.find("lighthouse"), std::string::npos);

  // This refused attempt has to come before the log is read, because it is what puts the entry
  // there that the test looks for.
  const Run old = wbu({"version", "10.0.0.20"}, {{"WBU_PASSWORD", "forklift"}});
  EXPECT_EQ(old.exitCode, 8) << old.errors;
  const Run current = wbu({"version", "10.0.0.20", "--password-file", newPassword.string()});
  ASSERT_EQ(current.exitCode, 0) << current.errors;
  EXPECT_EQ(current.output, "2.10\n");

  const Run log = wbu({"log", "10.0.0.20"});
  ASSERT_EQ(log.exitCode, 0) << log.errors;
  EXPECT_THAT(log.output, HasSubstr("password refused"));
  // The refused password itself must not be part of the entry.
  EXPECT_EQ(log.output.find("forklift"), std::string::npos);
}

// WBU_TRACE in wbu itself, against wbusim: the password test reads the channel, then the
// station name is read, and the trace decodes both phases of each, each way, without the password.
TEST_F(RealSegment, TraceOfAReadDecodesEachExchangeAndHidesThePassword) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"));
  const auto traceFile = directory.path() / "trace.txt";
  const Run get = wbu({"get", "10.0.0.20", "station-name"},
                      {{"WBU_PASSWORD", "forklift"}, {"WBU_TRACE", traceFile.string()}});
  ASSERT_EQ(get.exitCode, 0) << get.errors;
  EXPECT_EQ(get.output, "station-name  north tower\n");
  EXPECT_EQ(get.errors, "");

  struct stat status {};
  ASSERT_EQ(::stat(traceFile.c_str(), &status), 0);
  // The mask leaves just the permission bits, so the mode must be exactly 0600: a trace shows the
  // traffic with a bridge and is for its owner.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string trace = com::test::readFile(traceFile);
  EXPECT_EQ(trace.find("forklift"), std::string::npos);
  const auto datagrams = readTrace(trace);
  // The text search above would miss a password written as a dump of bytes, so the bytes of each
  // datagram are searched as well.
  for (const TracedDatagram& datagram : datagrams) {
    EXPECT_FALSE(shows(datagram.bytes, "forklift")) << datagram.header;
  }
  EXPECT_THAT(trace, HasSubstr(" send 192 bytes: discovery request, to ffffffff from "));
  EXPECT_THAT(trace, HasSubstr("\n  bridge \"")) << "a discovery answer, read";

  // Each exchange: the control request and its acceptance, the data request and its answer.
  const auto expectExchange = [&](const std::string& reads, const std::string& values) {
    const auto request =
        std::find_if(datagrams.begin(), datagrams.end(), [&](const TracedDatagram& datagram) {
          return datagram.body == "password ********; reads \"" + reads + "\"";
        });
    ASSERT_NE(request, datagrams.end()) << reads << "\n" << trace;
    // Both bounds are checked before request[-2] and request[1] are touched. A failed ASSERT
    // leaves the lambda, not the test, which then goes on to the next exchange.
    ASSERT_GE(request - datagrams.begin(), 2);
    ASSERT_LT(request + 1, datagrams.end());
    EXPECT_THAT(request[-2].header, HasSubstr(" send 32 bytes: control request for REQ_GET_VALUES, to "));
    EXPECT_THAT(request[-1].header, HasSubstr(" recv 28 bytes: control reply, accepted, to "));
    EXPECT_THAT(request[0].header, HasSubstr(" send "));
    EXPECT_THAT(request[0].header, HasSubstr(" bytes: data request REQ_GET_VALUES, to "));
    EXPECT_THAT(request[1].header, HasSubstr(" recv "));
    EXPECT_THAT(request[1].header, HasSubstr(" bytes: data reply, to "));
    EXPECT_EQ(request[1].body, "answer to REQ_GET_VALUES: success; values " + values);
    // The length the header claims must equal the number of bytes dumped. " recv " has 6
    // characters, so the number starts 6 after its place, and stoul stops at the space that
    // follows it: " recv 28 bytes" gives 28.
    EXPECT_EQ(request[1].bytes.size(),
              std::stoul(request[1].header.substr(request[1].header.find(" recv ") + 6)));
  };
  // This first exchange is the password test. The description sets no channel, and the bridge
  // answers "1".
  expectExchange("lan0/hardware/channel", "\"1\"");
  expectExchange("lan0/hardware/station name", "\"north tower\"");
}

TEST_F(RealSegment, ChannelsAndASignalWatchThatCtrlCStops) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"), {"--verbose"});
  const Run channels = wbu({"channels", "10.0.0.20", "--json"}, {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(channels.exitCode, 0) << channels.errors;
  // One bit for each channel: 11 channels give 2^11 - 1 = 2047.
  EXPECT_EQ(json::parse(channels.output).at("map"), 2047);

  // Ctrl-C after the scan (6 s) and a few lines.
  const auto csv = directory.path() / "signal.csv";
  // timeout sends the interrupt after 10 s, which leaves about 4 s for readings once the scan is
  // over. --preserve-status passes on the exit code of wbu; without it timeout would return 124 of
  // its own.
  const Run watch = wbu({"rssi", "10.0.0.20", "--watch", "--json", "--csv", csv.string()}, {},
                        {TIMEOUT_PROGRAM, "--preserve-status", "--signal=INT", "10"});
  // Ending the watch by Ctrl-C is the normal way out, so it counts as success and leaves no
  // message.
  EXPECT_EQ(watch.exitCode, 0) << watch.errors;
  EXPECT_EQ(watch.errors, "");
  std::istringstream lines(watch.output);
  int count = 0;
  // Each line is a complete JSON document, so a line cut off by the interrupt would fail to parse.
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_GT(json::parse(line).at("long-term").at("count").get<int>(), 0) << line;
  }
  EXPECT_GE(count, 2) << watch.output;
  // The same readings in the file: a heading, then the time and nine figures a line.
  std::istringstream rows(com::test::readFile(csv));
  std::string heading;
  // Takes the heading off first, so that the loop below counts samples alone.
  std::getline(rows, heading);
  EXPECT_EQ(heading.substr(0, 10), "time,last,");
  int samples = 0;
  for (std::string row; std::getline(rows, row); ++samples) {
    EXPECT_THAT(
        row, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z(,[0-9]+){9}"));
  }
  // Both outputs must hold the same number of readings: the interrupt may not leave a line in one
  // that the other lacks.
  EXPECT_EQ(samples, count);
  // The last signal request the bridge heard switched its statistics off.
  const std::string heard = simulator->output();
  // Looks from the last request onwards: earlier ones switched the statistics on, and the watch
  // has to switch them off even when it is interrupted. The request log is there because the
  // simulator runs with --verbose.
  const std::size_t last = heard.rfind("  REQ_RSSI  ");
  ASSERT_NE(last, std::string::npos) << heard;
  EXPECT_THAT(heard.substr(last), HasSubstr("disabled"));
}

// An image built by wbu itself that takes firmware 2.x to 3.02, uploaded and put into effect by the
// restart that ends the upgrade.
TEST_F(RealSegment, UpgradeFromABuiltImageShowsTheNewFirmwareInTheNextScan) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"));
  // The image asks for firmware from 2.0 to 2.99, and the bridge starts at 2.10.
  const std::string image = buildImageTo302();
  ASSERT_FALSE(image.empty());

  const Run upgrade = wbu({"upgrade", "10.0.0.20", image, "--yes"}, {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.errors;
  EXPECT_THAT(upgrade.output, HasSubstr("component 1/1 SW_COMP_5206_MAIN 3.02: 100%\n"));
  EXPECT_THAT(upgrade.output, HasSubstr("restarts now with the new firmware\n"));

  const Run scan = wbu({"scan", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.errors;
  // A new process scans here, so the version comes from the bridge's answer after its restart and
  // not from anything the upgrade run remembered.
  EXPECT_EQ(json::parse(scan.output).at(0).at("firmware"), "3.02");
}

TEST_F(RealSegment, NamespaceSegmentWithTheProtocolsOwnEndpoint) {
  const auto description = writeSegment(kSegment, "segment.json");
  // Starts from the registry settings alone. Leaving the loopback endpoint out is the point of the
  // test: both programs then use the protocol's own one.
  EnvironmentChanges environment = registryEnvironment;
  environment["WBUSIM"] = WBUSIM_PROGRAM;
  Process segment(
      {NETNS_SEGMENT_SCRIPT, "--config", description.string(), "--", WBU_PROGRAM, "scan", "--json"},
      environment, directory.path(), "netns");
  const int exitCode = segment.wait();
  // The script ends with 77 where private namespaces cannot be made. This must be asked before the
  // assertion on 0, or such a machine would report a failure instead of a skipped test.
  if (exitCode == 77) GTEST_SKIP() << "no private network namespaces here: " << segment.errors();
  ASSERT_EQ(exitCode, 0) << segment.errors();
  EXPECT_EQ(addressesOf(json::parse(segment.output())),
            (std::vector<std::string>{"10.0.0.3", "10.0.0.7", "10.0.0.20"}));
}

TEST_F(RealSegment, NamespaceSegmentTakesASettingAndARestart) {
  const auto description = writeSegment(kManaged, "managed.json");
  const auto passwordFile = directory.path() / "password";
  com::test::writeFile(passwordFile, "forklift\n");
  EnvironmentChanges environment = registryEnvironment;
  environment["WBUSIM"] = WBUSIM_PROGRAM;
  const std::string wbu = WBU_PROGRAM;
  // Both commands run in one shell inside one segment, so the scan meets the same bridge that was
  // set. Because of && a failed set ends the shell with its own code and there is no scan.
  const std::string commands = wbu + " set 10.0.0.20 station-name=harbour --password-file " +
                               passwordFile.string() + " && " + wbu + " scan --json";
  Process segment({NETNS_SEGMENT_SCRIPT, "--config", description.string(), "--", "/bin/sh", "-c", commands},
                  environment, directory.path(), "netns");
  const int exitCode = segment.wait();
  if (exitCode == 77) GTEST_SKIP() << "no private network namespaces here: " << segment.errors();
  ASSERT_EQ(exitCode, 0) << segment.errors();
  const std::string output = segment.output();
  // The text of the set command comes first on the same stream, so parsing starts at the first
  // '[', where the list of the scan opens. The set command must therefore print no '[' itself.
  const json scan = json::parse(output.substr(output.find('[')));
  ASSERT_EQ(scan.size(), 1u);
  EXPECT_EQ(scan.at(0).at("station"), "harbour");
}

// Two bridges of one link: the first configured with WEP, the second still at its factory state.
const json kLink = {{"seed", 9},
                    {"bridges",
                     {{{"ip", "10.0.0.20"},
                       {"station", "north tower"},
                       {"essid", "campus"},
                       {"password", "forklift"},
                       {"channels", 11},
                       {"settings",
                        {{"lan0/hardware/channel", "6"},
                         {"lan0/ip/gateway", "10.0.0.1"},
                         {"lan0/hardware/enable encryption", "yes"},
                         {"lan0/encryption/transmit key", "2"},
                         {"lan0/encryption/encryption key 1", "0x0102030405"},
                         {"lan0/encryption/encryption key 2", "0x0A0B0C0D0E"},
                         {"lan0/encryption/encryption key 3", "0x1112131415"},
                         {"lan0/encryption/encryption key 4", "0x2122232425"}}}},
                      {{"ip", "10.0.0.21"},
                       {"station", "south tower"},
                       {"essid", "default"},
                       {"password", "forklift"},
                       {"channels", 11}}}}};

TEST_F(RealSegment, ConfigSavedFromOneBridgeIsShownThenAppliedOnAnother) {
  auto simulator = startSimulator(writeSegment(kLink, "link.json"));
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  const auto withKeys = directory.path() / "north.cfg";
  const auto withoutKeys = directory.path() / "north-public.cfg";
  // One file is saved with the keys and one without, so that the two can be compared line by line
  // below.
  ASSERT_EQ(wbu({"config", "save", "10.0.0.20", withKeys.string(), "--show-keys"}, password).exitCode, 0);
  const Run saved = wbu({"config", "save", "10.0.0.20", withoutKeys.string()}, password);
  ASSERT_EQ(saved.exitCode, 0) << saved.errors;
  EXPECT_THAT(saved.output, HasSubstr("without its WEP keys"));
  // The comparison is exact: a file that holds keys is readable and writable by its owner and by
  // nobody else.
  EXPECT_EQ(std::filesystem::status(withKeys).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string file = com::test::readFile(withKeys);
  // The name between the brackets stays in the file without keys; just its value is empty. The
  // lines end with CR and LF.
  EXPECT_THAT(file, HasSubstr("[wepkey 2]=0x0A0B0C0D0E\r\n"));
  EXPECT_THAT(com::test::readFile(withoutKeys), HasSubstr("[wepkey 2]=\r\n"));

  // The second bridge keeps its own address and name.
  const auto replace = [&file](const std::string& line, const std::string& by) {
    const std::size_t at = file.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    file.replace(at, line.size(), by);
  };
  // This form of the command applies the file's address and name too, so they are changed to those
  // of the second bridge; otherwise it would take over the identity of the first.
  replace("[ip address]=10.0.0.20", "[ip address]=10.0.0.21");
  replace("[station name]=north tower", "[station name]=south tower");
  const auto forSouth = directory.path() / "south.cfg";
  com::test::writeFile(forSouth, file);

  const Run dryRun =
      wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--dry-run", "--keys"}, password);
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_THAT(dryRun.output, HasSubstr("essid       default -> campus\n"));
  EXPECT_THAT(dryRun.output, HasSubstr("channel     1 -> 6\n"));
  EXPECT_THAT(dryRun.output, HasSubstr("gateway     none -> 10.0.0.1\n"));
  // A key is reported as changed without either value, even though --keys has it applied.
  EXPECT_THAT(dryRun.output, HasSubstr("key2        changed\n"));
  EXPECT_EQ(dryRun.output.find("0x0A0B0C0D0E"), std::string::npos) << "keys stay off the screen";
  // A value equal on both sides is not listed, and the name was made equal above.
  EXPECT_EQ(dryRun.output.find("station-name"), std::string::npos) << dryRun.output;
  EXPECT_THAT(dryRun.output, HasSubstr("dry run: nothing was written"));
  // Asks the bridge again in a new run, so the claim of the dry run is checked against what the
  // bridge really holds.
  EXPECT_EQ(json::parse(wbu({"get", "10.0.0.21", "--json"}, password).output).at("essid"), "default");

  // A file the dialog would refuse writes nothing.
  std::string refusedFile = file;
  refusedFile.replace(refusedFile.find("[netmask]=255.255.255.0"), 23, "[netmask]=255.0.255.0");
  const auto refused = directory.path() / "refused.cfg";
  com::test::writeFile(refused, refusedFile);
  const Run refusal = wbu({"config", "apply", "10.0.0.21", refused.string()}, password);
  // Code 2 marks the file as the mistake, unlike 7, where a bridge refuses a value.
  EXPECT_EQ(refusal.exitCode, 2);
  EXPECT_THAT(refusal.errors, HasSubstr("nothing was written"));

  const Run applied = wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--keys"}, password);
  ASSERT_EQ(applied.exitCode, 0) << applied.errors;
  EXPECT_THAT(applied.output, HasSubstr("restarts now"));
  // Read back by another run after the restart. The name still being "south tower" shows that the
  // edited file was used.
  const json south = json::parse(wbu({"get", "10.0.0.21", "--json", "--show-keys"}, password).output);
  EXPECT_EQ(south.at("essid"), "campus");
  EXPECT_EQ(south.at("station-name"), "south tower");
  EXPECT_EQ(south.at("channel"), "6");
  EXPECT_EQ(south.at("gateway"), "10.0.0.1");
  EXPECT_EQ(south.at("encryption"), "yes");
  EXPECT_EQ(south.at("tx-key"), "2");
  EXPECT_EQ(south.at("key2"), "0x0A0B0C0D0E");

  // Applying the same file a second time would change nothing, which shows that each value was
  // stored in the form in which the file gives it.
  const Run again = wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--keys", "--dry-run"}, password);
  EXPECT_THAT(again.output, HasSubstr("already holds every value"));
}

// wbu doctor against real processes: who holds the host port, and the library's verdict on each
// answer of one discovery pass.
TEST_F(RealSegment, DoctorNamesTheProcessThatHoldsTheHostPort) {
  // A simulator started with the ports the wrong way round binds wbu's host port.
  Process simulator({WBUSIM_PROGRAM, "--count", "1"}, swapped, directory.path(), "wbusim");
  // The port is sure to be taken once the simulator says that it serves, so the doctor cannot win
  // a race for it.
  ASSERT_TRUE(simulator.waitForOutput("wbusim: serving")) << simulator.errors();
  const Run text = wbu({"doctor"});
  EXPECT_EQ(text.exitCode, 4) << text.errors;
  // The process id is that of the simulator started above, so the doctor must have found the
  // actual holder and not just a process of the same name.
  EXPECT_THAT(text.output, HasSubstr("problem  host port     UDP port " + hostPort +
                                     " cannot be bound: bind: Address already in use; held by pid " +
                                     std::to_string(simulator.pid()) + " (wbusim)\n"));
  // With the port taken there is nothing to listen on, so the discovery step is left out instead
  // of being reported as hearing no bridge.
  EXPECT_THAT(text.output, ::testing::Not(HasSubstr("discovery")));
  EXPECT_THAT(text.errors, MatchesRegex("wbu: the library cannot open its endpoint: [^\n]*\n"));

  const Run run = wbu({"doctor", "--json"});
  EXPECT_EQ(run.exitCode, 4);
  const json report = json::parse(run.output);
  ASSERT_EQ(report.at("portHolders").size(), 1u) << run.output;
  EXPECT_EQ(report.at("portHolders").at(0).at("pid"), simulator.pid());
  EXPECT_EQ(report.at("portHolders").at(0).at("program"), "wbusim");
  // Null says that no pass took place; an empty list would say that one did and heard nothing.
  EXPECT_TRUE(report.at("answers").is_null()) << "nothing was listened to";
}

TEST_F(RealSegment, DoctorListsEveryAnswerWithTheLibrarysVerdict) {
  auto simulator = startSimulator(writeSegment(kSegment, "segment.json"));
  const Run text = wbu({"doctor"});
  // The foreign unit is the one problem. It gives code 13, where a port that cannot be bound gives
  // 4.
  EXPECT_EQ(text.exitCode, 13) << text.errors;
  EXPECT_EQ(text.errors, "wbu: the doctor found 1 problem; see the advice above\n");
  EXPECT_THAT(text.output, HasSubstr("ok       host port     UDP port " + hostPort + " is free"));
  EXPECT_THAT(text.output, HasSubstr("ok       route         127.255.255.255 lies in the network of lo"));
  EXPECT_THAT(text.output,
              HasSubstr("problem  discovery     one pass heard 4 datagrams: 3 bridges accepted, 1 "
                        "dropped for a fault\n"));
  // The pattern has to cover the whole output, so (.|\n)* stands at both ends for the lines around
  // the one of interest.
  EXPECT_THAT(
      text.output,
      MatchesRegex("(.|\n)*\n +accepted +10\\.0\\.0\\.20  02:57:42:00:00:01  serial [0-9A-Z]+  \"north "
                   "tower\"  id 0x[0-9A-F]{8}  firmware 2\\.10\n +-> wbu scan lists this bridge\n(.|\n)*"));
  EXPECT_THAT(text.output,
              MatchesRegex("(.|\n)*\n +another product +10\\.0\\.0\\.9  [^\n]*\"foreign unit\"[^\n]*"
                           "product PR_COMP_QUILLMERE/PR_VEND_VESKAR/PR_OPTN_NONE\n +-> the library lists "
                           "only [^\n]+\n(.|\n)*"));

  const Run run = wbu({"doctor", "--json"});
  EXPECT_EQ(run.exitCode, 13);
  const json report = json::parse(run.output);
  // Sorted by address, so the order in which the answers arrived does not matter here.
  std::map<std::string, std::string> verdicts;  // by IP address
  for (const json& answer : report.at("answers")) {
    verdicts[answer.at("bridge").at("ip").get<std::string>()] = answer.at("verdict").get<std::string>();
  }
  EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"10.0.0.20", "accepted"},
                                                          {"10.0.0.3", "accepted"},
                                                          {"10.0.0.7", "accepted"},
                                                          {"10.0.0.9", "another product"}}));
  EXPECT_EQ(report.at("accepted"), 3);
  EXPECT_EQ(report.at("findings").back().at("level"), "problem");
}

// Answers damaged on the way, by the wbufault relay between the doctor and the simulator: each is
// listed with the reason the library drops it, and a repeat of an answer only as a note.
TEST_F(RealSegment, DoctorNamesAnswersOfAnUnknownFormCutShortOrRepeated) {
  // Four ports in a row for each process id, from 29000 up to 29999: an id that leaves 7 after
  // division by 250 gets 29028 to 29031.
  const int base = 29000 + (::getpid() % 250) * 4;  // apart from the other loopback ports of the tests
  const auto port = [&](int offset) { return std::to_string(base + offset); };
  // The relay sits between two endpoints that do not know of each other. wbu sends to port 2,
  // where the relay listens, and the relay passes that on to the bridges at port 1. The bridges
  // answer to port 3, and the relay hands the answers, damaged as the case asks, to wbu at port 0.
  const EnvironmentChanges workstation = {{"WBU_ENDPOINT", "127.255.255.255:" + port(0) + ":" + port(2)}};
  const EnvironmentChanges bridges = {{"WBU_ENDPOINT", "127.255.255.255:" + port(3) + ":" + port(1)}};
  // With a single bridge each verdict can be traced to one answer, and a second entry can come
  // from the duplicate alone.
  const json one = {{"seed", 3}, {"bridges", {{{"ip", "10.0.0.20"}, {"station", "north tower"}}}}};
  Process simulator({WBUSIM_PROGRAM, "--config", writeSegment(one, "one.json").string()}, bridges,
                    directory.path(), "wbusim");
  ASSERT_TRUE(simulator.waitForOutput("wbusim: serving")) << simulator.errors();
  struct Case {
    const char* what;
    std::vector<std::string> fault;
    std::vector<std::string> verdicts;
    const char* text;
    int exitCode;
  };
  for (const Case& c : {
           // The low byte of the data length: 140 becomes 115.
           Case{"a damaged data length",
                {"--flip-byte", "45"},
                {"unknown form"},
                "data length 115; the library reads 90, 108 and 140",
                13},
           Case{"cut to 150 bytes",
                {"--truncate", "150"},
                {"cut short"},
                "150 bytes, too few for the data length 140",
                13},
           Case{"every answer twice",
                {"--duplicate"},
                {"accepted", "id already seen"},
                "; a repeat of its answer",
                0},
       }) {
    SCOPED_TRACE(c.what);
    // The simulator runs on through all the cases; the relay is started anew for each, because its
    // fault is fixed by its arguments.
    std::vector<std::string> relayArguments = {
        WBUFAULT_PROGRAM, "--broadcast", "127.255.255.255", "--host-port",    port(0), "--bridge-port",
        port(1),          "--from-host", port(2),           "--from-bridges", port(3)};
    relayArguments.insert(relayArguments.end(), c.fault.begin(), c.fault.end());
    Process relay(relayArguments, {}, directory.path(), "wbufault");
    ASSERT_TRUE(relay.waitForOutput("wbufault: relaying")) << relay.errors();
    const Run run = wbu({"doctor", "--json"}, workstation);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    const json report = json::parse(run.output);
    std::vector<std::string> verdicts;
    std::string texts;
    for (const json& answer : report.at("answers")) {
      verdicts.push_back(answer.at("verdict").get<std::string>());
      texts += answer.at("text").get<std::string>() + "\n";
    }
    // The order counts here: the first copy of a doubled answer is accepted and the second is the
    // repeat.
    EXPECT_EQ(verdicts, c.verdicts) << run.output;
    EXPECT_THAT(texts, HasSubstr(c.text));
    // Stopped before the next case, whose relay needs the same ports.
    EXPECT_EQ(relay.stop(), 0) << relay.errors();
  }
}

TEST_F(RealSegment, DoctorStopsAtAMalformedEndpoint) {
  // No simulator is started: the doctor must stop at the text of the variable, before it touches a
  // port.
  const Run run = wbu({"doctor"}, {{"WBU_ENDPOINT", "127.255.255.255:x:" + hostPort}});
  EXPECT_EQ(run.exitCode, 4);
  // The whole output is compared, so a line about the port, the route or the discovery would fail
  // the test.
  EXPECT_EQ(run.output,
            "problem  endpoint      WBU_ENDPOINT=\"127.255.255.255:x:" + hostPort +
                "\" is malformed: HOST_PORT \"x\" is not a port number from 1 to 65535\n"
                "                       -> set it as BROADCAST_ADDRESS:HOST_PORT:BRIDGE_PORT, for example "
                "127.255.255.255:20035:20036, or unset it for the protocol's own endpoint\n");
  EXPECT_EQ(run.errors, "wbu: WBU_ENDPOINT is malformed; the doctor stops there\n");
}

// Three bridges for lists: two of the ESSID "campus", one of which refuses to give its channel.
const json kFleet = {
    {"seed", 11},
    {"bridges",
     {{{"ip", "10.0.0.20"}, {"station", "north tower"}, {"essid", "campus"}, {"password", "forklift"}},
      {{"ip", "10.0.0.3"},
       {"station", "south tower"},
       {"essid", "campus"},
       {"password", "forklift"},
       {"faults", {{"paths", {{{"path", "lan0/hardware/channel"}, {"read", 5}}}}}}},
      {{"ip", "10.0.0.7"}, {"station", "warehouse"}, {"essid", "depot"}, {"password", "forklift"}}}}};

TEST_F(RealSegment, ASelectorPicksItsBridgesAndOneThatRefusesDoesNotStopTheOther) {
  auto simulator = startSimulator(writeSegment(kFleet, "fleet.json"));
  // The selector takes two of the three bridges; the one with the ESSID "depot" must not appear at
  // all.
  const Run run = wbu({"get", "essid=campus", "channel", "--json"}, {{"WBU_PASSWORD", "forklift"}});
  // Code 12 says that part of a list failed, whatever the reason was for the single bridge.
  EXPECT_EQ(run.exitCode, 12) << run.errors;
  std::vector<json> lines;
  std::istringstream in(run.output);
  // With several bridges the output is one JSON document a line, not one list, so each line is
  // parsed on its own.
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 2u) << run.output;
  EXPECT_EQ(addressesOf(lines), (std::vector<std::string>{"10.0.0.3", "10.0.0.20"}));
  // The refusal stands in the place of the result, in address order, and the bridge after it was
  // still asked.
  EXPECT_EQ(lines[0].at("error").at("code"), "device");
  EXPECT_EQ(lines[1].at("result").at("channel"), "1");
  EXPECT_THAT(run.errors,
              MatchesRegex("wbu: 1 of 2 bridges failed: bridge 0 \\(10\\.0\\.0\\.3, serial [0-9A-Z]+\\): "
                           "did not answer\n"));
}

// The same command lines, run one by one and as one batch: the same output under each line's
// heading, the same errors, and one scan instead of one a line.
TEST_F(RealSegment, ABatchGivesWhatTheSameCommandsGiveOneByOne) {
  // Counting scans depends on --verbose, since it reads the simulator's log of what the bridges
  // heard.
  auto simulator = startSimulator(writeSegment(kFleet, "fleet.json"), {"--verbose"});
  // What the bridges heard of the scans, as wbusim logs each discovery request.
  const auto discoveries = [&simulator] {
    const std::string heard = simulator->output();
    std::size_t count = 0;
    for (std::size_t at = heard.find("KIND_DISCOVERY"); at != std::string::npos;
         at = heard.find("KIND_DISCOVERY", at + 1)) {
      ++count;
    }
    return count;
  };
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  // One scan may leave several entries in the log, so the batch is measured against the count for
  // a single scan and not against 1.
  std::size_t oneScan = 0;
  // Two are meant to fail: the third, because one of the bridges does not give its channel, and
  // the sixth, because no bridge has that address.
  const std::vector<std::vector<std::string>> commands{{"scan"},
                                                       {"info", "station=*tower"},
                                                       {"get", "all", "channel", "essid"},
                                                       {"version", "10.0.0.20", "--json"},
                                                       {"channels", "10.0.0.7"},
                                                       {"get", "10.0.0.99"}};
  std::string lines;
  std::string expectedOutput;
  std::string expectedErrors;
  std::vector<int> failed;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::string line;
    // Joined by single spaces without quoting, which works because no word in the list contains a
    // space.
    for (const std::string& word : commands[i]) line += (line.empty() ? "" : " ") + word;
    lines += line + "\n";
    const Run one = wbu(commands[i], password);
    // Taken right after the first command, before the next one adds scans of its own.
    if (i == 0) oneScan = discoveries();
    // The heading is "> " and the line; from the second command on, an empty line goes before it.
    expectedOutput += (i == 0 ? "> " : "\n> ") + line + "\n" + one.output;
    if (one.exitCode != 0) {
      failed.push_back(static_cast<int>(i + 1));
      ASSERT_EQ(one.errors.rfind("wbu: ", 0), 0u) << one.errors;
      expectedErrors += "wbu: line " + std::to_string(i + 1) + ": " + one.errors.substr(5);
    }
  }
  EXPECT_EQ(failed, (std::vector<int>{3, 6})) << "a partly failing list and an unknown bridge";

  const auto file = directory.path() / "lines";
  com::test::writeFile(file, lines);
  // The commands run one by one have scanned as well, so the batch is judged by the difference
  // from here.
  const std::size_t before = discoveries();
  const Run batch = wbu({"batch", file.string()}, password);
  EXPECT_EQ(batch.exitCode, 12);
  const std::string summary =
      "\n4 of 6 lines succeeded; failed: line 3 (get all channel essid): some bridges "
      "failed, line 6 (get 10.0.0.99): bridge not found\n";
  EXPECT_EQ(batch.output, expectedOutput + summary);
  EXPECT_EQ(batch.errors, expectedErrors +
                              "wbu: 2 of 6 batch lines failed: line 3 (get all channel essid): some bridges "
                              "failed, line 6 (get 10.0.0.99): bridge not found\n");
  // A count of 0 would let the comparison below pass as 0 == 0 with nothing measured.
  ASSERT_GT(oneScan, 0u);
  EXPECT_EQ(discoveries() - before, oneScan) << "the batch scans once for all its lines";
}

// Three bridges of one site: north tower configured, south tower at its factory state, east tower
// differing from north only in its gateway; the third of them refuses a firmware block.
const json kSite = {{"seed", 11},
                    {"bridges",
                     {{{"ip", "10.0.0.20"},
                       {"serial", "HNM0000020"},
                       {"station", "north tower"},
                       {"essid", "campus"},
                       {"firmware", "2.10"},
                       {"password", "forklift"},
                       {"channels", 11},
                       {"settings", {{"lan0/hardware/channel", "6"}, {"lan0/ip/gateway", "10.0.0.1"}}}},
                      {{"ip", "10.0.0.21"},
                       {"serial", "HNM0000021"},
                       {"station", "south tower"},
                       {"essid", "default"},
                       {"firmware", "2.10"},
                       {"password", "forklift"},
                       {"channels", 11}},
                      {{"ip", "10.0.0.22"},
                       {"serial", "HNM0000022"},
                       {"station", "east tower"},
                       {"essid", "campus"},
                       {"firmware", "2.10"},
                       {"password", "forklift"},
                       {"channels", 11},
                       {"settings", {{"lan0/hardware/channel", "6"}}},
                       {"faults", {{"refuseBlock", 2}}}}}}};

TEST_F(RealSegment, BackupOfASiteThenOneBridgesFileShownAgainstTheOthers) {
  auto simulator = startSimulator(writeSegment(kSite, "site.json"));
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  const auto folder = directory.path() / "site";
  const Run backup = wbu({"backup", folder.string()}, password);
  ASSERT_EQ(backup.exitCode, 0) << backup.errors;
  EXPECT_THAT(backup.output, HasSubstr("wrote " + (folder / "HNM0000021.cfg").string() + "\n"));
  EXPECT_THAT(backup.output, HasSubstr("\n3 of 3 bridges succeeded\n"));
  // The folder itself has mode 0700, so others cannot even list which bridges were saved.
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  for (const char* serial : {"HNM0000020", "HNM0000021", "HNM0000022"}) {
    const auto file = folder / (std::string(serial) + ".cfg");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file;
  }
  // Checked in the file of the second bridge, to show that each file holds the values of the
  // bridge whose serial number it is named after.
  EXPECT_THAT(com::test::readFile(folder / "HNM0000021.cfg"), HasSubstr("[station name]=south tower\r\n"));

  const Run dryRun =
      wbu({"config", "apply", (folder / "HNM0000020.cfg").string(), "10.0.0.21,10.0.0.22", "--dry-run"},
          password);
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  // South tower differs in three values, while east tower already has the ESSID and the channel
  // and lacks just the gateway. The file's own address and name are in no row.
  EXPECT_EQ(dryRun.output,
            "station-name and ip are not applied: each bridge keeps its own (--identity applies the file's)\n"
            "BRIDGE                                   VALUE    BRIDGE -> FILE\n"
            "bridge 1 (10.0.0.21, serial HNM0000021)  essid    default -> campus\n"
            "bridge 1 (10.0.0.21, serial HNM0000021)  channel  1 -> 6\n"
            "bridge 1 (10.0.0.21, serial HNM0000021)  gateway  none -> 10.0.0.1\n"
            "bridge 2 (10.0.0.22, serial HNM0000022)  gateway  none -> 10.0.0.1\n"
            "dry run: nothing was written and no bridge was restarted\n"
            "\n"
            "2 of 2 bridges succeeded\n");
}

TEST_F(RealSegment, UpgradeOfASiteGoesPastAFaultAndEndsWithTheVersionsOfTheNextScan) {
  auto simulator = startSimulator(writeSegment(kSite, "site.json"));
  const std::string image = buildImageTo302();
  ASSERT_FALSE(image.empty());

  // The image comes before the selector here, whereas the upgrade of a single bridge names the
  // bridge first.
  const Run upgrade = wbu({"upgrade", image, "all", "--yes"}, {{"WBU_PASSWORD", "forklift"}});
  // East tower refuses a block, so the list fails in part although the other two bridges were
  // upgraded.
  EXPECT_EQ(upgrade.exitCode, 12) << upgrade.errors;
  EXPECT_THAT(
      upgrade.output,
      HasSubstr("bridge 0 (10.0.0.20, serial HNM0000020) component 1/1 SW_COMP_5206_MAIN 3.02: 100%\n"));
  // The table has a row for each bridge, also for the one that failed, and that row says where it
  // stopped and what to do next.
  EXPECT_THAT(
      upgrade.output,
      HasSubstr("\nBRIDGE                                   BEFORE  AFTER\n"
                "bridge 0 (10.0.0.20, serial HNM0000020)  2.10    3.02\n"
                "bridge 1 (10.0.0.21, serial HNM0000021)  2.10    3.02\n"
                "bridge 2 (10.0.0.22, serial HNM0000022)  2.10    not upgraded: stopped at component 1/1 "
                "SW_COMP_5206_MAIN 3.02: the bridge refused a block; it was not restarted and may hold an "
                "incomplete upgrade: run the upgrade again\n"
                "\n2 of 3 bridges succeeded; failed: bridge 2 (10.0.0.22, serial HNM0000022): refused a "
                "value or request\n"));

  const Run scan = wbu({"scan", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.errors;
  std::vector<std::string> versions;
  for (const json& bridge : json::parse(scan.output))
    versions.push_back(bridge.at("firmware").get<std::string>());
  // The interrupted bridge was not restarted and still answers with 2.10, which confirms the table
  // by a separate scan.
  EXPECT_EQ(versions, (std::vector<std::string>{"3.02", "3.02", "2.10"}));
}

}  // namespace
}  // namespace wbu::testing
