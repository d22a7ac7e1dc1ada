// wbu config apply over many bridges: the file read once, one table of differences for a dry run,
// every bridge keeping its own station name and IP address unless told otherwise, each bridge
// written in turn past a refusal, and the two argument orders.
#include "cli/error.h"
#include "fleet_fixture.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;

// RunResult.status is compared as an int, so the scoped enumerator is cast once here.
constexpr int kSomeFailed = static_cast<int>(cli::ExitCode::SomeFailed);

// Each test starts from a file saved from bridge 0 (mast), so mast already holds what the file
// says. Bridge 1 then differs in its channel (6, not 1) and bridge 2 in its channel (11) and its
// encryption.
class ConfigApply : public FleetFixture {
 protected:
  // mast's configuration as wbu config save writes it.
  void SetUp() override {
    FleetFixture::SetUp();
    // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
    // with a file that was not saved.
    const RunResult saved = run({"config", "save", "0", file});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The save itself made requests to mast. Left in the record, they would break the check that
    // an apply to bridges 1 and 2 sends mast no data request.
    forgetRequests();
  }

  // Looks through the request codes recorded for the whole fleet. Reads do not count, since a dry
  // run has to read in order to compare; a restart counts as much as a write.
  bool anythingWritten() const {
    for (const ScriptedBridge* bridge : fleet) {
      for (const std::uint8_t code : bridge->dataRequestCodes) {
        if (code == kSet || code == kReset) return true;
      }
    }
    return false;
  }

  // Must stay declared before file: members are initialised in declaration order, and file is
  // built from this directory's path.
  com::test::TempDir directory;
  std::string file = (directory.path() / "mast.cfg").string();
};

TEST_F(ConfigApply, ADryRunOverManyIsOneTableAndLeavesTheIdentityOut) {
  const RunResult result = run({"config", "apply", file, "all", "--dry-run"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The whole text is compared, column widths included: the longest label, bridge 2's, has 39
  // characters and the next column starts two further on. Bridge 1 has no encryption row because
  // it already agrees with the file, and mast, with no difference at all, gets a sentence after
  // the table.
  EXPECT_EQ(result.out,
            "station-name and ip are not applied: each bridge keeps its own (--identity applies the file's)\n"
            "BRIDGE                                   VALUE       BRIDGE -> FILE\n"
            "bridge 1 (10.0.0.9, serial HNM0000009)   channel     6 -> 1\n"
            "bridge 2 (10.0.0.20, serial HNM0123456)  channel     11 -> 1\n"
            "bridge 2 (10.0.0.20, serial HNM0123456)  encryption  yes -> no\n" +
                name(0) + " already holds every value of " + file +
                "\n"
                "dry run: nothing was written and no bridge was restarted\n"
                "\n"
                "3 of 3 bridges succeeded\n");
  EXPECT_FALSE(anythingWritten());
}

TEST_F(ConfigApply, IdentityGivesEveryBridgeTheFilesNameAndAddressAndFailuresComeFirst) {
  // The run still uses the old password, so bridge 1 refuses it and can have no rows in the table.
  configurations[1].values["system/configure/password"] = "other";
  const RunResult result = run({"config", "apply", file, "all", "--dry-run", "--identity"});
  EXPECT_EQ(result.status, kSomeFailed);
  // The failure stands above the table and again in the closing count. With --identity,
  // station-name and ip become ordinary rows, and the VALUE column grows from 12 to 14 characters
  // to fit station-name. Mast still matches, as the name and address in the file are its own.
  EXPECT_EQ(result.out, "failed: " + name(1) +
                            " refused the password\n"
                            "BRIDGE                                   VALUE         BRIDGE -> FILE\n"
                            "bridge 2 (10.0.0.20, serial HNM0123456)  station-name  roof-east -> mast\n"
                            "bridge 2 (10.0.0.20, serial HNM0123456)  channel       11 -> 1\n"
                            "bridge 2 (10.0.0.20, serial HNM0123456)  ip            10.0.0.20 -> 10.0.0.3\n"
                            "bridge 2 (10.0.0.20, serial HNM0123456)  encryption    yes -> no\n" +
                            name(0) + " already holds every value of " + file +
                            "\n"
                            "dry run: nothing was written and no bridge was restarted\n"
                            "\n"
                            "2 of 3 bridges succeeded; failed: " +
                            name(1) + ": refused the password\n");
  EXPECT_FALSE(anythingWritten());
}

TEST_F(ConfigApply, WritesAndRestartsEachBridgeInTurnPastARefusal) {
  // The channel is the one value in which bridge 1 differs from the file, so this refusal leaves
  // it with nothing written.
  configurations[1].refusedWrites = {"lan0/hardware/channel"};
  const RunResult result = run({"config", "apply", file, "1,2"});
  EXPECT_EQ(result.status, kSomeFailed);
  // A real run prints a section for each bridge instead of one table, with columns sized for that
  // section: two spaces follow channel here, five in bridge 2's section, where encryption is the
  // longest name. The reason after "failed:" is left open.
  EXPECT_THAT(result.out, HasSubstr("== " + name(1) + " ==\nchannel  6 -> 1\nfailed: " + name(1) + ": "));
  EXPECT_THAT(result.out, HasSubstr("the bridge was not restarted\n\n== " + name(2) +
                                    " ==\nchannel     11 -> 1\nencryption  yes -> no\n" + name(2) +
                                    " restarts now; new network settings take effect once it is back\n"));
  // A bridge that refused a value is not restarted, while the next one in the list is still
  // written and restarted exactly once.
  EXPECT_EQ(std::ranges::count(west->dataRequestCodes, kReset), 0);
  EXPECT_EQ(std::ranges::count(roof->dataRequestCodes, kReset), 1);
  EXPECT_EQ(configurations[2].values["lan0/hardware/channel"], "1");
  EXPECT_EQ(configurations[2].values["lan0/hardware/enable encryption"], "no");
  // Each keeps its own name and address.
  EXPECT_EQ(configurations[2].values["lan0/ip/ip address"], "10.0.0.20");
  EXPECT_EQ(configurations[2].values["lan0/hardware/station name"], "roof-east");
  EXPECT_EQ(configurations[1].values["lan0/ip/ip address"], "10.0.0.9");
  // Mast is not in the list 1,2, so it is not even read.
  EXPECT_TRUE(mast->dataRequestCodes.empty());
}

// With a single bridge the file's station name is applied without --identity, unlike in a run over
// many, so both argument orders show roof-west -> mast.
TEST_F(ConfigApply, TakesFileThenBridgeAndTheOlderOrderWhereItIsPlain) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string shown;  // the start of standard output, or the error line
  };
  for (const Case& c : {
           Case{{"config", "apply", file, "1", "--dry-run"},
                0,
                "station-name  roof-west -> mast\nchannel       6 -> 1\n"},
           Case{{"config", "apply", "1", file, "--dry-run"},
                0,
                "station-name  roof-west -> mast\nchannel       6 -> 1\n"},
           // Neither names a file: the first is taken for it.
           Case{{"config", "apply", "1", "missing.cfg"},
                static_cast<int>(cli::ExitCode::Usage),
                "wbu: cannot read 1: No such file or directory\n"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // The record of the segment grows from case to case, so the last case is measured against its
    // length just before the run.
    const std::size_t sent = segment.sent().size();
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == 0) {
      // Only the start is compared; rows and closing lines after the channel are left open.
      EXPECT_THAT(result.out, ::testing::StartsWith(c.shown));
    } else {
      EXPECT_EQ(result.err, c.shown);
      // The file is read before the network is used, so an unreadable one costs no traffic.
      EXPECT_EQ(segment.sent().size(), sent) << "nothing sent";
    }
  }
}

TEST_F(ConfigApply, AFileTheDialogRefusesWritesNothingAnywhere) {
  std::string text = com::test::readFile(file);
  // 23 is the length of the text replaced: 10 characters for "[netmask]=" and 13 for the address.
  // If the saved file lacked that text, find would give npos and replace would throw, failing the
  // test. In the new mask one bits follow zero bits, which no subnet mask allows.
  text.replace(text.find("[netmask]=255.255.255.0"), 23, "[netmask]=255.0.255.0");
  com::test::writeFile(file, text);
  const RunResult result = run({"config", "apply", file, "all"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
  // Unlike a refusal by a bridge, a bad value in the file ends the whole run at the first bridge,
  // with the usage status and the message on standard error.
  EXPECT_EQ(result.err,
            "wbu: " + file + " on " + name(0) +
                ": You have specified an invalid Subnet Mask.; nothing was written to it, nor to the "
                "bridges after it\n");
  EXPECT_FALSE(anythingWritten());
}

// A value the file holds that cannot reach a bridge as it is: refused before anything is written,
// in a dry run too.
TEST_F(ConfigApply, AFileValueABridgeCannotHoldWritesNothing) {
  struct Case {
    const char* line;  // as saved
    std::string edited;
    std::vector<std::string> arguments;
    // What follows "wbu: " and the file's path. Only the run over several bridges names the bridge
    // it stopped at and mentions those after it.
    std::string message;
  };
  const std::string control =
      "A bridge setting cannot hold a control character such as a line break or a tab";
  for (const Case& c : {
           Case{"[station name]=mast",
                "[station name]=ma\tst",
                {"0"},
                ": station-name (lan0/hardware/station name): " + control +
                    " (U+0009 here).; nothing was "
                    "written\n"},
           // Windows-1252 leaves the byte 0x81 undefined.
           Case{"[ESSID]=campus",
                "[ESSID]=cam\x81pus",
                {"all", "--dry-run"},
                " on " + name(0) + ": essid (lan0/hardware/ESSID): " + control +
                    " (U+0081 here).; nothing was written to it, nor to the bridges after it\n"},
       }) {
    SCOPED_TRACE(c.edited);
    // Saved afresh for each case, so that the edit made for one does not carry over into the next.
    const RunResult saved = run({"config", "save", "0", file});
    ASSERT_EQ(saved.status, 0) << saved.err;
    std::string text = com::test::readFile(file);
    // Checked first because replace throws when it is handed npos; here the failure shows the
    // file's text instead.
    ASSERT_NE(text.find(c.line), std::string::npos) << text;
    text.replace(text.find(c.line), std::string_view(c.line).size(), c.edited);
    com::test::writeFile(file, text);
    forgetRequests();

    std::vector<std::string> arguments{"config", "apply", file};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_EQ(result.err, "wbu: " + file + c.message);
    EXPECT_FALSE(anythingWritten());
  }
}

}  // namespace
}  // namespace wbu::testing
