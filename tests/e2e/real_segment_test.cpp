// wbu against wbusim over real sockets. Every scan here waits for three 2-second silences of
// the segment, so these tests take seconds; everything finer is tested on virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "process.h"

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

class RealSegment : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string port = std::to_string(21000 + (::getpid() % 4000) * 2);
    const std::string bridgePort = std::to_string(21001 + (::getpid() % 4000) * 2);
    loopback = {{"WBU_ENDPOINT", "127.255.255.255:" + port + ":" + bridgePort}};
    registryEnvironment = {{"WBU_REGISTRY", (directory.path() / "registry.txt").string()}};
    Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, registryEnvironment, directory.path(), "regsvr");
    ASSERT_EQ(registration.wait(), 0) << registration.errors();
  }

  std::filesystem::path writeSegment(const json& description, const std::string& name) {
    const auto file = directory.path() / name;
    com::test::writeFile(file, description.dump(2));
    return file;
  }

  std::unique_ptr<Process> startSimulator(const std::filesystem::path& description,
                                          std::vector<std::string> options = {}) {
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
    arguments.insert(arguments.begin(), WBU_PROGRAM);
    arguments.insert(arguments.begin(), before.begin(), before.end());
    EnvironmentChanges environment = loopback;
    environment.insert(registryEnvironment.begin(), registryEnvironment.end());
    environment.insert(extra.begin(), extra.end());
    Process process(arguments, environment, directory.path(), "wbu");
    const int exitCode = process.wait();
    return {exitCode, process.output(), process.errors()};
  }

  static std::vector<std::string> addressesOf(const json& scan) {
    std::vector<std::string> addresses;
    for (const json& bridge : scan) addresses.push_back(bridge.at("ip").get<std::string>());
    return addresses;
  }

  com::test::TempDir directory;
  EnvironmentChanges loopback;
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

  const Run refusing =
      ctl({"faults", "10.0.0.20", R"({"paths": [{"path": "lan0/hardware/channel", "write": 4}]})"});
  ASSERT_EQ(refusing.exitCode, 0) << refusing.errors;
  EXPECT_THAT(refusing.output, HasSubstr("refuses writing lan0/hardware/channel"));
  const EnvironmentChanges password{{"WBU_PASSWORD", "forklift"}};
  const Run refused = wbu({"set", "10.0.0.20", "channel=6"}, password);
  EXPECT_EQ(refused.exitCode, 7) << refused.errors;
  EXPECT_THAT(refused.errors, HasSubstr("refused the new channel"));

  ASSERT_EQ(ctl({"faults", "10.0.0.20", R"({"paths": null})"}).exitCode, 0);
  const Run set = wbu({"set", "10.0.0.20", "channel=6"}, password);
  EXPECT_EQ(set.exitCode, 0) << set.errors;

  const Run unknown = ctl({"remove", "10.0.0.99"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.errors, "wbusim ctl: no bridge runs with the IP address 10.0.0.99\n");
  EXPECT_EQ(simulator->stop(), 0);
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

  const Run refused = wbu({"version", "10.0.0.20"}, {{"WBU_PASSWORD", "wrong"}});
  EXPECT_EQ(refused.exitCode, 8);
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
  EXPECT_TRUE(values.at("key1").is_string());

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
  const Run change = wbu({"passwd", "10.0.0.20", "--new-password-file", newPassword.string()},
                         {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(change.exitCode, 0) << change.errors;
  EXPECT_EQ(change.output.find("lighthouse"), std::string::npos);

  const Run old = wbu({"version", "10.0.0.20"}, {{"WBU_PASSWORD", "forklift"}});
  EXPECT_EQ(old.exitCode, 8) << old.errors;
  const Run current = wbu({"version", "10.0.0.20", "--password-file", newPassword.string()});
  ASSERT_EQ(current.exitCode, 0) << current.errors;
  EXPECT_EQ(current.output, "2.10\n");

  const Run log = wbu({"log", "10.0.0.20"});
  ASSERT_EQ(log.exitCode, 0) << log.errors;
  EXPECT_THAT(log.output, HasSubstr("password refused"));
  EXPECT_EQ(log.output.find("forklift"), std::string::npos);
}

TEST_F(RealSegment, ChannelsAndASignalWatchThatCtrlCStops) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"), {"--verbose"});
  const Run channels = wbu({"channels", "10.0.0.20", "--json"}, {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(channels.exitCode, 0) << channels.errors;
  EXPECT_EQ(json::parse(channels.output).at("map"), 2047);

  // Ctrl-C after the scan (6 s) and a few lines.
  const Run watch = wbu({"rssi", "10.0.0.20", "--watch", "--json"}, {},
                        {TIMEOUT_PROGRAM, "--preserve-status", "--signal=INT", "10"});
  EXPECT_EQ(watch.exitCode, 0) << watch.errors;
  EXPECT_EQ(watch.errors, "");
  std::istringstream lines(watch.output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_GT(json::parse(line).at("long-term").at("count").get<int>(), 0) << line;
  }
  EXPECT_GE(count, 2) << watch.output;
  // The last signal request the bridge heard switched its statistics off.
  const std::string heard = simulator->output();
  const std::size_t last = heard.rfind("  REQ_RSSI  ");
  ASSERT_NE(last, std::string::npos) << heard;
  EXPECT_THAT(heard.substr(last), HasSubstr("disabled"));
}

// An image built by wbu itself that takes firmware 2.x to 3.02, uploaded and put into effect by the
// restart that ends the upgrade.
TEST_F(RealSegment, UpgradeFromABuiltImageShowsTheNewFirmwareInTheNextScan) {
  auto simulator = startSimulator(writeSegment(kManaged, "managed.json"));
  const json firmware = {{"kind", "software"},
                         {"component", "SW_COMP_5206_MAIN"},
                         {"variant", "SW_COPT_MAIN_NONE"},
                         {"version", "3.02"}};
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
  ASSERT_EQ(build.exitCode, 0) << build.errors;

  const Run upgrade = wbu({"upgrade", "10.0.0.20", image, "--yes"}, {{"WBU_PASSWORD", "forklift"}});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.errors;
  EXPECT_THAT(upgrade.output, HasSubstr("component 1/1 SW_COMP_5206_MAIN 3.02: 100%\n"));
  EXPECT_THAT(upgrade.output, HasSubstr("restarts now with the new firmware\n"));

  const Run scan = wbu({"scan", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.errors;
  EXPECT_EQ(json::parse(scan.output).at(0).at("firmware"), "3.02");
}

TEST_F(RealSegment, NamespaceSegmentWithTheProtocolsOwnEndpoint) {
  const auto description = writeSegment(kSegment, "segment.json");
  EnvironmentChanges environment = registryEnvironment;
  environment["WBUSIM"] = WBUSIM_PROGRAM;
  Process segment(
      {NETNS_SEGMENT_SCRIPT, "--config", description.string(), "--", WBU_PROGRAM, "scan", "--json"},
      environment, directory.path(), "netns");
  const int exitCode = segment.wait();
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
  const std::string commands = wbu + " set 10.0.0.20 station-name=harbour --password-file " +
                               passwordFile.string() + " && " + wbu + " scan --json";
  Process segment({NETNS_SEGMENT_SCRIPT, "--config", description.string(), "--", "/bin/sh", "-c", commands},
                  environment, directory.path(), "netns");
  const int exitCode = segment.wait();
  if (exitCode == 77) GTEST_SKIP() << "no private network namespaces here: " << segment.errors();
  ASSERT_EQ(exitCode, 0) << segment.errors();
  const std::string output = segment.output();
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
  ASSERT_EQ(wbu({"config", "save", "10.0.0.20", withKeys.string(), "--show-keys"}, password).exitCode, 0);
  const Run saved = wbu({"config", "save", "10.0.0.20", withoutKeys.string()}, password);
  ASSERT_EQ(saved.exitCode, 0) << saved.errors;
  EXPECT_THAT(saved.output, HasSubstr("without its WEP keys"));
  EXPECT_EQ(std::filesystem::status(withKeys).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string file = com::test::readFile(withKeys);
  EXPECT_THAT(file, HasSubstr("[wepkey 2]=0x0A0B0C0D0E\r\n"));
  EXPECT_THAT(com::test::readFile(withoutKeys), HasSubstr("[wepkey 2]=\r\n"));

  // The second bridge keeps its own address and name.
  const auto replace = [&file](const std::string& line, const std::string& by) {
    const std::size_t at = file.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    file.replace(at, line.size(), by);
  };
  replace("[ip address]=10.0.0.20", "[ip address]=10.0.0.21");
  replace("[station name]=north tower", "[station name]=south tower");
  const auto forSouth = directory.path() / "south.cfg";
  com::test::writeFile(forSouth, file);

  const Run dryRun = wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--dry-run", "--keys"}, password);
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_THAT(dryRun.output, HasSubstr("essid       default -> campus\n"));
  EXPECT_THAT(dryRun.output, HasSubstr("channel     1 -> 6\n"));
  EXPECT_THAT(dryRun.output, HasSubstr("gateway     none -> 10.0.0.1\n"));
  EXPECT_THAT(dryRun.output, HasSubstr("key2        changed\n"));
  EXPECT_EQ(dryRun.output.find("0x0A0B0C0D0E"), std::string::npos) << "keys stay off the screen";
  EXPECT_EQ(dryRun.output.find("station-name"), std::string::npos) << dryRun.output;
  EXPECT_THAT(dryRun.output, HasSubstr("dry run: nothing was written"));
  EXPECT_EQ(json::parse(wbu({"get", "10.0.0.21", "--json"}, password).output).at("essid"), "default");

  // A file the dialog would refuse writes nothing.
  std::string refusedFile = file;
  refusedFile.replace(refusedFile.find("[netmask]=255.255.255.0"), 23, "[netmask]=255.0.255.0");
  const auto refused = directory.path() / "refused.cfg";
  com::test::writeFile(refused, refusedFile);
  const Run refusal = wbu({"config", "apply", "10.0.0.21", refused.string()}, password);
  EXPECT_EQ(refusal.exitCode, 2);
  EXPECT_THAT(refusal.errors, HasSubstr("nothing was written"));

  const Run applied = wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--keys"}, password);
  ASSERT_EQ(applied.exitCode, 0) << applied.errors;
  EXPECT_THAT(applied.output, HasSubstr("restarts now"));
  const json south = json::parse(wbu({"get", "10.0.0.21", "--json", "--show-keys"}, password).output);
  EXPECT_EQ(south.at("essid"), "campus");
  EXPECT_EQ(south.at("station-name"), "south tower");
  EXPECT_EQ(south.at("channel"), "6");
  EXPECT_EQ(south.at("gateway"), "10.0.0.1");
  EXPECT_EQ(south.at("encryption"), "yes");
  EXPECT_EQ(south.at("tx-key"), "2");
  EXPECT_EQ(south.at("key2"), "0x0A0B0C0D0E");

  const Run again = wbu({"config", "apply", "10.0.0.21", forSouth.string(), "--keys", "--dry-run"}, password);
  EXPECT_THAT(again.output, HasSubstr("already holds every value"));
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
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  for (const char* serial : {"HNM0000020", "HNM0000021", "HNM0000022"}) {
    const auto file = folder / (std::string(serial) + ".cfg");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file;
  }
  EXPECT_THAT(com::test::readFile(folder / "HNM0000021.cfg"), HasSubstr("[station name]=south tower\r\n"));

  const Run dryRun =
      wbu({"config", "apply", (folder / "HNM0000020.cfg").string(), "10.0.0.21,10.0.0.22", "--dry-run"},
          password);
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.errors;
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
  const json firmware = {{"kind", "software"},
                         {"component", "SW_COMP_5206_MAIN"},
                         {"variant", "SW_COPT_MAIN_NONE"},
                         {"version", "3.02"}};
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
  ASSERT_EQ(build.exitCode, 0) << build.errors;

  const Run upgrade = wbu({"upgrade", image, "all", "--yes"}, {{"WBU_PASSWORD", "forklift"}});
  EXPECT_EQ(upgrade.exitCode, 12) << upgrade.errors;
  EXPECT_THAT(
      upgrade.output,
      HasSubstr("bridge 0 (10.0.0.20, serial HNM0000020) component 1/1 SW_COMP_5206_MAIN 3.02: 100%\n"));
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
  EXPECT_EQ(versions, (std::vector<std::string>{"3.02", "3.02", "2.10"}));
}

}  // namespace
}  // namespace wbu::testing
