// wbu upgrade over many bridges: one question naming them all, one bridge after the other with
// its progress labelled, a failure that does not stop the others, a table of versions from the
// scan after the restarts, and Ctrl-C, which starts no further bridge.
#include "cli/error.h"
#include "fleet_fixture.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;

// The password test, the four component queries, boot code (one block) and firmware (three),
// each announced and confirmed, then the restart.
const Bytes kWholeUpgrade{16, 80, 80, 80, 80, 81, 82, 83, 81, 82, 82, 82, 83, 0};
const std::string kIncomplete =
    "; it was not restarted and may hold an incomplete upgrade: run the upgrade again";

class UpgradeMany : public FleetFixture {
 protected:
  void SetUp() override {
    FleetFixture::SetUp();
    image = (directory.path() / "firmware.rmu").string();
    writeBytes(image, protocol::buildImage(upgradeLayout()));
  }

  // The block of a bridge that takes both components of the image, each with its progress.
  static std::string upgraded(std::size_t i) {
    std::string text = "== " + name(i) + " ==\n" + name(i) + " takes 2 components\n";
    for (const char* progress : {"1/2 SW_COMP_5206_BOOT 1.01: 100%", "2/2 SW_COMP_5206_MAIN 2.00: 33%",
                                 "2/2 SW_COMP_5206_MAIN 2.00: 66%", "2/2 SW_COMP_5206_MAIN 2.00: 100%"}) {
      text += name(i) + " component " + progress + "\n";
    }
    return text + name(i) + " restarts now with the new firmware\n";
  }

  com::test::TempDir directory;
  std::string image;
};

TEST_F(UpgradeMany, UpgradesEachInTurnAndEndsWithTheVersionsOfTheNextScan) {
  confirmation.answer = true;
  firmware[1].blockAnswer = 7;
  firmware[2].backAfterRestart = false;
  const RunResult result = run({"upgrade", image, "all"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::SomeFailed));
  EXPECT_EQ(confirmation.questions,
            std::vector<std::string>{"Upgrade the firmware of " + name(0) + ", " + name(1) + ", " + name(2) +
                                     " from " + image + "? [y/N] "});
  EXPECT_EQ(mast->dataRequestCodes, kWholeUpgrade);
  EXPECT_EQ(west->dataRequestCodes, (Bytes{16, 80, 80, 80, 80, 81, 82}));
  EXPECT_EQ(roof->dataRequestCodes, kWholeUpgrade);
  const std::string stopped =
      "stopped at component 1/2 SW_COMP_5206_BOOT 1.01: the bridge refused a block" + kIncomplete;
  const std::string table =
      "BRIDGE                                   BEFORE  AFTER\n"
      "bridge 0 (10.0.0.3, serial 0000007)      1.05    2.00\n"
      "bridge 1 (10.0.0.9, serial HNM0000009)   1.05    not upgraded: " +
      stopped +
      "\n"
      "bridge 2 (10.0.0.20, serial HNM0123456)  1.05    restarting (not yet back in the scan that "
      "followed the upgrades)\n";
  EXPECT_EQ(result.out, "Do not switch " + name(0) + ", " + name(1) + ", " + name(2) +
                            " off until their upgrades have finished.\n" + upgraded(0) + "\n== " + name(1) +
                            " ==\n" + name(1) + " takes 2 components\nfailed: upgrade of " + name(1) + " " +
                            stopped + "\n\n" + upgraded(2) + "\nscanning for the restarted bridges\n" +
                            table + "\n2 of 3 bridges succeeded; failed: " + name(1) +
                            ": refused a value or request\n");
  EXPECT_EQ(result.err, "wbu: 1 of 3 bridges failed: " + name(1) + ": refused a value or request\n");
  EXPECT_EQ(pacing.pacers, 1) << "Ctrl-C held back once, for all of them";
}

TEST_F(UpgradeMany, CtrlCStopsTheBridgeInProgressAndStartsNoOther) {
  west->answer = [this, inner = west->answer](std::uint8_t code, std::span<const std::uint8_t> body) {
    pacing.stop = pacing.stop || code == kBlock;
    return inner(code, body);
  };
  const RunResult result = run({"upgrade", image, "all", "--yes"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Cancelled));
  EXPECT_EQ(mast->dataRequestCodes, kWholeUpgrade);
  EXPECT_EQ(west->dataRequestCodes, (Bytes{16, 80, 80, 80, 80, 81, 82}));
  EXPECT_TRUE(roof->dataRequestCodes.empty());
  EXPECT_THAT(
      result.out,
      HasSubstr("bridge 0 (10.0.0.3, serial 0000007)      1.05    2.00\n"
                "bridge 1 (10.0.0.9, serial HNM0000009)   1.05    not upgraded: interrupted during "
                "component 1/2 SW_COMP_5206_BOOT 1.01" +
                kIncomplete +
                "\n"
                "bridge 2 (10.0.0.20, serial HNM0123456)  1.05    not upgraded: not started: Ctrl-C came "
                "before its turn\n"));
  EXPECT_EQ(result.err, "wbu: Ctrl-C stopped the upgrades: 2 of 3 bridges failed: " + name(1) +
                            ": cancelled, " + name(2) + ": cancelled\n");
}

// Asked once the scan has found the bridges, and before anything is sent to any of them. The
// older order, BRIDGE before FILE, still works.
TEST_F(UpgradeMany, OneQuestionNamesThemAllBeforeAnythingIsSent) {
  const std::string all = name(0) + ", " + name(1) + ", " + name(2);
  struct Case {
    std::optional<bool> answer;  // nothing: no terminal
    cli::ExitCode code;
    std::string message;
  };
  for (const Case& c : {
           Case{false, cli::ExitCode::Cancelled, "cancelled: " + all + " keep their firmware"},
           Case{std::nullopt, cli::ExitCode::Usage,
                "no terminal to confirm on: give --yes to upgrade " + all},
       }) {
    confirmation.answer = c.answer;
    const RunResult result = run({"upgrade", "all", image});
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    EXPECT_EQ(result.err, "wbu: " + c.message + "\n");
    EXPECT_EQ(result.out, "Do not switch " + all + " off until their upgrades have finished.\n");
    for (const ScriptedBridge* bridge : fleet) EXPECT_TRUE(bridge->dataRequestCodes.empty());
  }
}

}  // namespace
}  // namespace wbu::testing
