// frmFirmwareUpgrade over frmConfig, against a bridge of the simulator that takes the upgrade or
// fails it as each test decides: what the window shows, what reaches the bridge, whether it was
// restarted, and that the window cannot be closed while the upgrade runs.
#include "tools/firmware_upgrade_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config_dialog/tools_page.h"
#include "config_dialog_fixture.h"
#include "core/open_selected_device.h"
#include "core/scan.h"
#include "protocol/codes.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"
#include "sample_image.h"
#include "test_support.h"
#include "window_script.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

using protocol::RequestCode;
using testing::WindowScript;

// One bridge running firmware 1.05, which the sample image upgrades to 2.18.
constexpr const char* kUpgradeBridge = R"({"seed": 5, "bridges": [
  {"ip": "10.0.0.7", "mac": "02:57:42:00:00:07", "station": "Boiler House", "essid": "plant", "password": "pw",
   "firmware": "1.05"}
]})";

// The window's warning word for word; clickUpgrade adds the title and icon around it, so a change
// to any of the three fails every run that gets past the warning.
constexpr const char* kWarningText =
    "Warning:\n\nDo not unplug the AC power until the upgrade process has finished completely.\n\n"
    "Click OK to begin the firmware upgrade.";

// Truncates, so writing over an existing image replaces it whole. The stream is a temporary that
// closes at the end of the statement, so the bytes are in the file before the caller goes on.
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample image with a second component in its tree that has no data.
std::vector<std::uint8_t> imageWithoutAComponentsData() {
  protocol::ImageLayout layout;
  layout.identity = {.kind = 258,
                     .component = protocol::SW_COMP_RMU_FILE,
                     .variant = protocol::SW_COPT_MAIN_NONE,
                     .major = 1};
  const protocol::ComponentRecord firmware{
      .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18};
  const protocol::ComponentRecord boot{
      .kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};
  // The boot record sits at the root and the firmware record in its one child, so the tree names
  // two components.
  layout.root.records = {boot};
  layout.root.children.resize(1);
  layout.root.children[0].records = {firmware};
  // The directory gets an entry for the firmware alone, with 2048 bytes of data. The boot record
  // therefore has nothing behind it, which is what makes the image invalid.
  layout.components = {{1, firmware, protocol::makeBlocks(std::vector<std::uint8_t>(2048, 7))}};
  return protocol::buildImage(layout);
}

// The image with its directory's record for the new firmware made another version (the same
// size, nothing else moved): the tree still selects the component, the directory has no data for it.
std::vector<std::uint8_t> withAnotherDirectoryRecord(std::vector<std::uint8_t> bytes) {
  // The record in the byte form the image holds, so it can be found by a plain byte search. Its
  // fields must equal those of the sample image's firmware record, or the searches below find
  // nothing.
  const auto record =
      protocol::ComponentRecord{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18}
          .toNetwork();
  // The first match is taken for the tree's copy and the second for the directory's, which relies
  // on the tree coming first in the image.
  const auto inTree = std::search(bytes.begin(), bytes.end(), record.begin(), record.end());
  EXPECT_NE(inTree, bytes.end());
  // Starting one byte further on keeps the search from finding the tree's copy again. If there was
  // no first match the end is kept, as stepping past it would be undefined.
  const auto inDirectory =
      inTree == bytes.end() ? inTree : std::search(inTree + 1, bytes.end(), record.begin(), record.end());
  EXPECT_NE(inDirectory, bytes.end());
  // Flipping the lowest bit turns minor version 18 into 19, so the directory lists 2.19 while the
  // tree still asks for 2.18. The check is needed because a failed EXPECT does not leave the
  // function.
  if (inDirectory != bytes.end()) *(inDirectory + 11) ^= 0x01;  // the minor version's low byte
  return bytes;
}

// A message box's title, text and icon, as "title: text (icon)".
QString described(const QMessageBox& box) {
  // Only the two icons the expected messages use have names here; a critical or question box gives
  // "(other icon)" and so cannot match an expectation by accident.
  const char* icon = box.icon() == QMessageBox::Information ? " (information)"
                     : box.icon() == QMessageBox::Warning   ? " (exclamation)"
                                                            : " (other icon)";
  return box.windowTitle() + ": " + box.text() + icon;
}

// Holds the upgrade window together with what its replaced file dialog and waits return and
// record. A test calls openUpgrade first and then sets the path, `chosen`, the faults or
// `onFirstSleep` before it clicks, since the click runs the whole upgrade.
class FirmwareUpgradeDialogTest : public test::ConfigDialogTest {
 protected:
  // The members are initialized before this body runs, so the folder already exists. The 3 * 1024
  // bytes of firmware are what the success test later counts as three blocks.
  FirmwareUpgradeDialogTest() : ConfigDialogTest(kUpgradeBridge) {
    writeFile(image, wbu::testing::firmwareUpgradeImage(3 * 1024));
  }

  // The window over the configuration dialog, with the test's file dialog and waits.
  void openUpgrade() {
    open(ConfigDialog::Tools);
    FirmwareUpgradeDialog::Seams seams;
    // Records the title, the filters and the preselected filter, then returns whatever `chosen`
    // holds at that moment, so a test can set it after the window is open. An empty optional
    // stands for a cancelled dialog.
    seams.chooseFile = [this](QWidget*, const QString& title, const QString& filters,
                              const QString& selected) {
      asked.push_back((title + " | " + filters + " | " + selected).toStdString());
      return chosen;
    };
    // Returns at once, so the installing count takes no real time. The hook runs before the
    // duration is recorded and only while the list is empty, which makes it fire on the first wait
    // alone.
    seams.sleep = [this](std::chrono::milliseconds duration) {
      if (sleeps.empty() && onFirstSleep) onFirstSleep();
      sleeps.push_back(duration);
    };
    // The dialog is the Qt parent, yet the fixture owns the window. As a member of the derived
    // class it is destroyed before the inherited dialog, and a deleted child leaves its parent's
    // list, so it is not deleted twice.
    upgrade = std::make_unique<FirmwareUpgradeDialog>(dialog.get(), run.context, std::move(seams));
    upgrade->show();
    upgrade->activateWindow();
    // The focus checks and key presses in the tests depend on the window being active, so it is
    // waited for here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(upgrade.get()));
  }

  void type(const QString& path) { retype(upgrade->txtFirmwareFilename(), path); }

  // Clicks Upgrade, answers the warning (if one comes) with `answer` and acknowledges the
  // message that ends the run; that message.
  std::string clickUpgrade(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    // The answers must be in place before the click, because the message boxes are modal and the
    // click does not return until they are closed. Two are queued: one for the warning and one for
    // the message that ends the run.
    WindowScript script;
    std::vector<QString> boxes;
    const auto act = [&boxes, answer](QWidget& modal) {
      auto& box = dynamic_cast<QMessageBox&>(modal);
      boxes.push_back(described(box));
      // The warning is told from the other boxes by its Cancel button; button() gives null for a
      // box that lacks one. So `answer` goes to the warning alone, and a plain message gets OK.
      const bool question = box.button(QMessageBox::Cancel) != nullptr;
      box.button(question ? answer : QMessageBox::Ok)->click();
    };
    script.then(act);
    script.then(act);
    QTest::mouseClick(upgrade->cmdUpgrade(), Qt::LeftButton);
    // No box at all gives an empty string, which matches none of the expected messages.
    if (boxes.empty()) return {};
    // A missing or refused file gives its message before any warning.
    if (boxes.size() == 1) return boxes.front().toStdString();
    // With two boxes the first has to be the warning, so its exact text is checked on each run
    // that reaches it, whatever the test itself is about.
    EXPECT_EQ(boxes.front().toStdString(),
              std::string("Firmware Upgrade Warning: ") + kWarningText + " (exclamation)");
    return boxes.back().toStdString();
  }

  std::size_t restarts() const {
    // Both conditions are needed: the request alone does not show that the bridge acted on it, and
    // the space after the name keeps out longer request names that begin the same way.
    return static_cast<std::size_t>(std::ranges::count_if(log, [](const std::string& line) {
      return line.find("REQ_RESET ") != std::string::npos && line.ends_with("restarting");
    }));
  }
  // A reference into the running bridge, so a change takes effect on its next request. The
  // simulator holds a single bridge, hence the first one.
  sim::Faults& faults() { return run.engine.bridge(run.engine.bridges().begin()->first)->faults(); }
  // The firmware version that the next scan and read of the bridge find.
  std::string scannedFirmware() {
    // Scans and reads the device afresh instead of trusting the state the window left behind, so
    // the version comes from what the bridge now reports. Faults that would spoil the read must be
    // cleared first.
    test::QuietProgress progress;
    WBUScan(run.context.state, run.context.Talk, progress, run.fatal);
    WindowInteraction user(nullptr, run.context.GetText);
    EXPECT_EQ(OpenSelectedDevice({run.context.state, run.context.Talk, user, run.fatal}, run.context.GetText,
                                 test::kMac),
              ReadResult::Read);
    return run.context.state.Devices[0].FirmwareVersion;
  }

  // Back to idle: the file box and Browse shown, every control enabled, no progress shown.
  void expectIdle() const {
    EXPECT_FALSE(upgrade->upgrading());
    EXPECT_EQ(upgrade->fmeFWUPG()->title(), "&Firmware Filename:");
    // The list's type is spelled out because the accessors return pointers to different widget
    // classes, from which a common type cannot be deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{upgrade->txtFirmwareFilename(), upgrade->cmdBrowse(),
                                         upgrade->cmdUpgrade(), upgrade->cmdClose(), upgrade->cmdHelp()}) {
      EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
      EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_FALSE(upgrade->lblProgress()->isVisible());
    EXPECT_FALSE(upgrade->ProgressBar1()->isVisible());
    // A hidden bar could still hold the last percent, and the next run would then begin from it.
    EXPECT_EQ(upgrade->ProgressBar1()->value(), 0);
    EXPECT_TRUE(upgrade->isVisible());
  }

  // Must stay declared before `image`, whose initializer uses its path; members are initialized in
  // the order of declaration.
  com::test::TempDir folder;
  std::filesystem::path image = folder.path() / "firmware.rmu";
  std::unique_ptr<FirmwareUpgradeDialog> upgrade;
  // What the file dialog returns; left empty it means the user cancelled.
  std::optional<QString> chosen;
  std::vector<std::string> asked;
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void()> onFirstSleep;
};

TEST_F(FirmwareUpgradeDialogTest, TheToolsPageOpensItModallyOverTheDialogWhichShowsTheHourglass) {
  open(ConfigDialog::Tools);
  QListWidget* list = dialog->toolsPage()->lvwTools();
  // The tool is found by its displayed text, not by its row, so the order of the list does not
  // matter here.
  const QList<QListWidgetItem*> found = list->findItems(uiText(run.context.GetText, 12591), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  const QPoint at = list->visualItemRect(found.front()).center();
  WindowScript script;
  // Queued before the double click, because the window is modal and has to be inspected and closed
  // from inside that call.
  script.then([this](QWidget& modal) {
    auto& window = dynamic_cast<FirmwareUpgradeDialog&>(modal);
    EXPECT_EQ(window.windowTitle(), "Firmware Upgrade Tool");
    EXPECT_EQ(window.parentWidget(), dialog.get());
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(window.cmdUpgrade()->isEnabled());
    EXPECT_FALSE(window.lblProgress()->isVisible());
    EXPECT_FALSE(window.ProgressBar1()->isVisible());
    window.cmdClose()->click();
  });
  // An item view takes a double click for one only if the same item was pressed before, so the
  // full sequence of press, release, double click and release is sent. The events go to the
  // viewport, which is where the view receives the mouse.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  // Fails if the window did not open at all, in which case none of the checks inside the script
  // would have run.
  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen(), std::vector<std::string>{"wbu::manager::FirmwareUpgradeDialog"});
  EXPECT_NE(dialog->cursor().shape(), Qt::WaitCursor) << "the pointer is restored";
  EXPECT_EQ(logged("REQ_"), 0u) << "closing it changes nothing";
}

// Three blanks leave the button disabled while " x " enables it, so the blanks around a name do
// not count. Emptying the box disables it again.
TEST_F(FirmwareUpgradeDialogTest, UpgradeIsEnabledExactlyWhenTheBoxHoldsMoreThanBlanks) {
  openUpgrade();
  EXPECT_FALSE(upgrade->cmdUpgrade()->isEnabled());
  type("   ");
  EXPECT_FALSE(upgrade->cmdUpgrade()->isEnabled());
  type(" x ");
  EXPECT_TRUE(upgrade->cmdUpgrade()->isEnabled());
  type("");
  EXPECT_FALSE(upgrade->cmdUpgrade()->isEnabled());

  // Browse cancelled over an empty box leaves it disabled, with the focus in the box.
  upgrade->cmdBrowse()->setFocus();
  // `chosen` is still empty here, so the file dialog reports a cancel.
  QTest::mouseClick(upgrade->cmdBrowse(), Qt::LeftButton);
  EXPECT_FALSE(upgrade->cmdUpgrade()->isEnabled());
  EXPECT_EQ(upgrade->focusWidget(), upgrade->txtFirmwareFilename());
  EXPECT_EQ(asked, std::vector<std::string>{"Open Firmware File | All Files (*);;Firmware Files (*.rmu) | "
                                            "Firmware Files (*.rmu)"});
}

TEST_F(FirmwareUpgradeDialogTest, AChosenImageIsUploadedTheUnitRestartedAndTheNextScanFindsTheNewFirmware) {
  openUpgrade();
  // Fixes the starting version, so that the 2.18 at the end can only come from the upgrade.
  ASSERT_EQ(run.context.state.Devices[0].FirmwareVersion, "1.05");
  chosen = QString::fromStdString(image.string());
  QTest::mouseClick(upgrade->cmdBrowse(), Qt::LeftButton);
  EXPECT_EQ(upgrade->txtFirmwareFilename()->text(), *chosen);
  EXPECT_TRUE(upgrade->cmdUpgrade()->isEnabled());
  EXPECT_EQ(upgrade->focusWidget(), upgrade->txtFirmwareFilename());

  // The upload's percents as the bar showed them, before the count's first step.
  std::vector<int> barShown;
  // Connected before the click so that no percent is missed. The signal comes only when the value
  // changes, so repeated percents do not show up in the list.
  QObject::connect(upgrade->ProgressBar1(), &QProgressBar::valueChanged,
                   [&barShown](int value) { barShown.push_back(value); });
  // What the window shows once the bridge has taken everything, at the first step of the count.
  onFirstSleep = [this, &barShown] {
    // At least one percent of the upload and the first step of the count must be there, or the
    // range below would be empty and back() invalid.
    ASSERT_GE(barShown.size(), 2u);
    // The last value belongs to the count, which has just set the bar to 1. For a list ending in
    // 100, 1 it is dropped, since the fall from 100 to 1 would break the ascending order.
    const std::vector<int> upload(barShown.begin(), barShown.end() - 1);
    EXPECT_TRUE(std::is_sorted(upload.begin(), upload.end())) << ::testing::PrintToString(upload);
    EXPECT_EQ(upload.back(), 100) << "the last block's percent is shown before the count";
    EXPECT_TRUE(upgrade->upgrading());
    EXPECT_EQ(restarts(), 1u) << "restarted before the count";
    EXPECT_EQ(upgrade->fmeFWUPG()->title(), "Firmware Upgrade in Progress");
    EXPECT_FALSE(upgrade->txtFirmwareFilename()->isVisible());
    EXPECT_FALSE(upgrade->cmdBrowse()->isVisible());
    for (QPushButton* button : {upgrade->cmdUpgrade(), upgrade->cmdClose(), upgrade->cmdHelp()})
      EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(upgrade->lblProgress()->text(), "Installing new firmware ... 1% done.");
    EXPECT_TRUE(upgrade->ProgressBar1()->isVisible());
    EXPECT_EQ(upgrade->ProgressBar1()->value(), 1);
  };
  EXPECT_EQ(clickUpgrade(), "Firmware Upgrade: Firmware is upgraded successfully. (information)");
  // One wait of 200 ms for each of the 100 percents, which would be 20 seconds in real time.
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(100, std::chrono::milliseconds(200)));
  EXPECT_EQ(logged(" taken, total "), 3u) << "three blocks";
  EXPECT_EQ(restarts(), 1u);
  expectIdle();
  EXPECT_EQ(scannedFirmware(), "2.18");
}

// One way for the bridge to fail the upgrade, with the full text of the box it must lead to, in
// the form that described() gives.
struct FaultCase {
  std::string name;
  std::function<void(sim::Faults&)> arrange;
  std::string message;
};

// googletest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class UpgradeFaultTest : public FirmwareUpgradeDialogTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpgradeFaultTest, GivesItsMessageAndLeavesTheUnitRunningItsFirmware) {
  openUpgrade();
  // Set after the window has opened, so the fault meets the upgrade and not the opening of the
  // dialogs.
  GetParam().arrange(faults());
  type(QString::fromStdString(image.string()));
  EXPECT_EQ(clickUpgrade(), GetParam().message);
  EXPECT_EQ(restarts(), 0u);
  EXPECT_TRUE(sleeps.empty()) << "no installing count";
  expectIdle();
  // Without this the fault would still be active and could disturb the scan that reads the version
  // back.
  faults() = {};
  EXPECT_EQ(scannedFirmware(), "1.05");
}

// A fault that answers the given request with status 4. The selector tells apart requests that
// share a code: the hardware and boot code cases both refuse REQ_GET_COMPONENT and differ in 72
// and 96 alone.
sim::RequestFault refused(RequestCode code, std::optional<std::uint8_t> selector = std::nullopt) {
  return {.code = static_cast<std::uint8_t>(code), .selector = selector, .status = 4};
}

// The names become part of the test names, so they must be unique and made of characters that
// googletest allows there, which excludes spaces.
INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFaultTest,
    ::testing::Values(
        FaultCase{"HardwareNotReported",
                  [](sim::Faults& f) { f.requests.push_back(refused(RequestCode::REQ_GET_COMPONENT, 72)); },
                  "Firmware Upgrade Error: Unable to get hardware component information from the device. "
                  "(exclamation)"},
        FaultCase{"BootCodeNotReported",
                  [](sim::Faults& f) { f.requests.push_back(refused(RequestCode::REQ_GET_COMPONENT, 96)); },
                  "Firmware Upgrade Error: Unable to get boot code component information from the device. "
                  "(exclamation)"},
        FaultCase{"AnnouncementRefused", [](sim::Faults& f) { f.refuseAnnouncement = true; },
                  "Firmware Upgrade Error: Upload rejected. (exclamation)"},
        FaultCase{"BlockRefused", [](sim::Faults& f) { f.refuseBlock = 2; },
                  "Firmware Upgrade Error: Upload firmware failed. (exclamation)"},
        FaultCase{"BlocksUnheard", [](sim::Faults& f) { f.dropBlockShare = 1.0; },
                  "Firmware Upgrade Error: Upload timeout error. (exclamation)"},
        FaultCase{"ChecksumRefused", [](sim::Faults& f) { f.refuseFinalChecksum = true; },
                  "Firmware Upgrade Error: Check sum error. (exclamation)"}),
    com::test::CaseName{});

TEST_F(FirmwareUpgradeDialogTest, AnImageForOtherFirmwareSaysSoWithoutRestarting) {
  // Changed in the simulator before the window opens. With major version 3 on the bridge, the
  // image's 2.18 is no longer an update for it.
  run.engine.bridge(run.engine.bridges().begin()->first)->state().software[sim::kFirmwareSlot].record.major =
      3;
  openUpgrade();
  type(QString::fromStdString(image.string()));
  EXPECT_EQ(clickUpgrade(),
            "Firmware Upgrade: This firmware file does not contain any required updates for your product. "
            "(information)");
  EXPECT_EQ(restarts(), 0u);
  expectIdle();
}

// The image loses the component between the check and its announcement: the library reports it
// missing (-9), which must not pass for an upgrade.
TEST_F(FirmwareUpgradeDialogTest, AComponentGoneFromTheImageStopsTheUpgradeWithoutARestart) {
  openUpgrade();
  // Replaces the fixture's request log, so the lines have to be passed on to `log`, which logged()
  // and restarts() read. The lambda is mutable because `replaced` is its own state and limits the
  // swap to one time.
  run.engine.setRequestLog([this, replaced = false](std::string_view line) mutable {
    log.emplace_back(line);
    // The file is checked before anything is sent, as the invalid image in NothingSentTest shows,
    // so the first component request means that the check has passed. Swapping the file any
    // earlier would test that check instead.
    if (!replaced && line.find("REQ_GET_COMPONENT") != std::string_view::npos) {
      writeFile(image, withAnotherDirectoryRecord(wbu::testing::firmwareUpgradeImage(3 * 1024)));
      replaced = true;
    }
  });
  type(QString::fromStdString(image.string()));
  EXPECT_EQ(clickUpgrade(), "Firmware Upgrade Error: Unexpected RMU Read Error. (exclamation)");
  EXPECT_EQ(logged("REQ_SEEK_COMPONENT"), 0u) << "nothing announced";
  EXPECT_EQ(restarts(), 0u);
  EXPECT_TRUE(sleeps.empty());
  expectIdle();
}

// A run that must end before the first request. The file is given as a function because the
// temporary folder exists only once the fixture does; it may create the file, and it returns the
// path to type.
struct UnsentCase {
  std::string name;
  std::function<std::string(const std::filesystem::path& folder)> file;
  QMessageBox::StandardButton warningAnswer;
  std::string message;
};

void PrintTo(const UnsentCase& c, std::ostream* out) { *out << c.name; }

class NothingSentTest : public FirmwareUpgradeDialogTest, public ::testing::WithParamInterface<UnsentCase> {};

// The cancelled case uses the valid image that the fixture's constructor wrote, so nothing but the
// answer to the warning can stop it.
TEST_P(NothingSentTest, WhenTheFileOrTheUserStopsIt) {
  openUpgrade();
  type(QString::fromStdString(GetParam().file(folder.path())));
  EXPECT_EQ(clickUpgrade(GetParam().warningAnswer), GetParam().message);
  EXPECT_EQ(logged("REQ_"), 0u);
  expectIdle();
  EXPECT_EQ(upgrade->focusWidget(), upgrade->txtFirmwareFilename());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, NothingSentTest,
    ::testing::Values(
        UnsentCase{"TypedNameOfNoFile", [](const auto& folder) { return (folder / "typo.rmu").string(); },
                   QMessageBox::Ok, "Firmware Upgrade Error: Firmware upgrade file not found. (exclamation)"},
        UnsentCase{"ImageWithoutAComponentsData",
                   [](const auto& folder) {
                     writeFile(folder / "short.rmu", imageWithoutAComponentsData());
                     return (folder / "short.rmu").string();
                   },
                   QMessageBox::Ok, "Firmware Upgrade Error: The firmware file is invalid. (exclamation)"},
        UnsentCase{"WarningCancelled", [](const auto& folder) { return (folder / "firmware.rmu").string(); },
                   QMessageBox::Cancel, "Firmware Upgrade Status: User canceled. (information)"}),
    com::test::CaseName{});

TEST_F(FirmwareUpgradeDialogTest, TheCloseBoxAndEscapeAreRefusedWhileTheUpgradeRuns) {
  openUpgrade();
  type(QString::fromStdString(image.string()));
  // Tries both while a component is uploaded, and again during the installing count.
  std::vector<std::string> tried;
  // The close goes through the native window, as the title bar's button does, and Escape through
  // the dialog's key handling. Each call adds one entry for both attempts, so either one
  // succeeding shows as closed.
  const auto tryToClose = [this, &tried](const std::string& when) {
    upgrade->windowHandle()->close();
    QTest::keyClick(upgrade.get(), Qt::Key_Escape);
    tried.push_back(when + (upgrade->isVisible() ? ": still open" : ": closed"));
  };
  QTimer duringUpload;
  QObject::connect(&duringUpload, &QTimer::timeout, [&] {
    // The bar is visible in the upload and in the count alike. It is the timer's first hit that
    // lands in the upload, and the order of `tried` below confirms it.
    if (upgrade->upgrading() && upgrade->ProgressBar1()->isVisible()) {
      // Stopped before the attempt, because sending the close and the key can process events and
      // fire the timer again inside this handler.
      duringUpload.stop();
      tryToClose("upload");
    }
  });
  // An interval of zero fires whenever the event loop runs, so it gets its turn while the upload
  // processes events. It must start before clickUpgrade, which returns only when the run is over.
  duringUpload.start(0);
  onFirstSleep = [&] { tryToClose("count"); };
  EXPECT_EQ(clickUpgrade(), "Firmware Upgrade: Firmware is upgraded successfully. (information)");
  EXPECT_EQ(tried, (std::vector<std::string>{"upload: still open", "count: still open"}));
  EXPECT_EQ(restarts(), 1u);
  expectIdle();

  // Idle again, the close box closes it.
  upgrade->windowHandle()->close();
  EXPECT_FALSE(upgrade->isVisible());
  // Closing merely hid the window, so the same object can be shown again to try Escape by itself.
  upgrade->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(upgrade.get()));
  QTest::keyClick(upgrade.get(), Qt::Key_Escape);
  EXPECT_FALSE(upgrade->isVisible());
}

}  // namespace
}  // namespace wbu::manager
