// wbu backup: a file per bridge named by its serial number, owner-only in an owner-only folder,
// the keys only on request, a bridge that fails or whose serial number cannot name a file going
// alone, and nothing sent for a folder that cannot hold the files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/error.h"
#include "fleet_fixture.h"
#include "protocol/serial_id.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr int kSomeFailed = static_cast<int>(cli::ExitCode::SomeFailed);

class Backup : public FleetFixture {
 protected:
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    std::ranges::sort(found);
    return found;
  }

  com::test::TempDir directory;
  fs::path folder = directory.path() / "backups";
};

TEST_F(Backup, WritesAnOwnerOnlyFilePerBridgeNamedBySerialNumber) {
  const mode_t previous = ::umask(0);  // the modes must not depend on the umask
  const RunResult result = run({"backup", folder.string()});
  ::umask(previous);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string dir = folder.string();
  EXPECT_EQ(result.out,
            "== " + name(0) + " ==\nwrote " + dir + "/0000007.cfg\n\n== " + name(1) + " ==\nwrote " + dir +
                "/HNM0000009.cfg\n\n== " + name(2) + " ==\nwrote " + dir +
                "/HNM0123456.cfg, without its WEP keys (--show-keys writes them)\n\n3 of 3 bridges "
                "succeeded\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"0000007.cfg", "HNM0000009.cfg", "HNM0123456.cfg"}));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  for (const std::string& file : files()) {
    EXPECT_EQ(fs::status(folder / file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << file;
  }
  // Each bridge's own values, as config save writes them.
  const std::string westFile = com::test::readFile(folder / "HNM0000009.cfg");
  EXPECT_THAT(westFile, HasSubstr("[ip address]=10.0.0.9\r\n"));
  EXPECT_THAT(westFile, HasSubstr("[station name]=roof-west\r\n"));
  EXPECT_THAT(westFile, HasSubstr("[channel]=6\r\n"));
  const std::string east = com::test::readFile(folder / "HNM0123456.cfg");
  EXPECT_THAT(east, HasSubstr("[encryption status]=yes\r\n[wepkey 1]=\r\n[wepkey 2]=\r\n"));
  EXPECT_EQ(east.find("0x1111111111"), std::string::npos);

  // Again, with the keys: the files are replaced, the folder kept as it is.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const RunResult again = run({"backup", folder.string(), "2", "--show-keys"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "wrote " + dir + "/HNM0123456.cfg\n");
  EXPECT_THAT(com::test::readFile(folder / "HNM0123456.cfg"), HasSubstr("[wepkey 1]=0x1111111111\r\n"));
  EXPECT_EQ(files().size(), 3u);
  EXPECT_EQ(fs::status(folder).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The session that the manager's reading closes is opened again: the bridge after the first is
// still asked for its password, which it refuses, and the one after it is saved.
TEST_F(Backup, ABridgeThatFailsGoesAloneAndJsonSaysWhich) {
  configurations[1].values["system/configure/password"] = "other";
  const RunResult result = run({"backup", folder.string(), "--json"});
  EXPECT_EQ(result.status, kSomeFailed);
  std::vector<nlohmann::json> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[0].at("result"),
            (nlohmann::json{{"file", (folder / "0000007.cfg").string()}, {"keysLeftOut", false}}));
  EXPECT_EQ(lines[1].at("error").at("code"), "password");
  EXPECT_EQ(lines[2].at("result").at("keysLeftOut"), true);
  EXPECT_EQ(files(), (std::vector<std::string>{"0000007.cfg", "HNM0123456.cfg"}));
  EXPECT_EQ(result.err, "wbu: 1 of 3 bridges failed: " + name(1) + ": refused the password\n");
  EXPECT_EQ(west->dataRequestCodes, std::vector<std::uint8_t>{16}) << "the password test alone";
}

struct SerialCase {
  std::string name;
  std::string serial;
  std::string reason;
};

class UnusableSerial : public Backup, public ::testing::WithParamInterface<SerialCase> {};

// A serial number comes from the wire: one that could leave the folder, or name no file, gets no
// file, and its bridge is not even asked for its password; the others are saved.
TEST_P(UnusableSerial, GetsNoFileAndNoRequest) {
  const SerialCase& c = GetParam();
  ScriptedBridge& odd = addBridge(bridgeAt({10, 0, 0, 30}, c.serial, protocol::deriveIdFromSerial(c.serial)));
  odd.discovery.device.mac = {0x00, 0xA0, 0xF8, 0x00, 0x00, 0x30};
  const RunResult result = run({"backup", folder.string()});
  EXPECT_EQ(result.status, kSomeFailed) << result.err;
  const std::string oddName = "bridge 3 (10.0.0.30" + (c.serial.empty() ? "" : ", serial " + c.serial) + ")";
  EXPECT_THAT(result.out,
              HasSubstr("== " + oddName + " ==\nfailed: no file for " + oddName + ": " + c.reason + "\n"));
  EXPECT_THAT(result.out, HasSubstr("\n3 of 4 bridges succeeded; failed: " + oddName +
                                    ": its file cannot be named or written\n"));
  EXPECT_TRUE(odd.dataRequestCodes.empty());
  EXPECT_EQ(files().size(), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1)
      << "nothing beside the folder";
}

const std::string kNotAName = " holds characters other than letters and digits, so it cannot name a file";

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableSerial,
    ::testing::Values(
        SerialCase{"Parent", "..", "its serial number \"..\"" + kNotAName},
        SerialCase{"ParentPath", "../HNM00001", "its serial number \"../HNM00001\"" + kNotAName},
        SerialCase{"Separator", "HNM/000001", "its serial number \"HNM/000001\"" + kNotAName},
        SerialCase{"Backslash", "HNM\\000001", "its serial number \"HNM\\000001\"" + kNotAName},
        SerialCase{"Dot", "HNM.000001", "its serial number \"HNM.000001\"" + kNotAName},
        SerialCase{"Blank", "HNM 000001", "its serial number \"HNM 000001\"" + kNotAName},
        SerialCase{"None", "", "it reports no serial number"},
        SerialCase{"SameIgnoringCase", "hnm0000009",
                   "bridge 1 (10.0.0.9, serial HNM0000009) has its serial number and the file it "
                   "names"}),
    com::test::CaseName{});

TEST_F(Backup, AFolderThatCannotHoldTheFilesEndsTheRunBeforeAnyTraffic) {
  com::test::writeFile(directory.path() / "plain", "");
  struct Case {
    fs::path folder;
    std::string message;
  };
  for (const Case& c : {
           Case{directory.path() / "plain", (directory.path() / "plain").string() + " is not a folder"},
           Case{directory.path() / "missing" / "backups",
                "cannot make the folder " + (directory.path() / "missing" / "backups").string() +
                    ": No such file or directory"},
       }) {
    SCOPED_TRACE(c.folder);
    const RunResult result = run({"backup", c.folder.string()});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_EQ(result.err, "wbu: " + c.message + "\n");
    EXPECT_TRUE(segment.sent().empty());
  }
}

// config save writes as backup does, and checks its file first as rssi --csv opens its own: a target
// that cannot take the file costs no password and no traffic, and has the code of a file.
TEST_F(Backup, ConfigSaveToATargetThatCannotTakeItAsksNothing) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  fs::create_directory(folder);
  fs::create_directory(directory.path() / "locked");
  fs::permissions(directory.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Not a device of the system: a save that went ahead would put a file in its place.
  const fs::path pipe = directory.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const bool privileged = ::geteuid() == 0;  // a superuser writes into any folder
  struct Case {
    fs::path file;
    std::string problem;
  };
  std::vector<Case> cases{{folder, "it is a folder"},
                          {pipe, "it is not a file"},
                          {directory.path() / "missing" / "mast.cfg", std::strerror(ENOENT)}};
  if (!privileged) cases.push_back({directory.path() / "locked" / "mast.cfg", std::strerror(EACCES)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    prompt.answer = "s3cret";
    prompt.questions.clear();
    const RunResult result = run({"config", "save", "0", c.file.string()});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::File));
    EXPECT_EQ(result.err, "wbu: cannot write " + c.file.string() + ": " + c.problem + "\n");
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(segment.sent().empty());
  }
  EXPECT_TRUE(fs::is_empty(directory.path() / "locked")) << "the trial file is gone";
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace wbu::testing
