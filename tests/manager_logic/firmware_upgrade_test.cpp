/*
 * A firmware upgrade is run from the choice of file to the restarted bridge, with scripted device
 * calls and a recorded progress window in place of real ones. ConfirmFirmwareUpgrade is tested
 * first: it checks the file and asks the user, and sends nothing. RunFirmwareUpgrade then opens a
 * session, prepares the image and, for each component, seeks it, uploads its blocks and checks the
 * sum. The success path restarts the bridge and counts up to 100 percent, while a refused step
 * shows its message, cleans up and leaves the bridge running.
 */
#include "core/firmware_upgrade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge_reads.h"
#include "core/texts.h"
#include "named_case.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::callWithOuts;
using test::join;
using test::PrintTo;
using test::ProgramEnded;
using test::ScriptedManager;
using test::Step;

using test::builtIn;

// A slot other than 0, so that a call naming the wrong bridge shows.
constexpr int16_t kDevice = 2;

// Stands both in the image's tree and on its data, so the two entries describe the same component.
constexpr protocol::ComponentRecord kNewFirmware{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2};
// Used by the case that lists a component in the tree without supplying its data.
constexpr protocol::ComponentRecord kNewBoot{
    .kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};

// New firmware of three blocks for bridges running firmware 1.x.
protocol::ImageLayout upgradeLayout() {
  protocol::ImageLayout image;
  image.identity = {.kind = 258,
                    .component = protocol::SW_COMP_RMU_FILE,
                    .variant = protocol::SW_COPT_MAIN_NONE,
                    .major = 1};
  // A reference into the root node, so the lines below fill the image itself and not a copy. Major
  // is held at 1 and minor may go up to 99, which covers a bridge on 1.x and leaves out one
  // already on the new major version 2.
  protocol::Requirement& firmware = image.root.requirement;
  firmware.kind = static_cast<std::uint16_t>(protocol::Requirement::Kind::Range);
  firmware.component = 0x8805;
  firmware.variant = 0x9800;
  firmware.minimumMajor = 1;
  firmware.maximumMajor = 1;
  firmware.maximumMinor = 99;
  // The condition sits on the root and the firmware record on its only child, so the record is
  // reached through a node that has the condition.
  image.root.children.resize(1);
  image.root.children[0].records = {kNewFirmware};
  std::vector<std::uint8_t> payload(3 * 1024);
  // Fills the 3072 bytes with a pattern that changes from byte to byte. The cast keeps the low
  // eight bits: byte 1 is 8, and byte 37 would be 260 and is stored as 4.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  image.components = {{1, kNewFirmware, protocol::makeBlocks(payload)}};
  return image;
}

// Replaces what the file held. The stream is a temporary, so it is closed before the function
// returns and the code under test can read the complete file.
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the window was shown, in order, and how long it waited.
class RecordedProgress final : public UpgradeProgress {
 public:
  // The height is written into the entry, so moving the label without changing its text still
  // shows in the comparison.
  void placeLabel(const std::string& text, int32_t top) override {
    shown.push_back("label at " + std::to_string(top) + ": " + text);
  }
  void setLabel(const std::string& text) override { shown.push_back("label: " + text); }
  void showBar(bool barShown) override { shown.emplace_back(barShown ? "bar shown" : "bar hidden"); }
  void setBar(int32_t percent) override { shown.push_back("bar " + std::to_string(percent)); }
  void hideProgress() override { shown.emplace_back("hidden"); }
  // Counted apart from shown, so the number of runs is checked but not their place among the
  // labels.
  void runPendingEvents() override { ++eventRuns; }
  // Records the duration and returns without waiting. The hook runs first, which lets a test look
  // at the state at the moment the count begins.
  void sleep(std::chrono::milliseconds duration) override {
    if (onSleep) onSleep();
    sleeps.push_back(duration);
  }
  // Runs the block loop at once in the calling thread and brackets it with two entries, so a test
  // can see which labels were set inside it. The pointer talk must be set before this is called.
  void runBlocks(const BlockLoop& blocks, const ShowPercent& show) override {
    shown.emplace_back("blocks begin");
    blocks(*talk, show);
    shown.emplace_back("blocks end");
  }

  // Not owned, and null until the fixture's constructor points it at the scripted manager.
  IWbuTalk* talk = nullptr;  // what the block loop calls

  std::vector<std::string> shown;
  std::vector<std::chrono::milliseconds> sleeps;
  int eventRuns = 0;
  // Optional: calling an empty function object would throw, hence the test in sleep.
  std::function<void()> onSleep;
};

std::string quoted(const std::string& text) { return '"' + text + '"'; }

// Gives each test its own folder, a valid image in it, and a manager whose bridge 2 has the
// password "pw".
class FirmwareUpgradeTest : public ::testing::Test {
 protected:
  FirmwareUpgradeTest() {
    manager.state.DeviceCount = 3;
    manager.state.SelectedDevice = kDevice;
    manager.state.Devices[kDevice].Index = kDevice;
    manager.state.Devices[kDevice].Password = "pw";
    writeFile(image, protocol::buildImage(upgradeLayout()));
    // Sends the calls of the block loop to the same script as the others, so uploads are checked
    // in order with the steps around them.
    progress.talk = &manager.talk;
  }

  UpgradeOutcome run() {
    return RunFirmwareUpgrade(manager.access(), builtIn, kDevice, image.string(), progress);
  }

  // The steps, with the image's path in place of IMAGE.
  void expect(std::vector<Step> steps) {
    for (Step& step : steps) {
      // The path differs from run to run, so steps are written with the word IMAGE, and its five
      // letters are replaced here by the quoted path. Steps without the word pass through
      // unchanged.
      if (const std::size_t at = step.event.find("IMAGE"); at != std::string::npos)
        step.event.replace(at, 5, quoted(image.string()));
    }
    manager.script.expect(std::move(steps));
  }

  // Members are set up in the order they are declared, so the folder has to stand before image,
  // whose first value is built from its path.
  com::test::TempDir folder;
  std::filesystem::path image = folder.path() / "firmware.rmu";
  ScriptedManager manager;
  RecordedProgress progress;
};

// The outs are the number of components and the result code. Leaving the number out models a call
// that reports only a code, as the failures do. Result 1 lets the upgrade go on.
Step prep(INT result, std::optional<INT> components = std::nullopt) {
  return callWithOuts("FWUpgPrep(\"pw\", 2, IMAGE)", {components, result});
}
// Result 5 means the bridge takes the component and its blocks follow; 6 and 0 both move on to the
// next component.
Step seek(INT c, INT result) {
  return callWithOuts("FWUPGSeekComp(" + std::to_string(c) + ", 2, \"pw\")", {result});
}
// Result 2 asks for another block and 3 ends the component. The percent is left unset where the
// call doesn't report one.
Step upload(INT c, std::optional<INT> percent, INT result) {
  return callWithOuts("FWUPGUpload(" + std::to_string(c) + ", 2, \"pw\")", {percent, result});
}
// Result 4 accepts the component; a negative code stops the upgrade.
Step checksum(INT result) { return callWithOuts("FWUPGFinalChecksum(2, \"pw\")", {result}); }
Step message(const std::string& text, const std::string& title, const std::string& icon) {
  return test::event(test::messageEvent(text, title, icon));
}

const Step kOpen = call("OpenSession()");
const Step kCleanUp = call("FWUPGCleanUp()");
const Step kRestart = call("ResetWbu(\"pw\", 2)");
const Step kClose = call("CloseSession()");

// ---- before anything is sent

const std::string kWarning = test::okCancelQuestion(
    "Warning:\r\n\r\nDo not unplug the AC power until the upgrade process has finished completely.\r\n\r\n"
    "Click OK to begin the firmware upgrade.",
    "Firmware Upgrade Warning", "exclamation");
const std::string kNotFound =
    test::messageEvent("Firmware upgrade file not found.", "Firmware Upgrade Error", "exclamation");
const std::string kInvalid =
    test::messageEvent("The firmware file is invalid.", "Firmware Upgrade Error", "exclamation");

struct FileCase {
  // The name becomes part of the test's name through CaseName, so it can hold only letters, digits
  // and underscores.
  std::string name;
  // Makes the file in the folder and gives the name to upgrade from.
  std::function<std::string(const std::filesystem::path& folder)> file;
  UpgradeStart start;
  std::vector<std::string> events;  // every one expected; a device call among them would fail the test
};

// Built on the upgrade fixture for its folder and its script; the upgrade itself isn't run here.
class UpgradeFileTest : public FirmwareUpgradeTest, public ::testing::WithParamInterface<FileCase> {};

// The file is made inside the test body, because the folder exists only while the test runs and
// not when the table is set up.
TEST_P(UpgradeFileTest, IsCheckedBeforeAnythingIsSent) {
  const FileCase& c = GetParam();
  std::vector<Step> expected;
  for (const std::string& event : c.events) expected.push_back(test::event(event));
  manager.script.expect(expected);
  EXPECT_EQ(ConfirmFirmwareUpgrade(manager.user, builtIn, c.file(folder.path())), c.start);
}

// Uses a name other than the fixture's firmware.rmu, so the valid image made for the other tests
// can't be mistaken for the one under test.
std::string written(const std::filesystem::path& folder, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path file = folder / "image.rmu";
  writeFile(file, bytes);
  return file.string();
}

// Three stages are covered in order: the file must exist and not be a folder, its content must be
// a usable image, and only then is the warning shown. Each case expects a single event, so a bad
// file must not bring up the warning as well.
INSTANTIATE_TEST_SUITE_P(
    Files, UpgradeFileTest,
    ::testing::Values(
        FileCase{"NoSuchFile",
                 [](const auto& folder) { return (folder / "missing.rmu").string(); },
                 UpgradeStart::FileNotFound,
                 {kNotFound}},
        FileCase{"AFolder",
                 [](const auto& folder) { return folder.string(); },
                 UpgradeStart::FileNotFound,
                 {kNotFound}},
        FileCase{
            "EmptyName", [](const auto&) { return std::string(); }, UpgradeStart::FileNotFound, {kNotFound}},
        // A name no file may have: the lookup must not stop at the zero and find another file.
        FileCase{"ANameWithAZeroCharacter",
                 [](const auto& folder) {
                   // The zero is added as a string of length one, since a plain literal would end
                   // at it and add nothing. The part in front of it names a file that really
                   // exists and is valid.
                   return written(folder, protocol::buildImage(upgradeLayout())) + std::string(1, '\0') + "x";
                 },
                 UpgradeStart::FileNotFound,
                 {kNotFound}},
        FileCase{"NotAnImage",
                 [](const auto& folder) {
                   return written(folder, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'});
                 },
                 UpgradeStart::ImageRefused,
                 {kInvalid}},
        FileCase{"ABlockFailsItsChecksum",
                 [](const auto& folder) {
                   protocol::ImageLayout layout = upgradeLayout();
                   // The blocks were already made when the layout was built, so turning over the
                   // bits of one byte now leaves a checksum that no longer fits.
                   layout.components[0].data[2000] ^= 0xFF;
                   return written(folder, protocol::buildImage(layout));
                 },
                 UpgradeStart::ImageRefused,
                 {kInvalid}},
        // The library would select the boot code and then not find it (-9) in the middle of the
        // upgrade.
        FileCase{"AComponentOfTheTreeHasNoData",
                 [](const auto& folder) {
                   protocol::ImageLayout layout = upgradeLayout();
                   // The root now names the boot code, while the list of components still holds
                   // data for the firmware alone.
                   layout.root.records = {kNewBoot};
                   return written(folder, protocol::buildImage(layout));
                 },
                 UpgradeStart::ImageRefused,
                 {kInvalid}},
        FileCase{"WarningConfirmed",
                 [](const auto& folder) { return written(folder, protocol::buildImage(upgradeLayout())); },
                 UpgradeStart::Begin,
                 {kWarning}}),
    CaseName{});

// The image is valid, so the question is reached; the cancel is then confirmed by a message of its
// own.
TEST_F(FirmwareUpgradeTest, CancelAtTheWarningSaysSoAndSendsNothing) {
  manager.script.expect(
      {test::cancel(kWarning),
       test::event(test::messageEvent("User canceled.", "Firmware Upgrade Status", "information"))});
  EXPECT_EQ(ConfirmFirmwareUpgrade(manager.user, builtIn, image.string()), UpgradeStart::Cancelled);
}

// ---- the exchange

TEST_F(FirmwareUpgradeTest, UploadsWhatTheBridgeTakesThenRestartsItBeforeTheInstallingCount) {
  std::size_t callsBeforeCount = 0;
  progress.onSleep = [&] {
    // Keeps the length of the journal at the first sleep only. Later sleeps find a value other
    // than 0 and leave it.
    if (callsBeforeCount == 0) callsBeforeCount = manager.script.journal().size();
  };
  // Two components are announced, so both are sought. Result 5 for component 0 leads to its
  // uploads and the checksum, while 6 for component 1 skips both. Clean-up comes before the
  // restart, and the session is closed after it.
  expect({kOpen, prep(1, 2),
          // Component 0 is taken block by block; component 1 is not wanted.
          seek(0, 5), upload(0, 33, 2), upload(0, 66, 2), upload(0, 100, 2), upload(0, {}, 3), checksum(4),
          seek(1, 6), kCleanUp, kRestart, kClose,
          message("Firmware is upgraded successfully.", "Firmware Upgrade", "information")});
  EXPECT_EQ(run(), UpgradeOutcome::Upgraded);

  // The one entry still to come is the success message, so the restart and the closing of the
  // session must already be in the journal.
  EXPECT_EQ(callsBeforeCount, manager.script.journal().size() - 1) << "every call made before the count";
  // One hundred steps of 200 ms would take 20 seconds with a real window.
  EXPECT_EQ(progress.sleeps, std::vector<std::chrono::milliseconds>(100, std::chrono::milliseconds(200)));
  // The first 17 entries end with the search for component 1; the installing count starts right
  // after them. The fourth upload reports no percent, so the label and bar repeat 100.
  const std::vector<std::string> head(progress.shown.begin(), progress.shown.begin() + 17);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "label at 600: Validating the upgrade file, please wait ... ",
                      "bar hidden",
                      "label at 600: Checking for components to upgrade, please wait ... ",
                      "label at 360: Checking for components to upgrade, please wait ... ",
                      "bar shown",
                      "blocks begin",  // the component's blocks in one piece
                      "label: Upgrading firmware ... 33% done.",
                      "bar 33",
                      "label: Upgrading firmware ... 66% done.",
                      "bar 66",
                      "label: Upgrading firmware ... 100% done.",
                      "bar 100",
                      "label: Upgrading firmware ... 100% done.",  // complete: the percent stays
                      "bar 100",
                      "blocks end",
                      "bar hidden",
                      "label at 600: Checking for components to upgrade, please wait ... ",
                  }));
  // The count adds a label and a bar for each of its 100 steps and one last entry hides the
  // progress: 17 + 200 + 1 = 218. The size is asserted because the lines below index into the
  // list.
  ASSERT_EQ(progress.shown.size(), 17u + 2 * 100 + 1);
  EXPECT_EQ(progress.shown[17], "label: Installing new firmware ... 1% done.");
  EXPECT_EQ(progress.shown[18], "bar 1");
  // Step n, counted from 0, has its label at 17 + 2n and its bar one further on, so step 99 stands
  // at 215 and 216.
  EXPECT_EQ(progress.shown[17 + 2 * 99], "label: Installing new firmware ... 100% done.");
  EXPECT_EQ(progress.shown[18 + 2 * 99], "bar 100");
  EXPECT_EQ(progress.shown.back(), "hidden") << "after the success message";
  // Once after each progress text shown before a call or a component's blocks, and in each step
  // of the count.
  EXPECT_EQ(progress.eventRuns, 1 + 2 + 1 + 100);
}

// With a count of 0 there is no seek, upload or checksum, yet the restart, the full installing
// count and the success message still follow.
TEST_F(FirmwareUpgradeTest, AnUpgradeWithNothingToUploadStillRestartsTheUnit) {
  expect({kOpen, prep(1, 0), kCleanUp, kRestart, kClose,
          message("Firmware is upgraded successfully.", "Firmware Upgrade", "information")});
  EXPECT_EQ(run(), UpgradeOutcome::Upgraded);
  EXPECT_EQ(progress.sleeps.size(), 100u);
}

// A reported -5 is shown as 0 and 141 as 100, in the label as well as on the bar. The odd percents
// don't disturb the exchange, which goes on to the checksum.
TEST_F(FirmwareUpgradeTest, PercentsOutsideZeroToAHundredAreShownAtTheNearestEnd) {
  expect({kOpen, prep(1, 1), seek(0, 5), upload(0, -5, 2), upload(0, 141, 2), upload(0, {}, 3), checksum(4),
          kCleanUp, kRestart, kClose,
          message("Firmware is upgraded successfully.", "Firmware Upgrade", "information")});
  EXPECT_EQ(run(), UpgradeOutcome::Upgraded);
  // Entries 0 to 5 are the opening labels, the bar and "blocks begin", so the first two uploads
  // take entries 6 to 9.
  const std::vector<std::string> uploads(progress.shown.begin() + 6, progress.shown.begin() + 10);
  EXPECT_EQ(uploads, (std::vector<std::string>{"label: Upgrading firmware ... 0% done.", "bar 0",
                                               "label: Upgrading firmware ... 100% done.", "bar 100"}));
}

// ---- every way the exchange stops: its message, the clean-up, and no restart

struct FailureCase {
  std::string name;
  std::vector<Step> calls;  // after OpenSession, up to the code that stops the upgrade
  std::optional<std::vector<std::string>> message;  // text, title, icon; nothing: no message
};

class UpgradeFailureTest : public FirmwareUpgradeTest, public ::testing::WithParamInterface<FailureCase> {};

// The message comes before the clean-up and the session is closed last, whichever step failed.
TEST_P(UpgradeFailureTest, ShowsItsMessageCleansUpAndDoesNotRestart) {
  const FailureCase& c = GetParam();
  // The steps are put together here because the message is optional: without one, clean-up must
  // directly follow the failed call.
  std::vector<Step> expected = join({{kOpen}, c.calls});
  if (c.message) expected.push_back(message((*c.message)[0], (*c.message)[1], (*c.message)[2]));
  expected.insert(expected.end(), {kCleanUp, kClose});
  expect(expected);  // a ResetWbu would be an unexpected event

  EXPECT_EQ(run(), UpgradeOutcome::Failed);
  EXPECT_TRUE(progress.sleeps.empty()) << "no installing count";
  ASSERT_FALSE(progress.shown.empty());
  EXPECT_EQ(progress.shown.back(), "hidden") << "the label and the bar are hidden before the message";
}

// Preparation is the only call in these cases and reports no number of components, so a code that
// stops it must also prevent a seek.
FailureCase prepFailure(std::string name, INT code, std::optional<std::vector<std::string>> message) {
  return {std::move(name), {prep(code)}, std::move(message)};
}

// One block has already been accepted here, so the failures built on it happen in the middle of a
// component.
const std::vector<Step> kFirstBlock{prep(1, 2), seek(0, 5), upload(0, 50, 2)};

// Title and icon shared by the error messages. The case with nothing to update writes its own, as
// it is shown as information.
std::vector<std::string> error(std::string text) {
  return {std::move(text), "Firmware Upgrade Error", "exclamation"};
}

// Codes -2 and 0 from the preparation have no message, but still count as failed and still clean
// up. A seek that gives 0 isn't a failure, so the refusal -10 is met at component 1. Codes -9 from
// a seek and -13 from an upload lead to the same text. For the checksum case the upload must first
// end with 3, since the sum is asked for only after the last block.
INSTANTIATE_TEST_SUITE_P(
    Codes, UpgradeFailureTest,
    ::testing::Values(
        prepFailure("ImageUnusable", -1, error("The firmware file is invalid.")),
        prepFailure("HardwareQuery", -3,
                    error("Unable to get hardware component information from the device.")),
        prepFailure("ProductQuery", -4,
                    error("Unable to get product component information from the device.")),
        prepFailure("BootCodeQuery", -5,
                    error("Unable to get boot code component information from the device.")),
        prepFailure("FirmwareQuery", -6,
                    error("Unable to get firmware component information from the device.")),
        prepFailure("Selection", -7, error("Unable to get the list of components to update.")),
        prepFailure("NothingToUpdate", -8,
                    std::vector<std::string>{
                        "This firmware file does not contain any required updates for your product.",
                        "Firmware Upgrade", "information"}),
        prepFailure("UnknownCodeFromPrepShowsNothing", -2, std::nullopt),
        prepFailure("ZeroFromPrepShowsNothing", 0, std::nullopt),
        FailureCase{"AnnouncementRefusedAtTheSecondComponent",
                    {prep(1, 2), seek(0, 0), seek(1, -10)},
                    error("Upload rejected.")},
        // The component went from the image after it was checked: not a skip and a success.
        FailureCase{
            "ComponentMissingFromTheImage", {prep(1, 2), seek(0, -9)}, error("Unexpected RMU Read Error.")},
        FailureCase{"BlockUnanswered", join({kFirstBlock, {upload(0, {}, -11)}}),
                    error("Upload timeout error.")},
        FailureCase{"BlockRefused", join({kFirstBlock, {upload(0, {}, -12)}}),
                    error("Upload firmware failed.")},
        FailureCase{"BlockUnreadable", join({kFirstBlock, {upload(0, {}, -13)}}),
                    error("Unexpected RMU Read Error.")},
        FailureCase{"ChecksumRefused", join({kFirstBlock, {upload(0, {}, 3), checksum(-14)}}),
                    error("Check sum error.")}),
    CaseName{});

// A call that fails outright differs from one that returns a negative code: no failure message,
// clean-up or closing follows, and the fatal error leaves by an exception in place of an outcome.
TEST_F(FirmwareUpgradeTest, ACallThatFailsAsACallEndsTheProgram) {
  expect({kOpen, prep(1, 1), seek(0, 5), test::failingCall("FWUPGUpload(0, 2, \"pw\")"),
          test::event("FatalNetworkError()")});
  EXPECT_THROW(run(), ProgramEnded);
}

}  // namespace
}  // namespace wbu::manager
