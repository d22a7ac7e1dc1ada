// The Tools page of frmConfig on a bridge of the simulator: the icon list's clicks, and the two
// resets from the question to what the dialog shows afterwards.
#include "config_dialog/tools_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "config_dialog_fixture.h"
#include "protocol/codes.h"
#include "test_support.h"
#include "window_script.h"

namespace wbu::manager {
namespace {

using protocol::RequestCode;
using testing::WindowScript;

// The tests compare this text in full, after the box's title and a colon, so a changed word or
// line break in the dialog fails them.
constexpr const char* kResetUnitQuestion =
    "You are about to reset the unit.\nAre you sure you want to continue?";
// The blank after "Warning:" and the empty lines belong to the text that is compared.
constexpr const char* kResetToDefaultQuestion =
    "Warning: \n\n"
    "Resetting the unit to the default settings\n"
    "will delete any changes you have made to the configuration.\n\n"
    "Are you sure you want to continue?";

// The helpers act on the dialog that open() brings up, so a test calls open() before it clicks.
// The two that change the bridge, changeStoredSetting and addRequestFault, are called before
// open(), so that the dialog loads what they planted.
class ToolsPageTest : public test::ConfigDialogTest {
 protected:
  QListWidget* list() const { return dialog->toolsPage()->lvwTools(); }
  // Null when no icon or more than one carries the text, so that an ambiguous name fails the test
  // and does not pick the first match.
  QListWidgetItem* tool(const QString& text) const {
    const QList<QListWidgetItem*> found = list()->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
  }
  // The point is in the coordinates of the list's viewport, which is why clicks are sent to the
  // viewport and not to the list. A missing icon is noted as a failure and gives the point (0, 0),
  // so that nothing dereferences a null item.
  QPoint onTool(const QString& text) const {
    QListWidgetItem* item = tool(text);
    EXPECT_NE(item, nullptr) << text.toStdString();
    return item == nullptr ? QPoint() : list()->visualItemRect(item).center();
  }
  // A point of the list below every icon.
  QPoint emptySpace() const {
    // Halfway across and 4 pixels above the lower edge. The check after it fails the test if the
    // icons ever reach that far down, since a click there would then hit a tool.
    const QPoint point(list()->viewport()->width() / 2, list()->viewport()->height() - 4);
    EXPECT_EQ(list()->itemAt(point), nullptr);
    return point;
  }
  // A double click as the window system delivers it: press, release, double click, release.
  void doubleClick(QPoint at) {
    QWidget* viewport = list()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  }
  void doubleClickTool(const QString& text) { doubleClick(onTool(text)); }

  // The unit-wide commands the bridge carried out, in order, from the engine's request log.
  std::vector<std::string> unitCommands() const {
    // Only lines with the ending of a completed command count, so a refused request leaves no
    // entry here.
    std::vector<std::string> seen;
    for (const std::string& line : log) {
      // This has to be told apart from a plain restart: the blank after REQ_RESET in the other
      // branch keeps a REQ_RESET_DEFAULTS line from matching there.
      if (line.ends_with("factory defaults stored, in effect after the next restart")) {
        seen.emplace_back("defaults");
      } else if (line.find("REQ_RESET ") != std::string::npos && line.ends_with("restarting")) {
        seen.emplace_back("restart");
      }
    }
    return seen;
  }

  // Replaces the setting if the bridge has it and adds it if not. Values are text, numbers too:
  // channel 11 is stored as "11".
  void changeStoredSetting(const std::string& path, const std::string& value) {
    for (auto& [id, bridge] : run.engine.bridges())
      run.engine.bridge(id)->state().settings.insert_or_assign(path, value);
  }
  // The fault holds for the one request code. With REQ_RESET refused, REQ_RESET_DEFAULTS is still
  // carried out, and this is how a reset to default can fail halfway.
  void addRequestFault(RequestCode code) {
    for (auto& [id, bridge] : run.engine.bridges()) {
      run.engine.bridge(id)->faults().requests.push_back(
          {.code = static_cast<std::uint8_t>(code), .status = 4});
    }
  }

  // Answers the reset's question with `answer`, noting its title and text, and checking what
  // every such question shows: the question icon, No as the default button, and the hourglass
  // of the running action.
  static WindowScript::Step answer(QMessageBox::StandardButton answer, QString& asked) {
    // The step runs later, from the script's timer. It keeps its own copy of the button but only a
    // reference to `asked`, so the caller's string must outlive the script.
    return [answer, &asked](QWidget& modal) {
      // The cast is to a reference, so a modal window that is no message box throws and is not
      // taken for the question.
      auto& box = dynamic_cast<QMessageBox&>(modal);
      asked = box.windowTitle() + ": " + box.text();
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
      EXPECT_NE(box.button(QMessageBox::Yes), nullptr);
      // Without an override there is no cursor to ask for its shape, hence the null check first.
      const QCursor* cursor = QApplication::overrideCursor();
      EXPECT_TRUE(cursor != nullptr && cursor->shape() == Qt::WaitCursor)
          << "the hourglass while the tool runs";
      box.button(answer)->click();
    };
  }
  // The message after the reset, noting its icon as well.
  static WindowScript::Step acknowledge(QString& said) {
    // The icon is added to the text as a word, so one comparison covers title, text and icon: a
    // warning box gives "Device not responding: Failed to reset the unit. (exclamation)".
    return [&said](QWidget& modal) {
      auto& box = dynamic_cast<QMessageBox&>(modal);
      said = box.windowTitle() + ": " + box.text() +
             (box.icon() == QMessageBox::Information ? " (information)"
              : box.icon() == QMessageBox::Warning   ? " (exclamation)"
                                                     : " (other icon)");
      box.button(QMessageBox::Ok)->click();
    };
  }
};

TEST_F(ToolsPageTest, ResetUnitAnsweredNoSendsNothing) {
  open(ConfigDialog::Tools);
  // The script must exist before the double click, because its timer answers the box while the
  // tool is still running.
  WindowScript script;
  QString asked;
  script.then(answer(QMessageBox::No, asked));
  doubleClickTool("Reset Unit");
  // Stops here if the question never came, as the checks below would then say nothing about the
  // answer.
  ASSERT_TRUE(script.done());
  EXPECT_EQ(asked, QString("Reset Unit: ") + kResetUnitQuestion);
  EXPECT_EQ(logged("REQ_"), 0u) << "no device call";
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is restored";
}

TEST_F(ToolsPageTest, ResetUnitAnsweredYesRestartsTheUnitOnceAndRefreshesTheMainWindow) {
  open(ConfigDialog::Tools);
  WindowScript script;
  QString asked, said;
  script.then(answer(QMessageBox::Yes, asked));
  script.then(acknowledge(said));
  doubleClickTool("Reset Unit");
  ASSERT_TRUE(script.done());
  EXPECT_EQ(unitCommands(), std::vector<std::string>{"restart"});
  EXPECT_EQ(writes(), std::vector<std::string>{"restart"}) << "no value written";
  EXPECT_EQ(said, "Reset Unit: The unit has been reset successfully. (information)");
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(dialog->cmdApply()->isEnabled()) << "the pages were not touched";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ToolsPageTest, ResetToDefaultShowsTheFactoryValuesReadBackWithApplyEnabled) {
  // The values are planted before the dialog opens, and two of them are checked on the pages.
  // Without that, the factory values found afterwards could have been there from the start.
  changeStoredSetting("lan0/hardware/station name", "Gate");
  changeStoredSetting("lan0/hardware/channel", "11");
  changeStoredSetting("lan0/hardware/transmit rate", "2 11");
  changeStoredSetting("lan0/hardware/medium reservation", "1000");
  open(ConfigDialog::Tools);
  ASSERT_EQ(network().txtStationName()->text(), "Gate");
  ASSERT_EQ(options().cmbChannel()->currentText(), "11");

  WindowScript script;
  QString asked, said;
  script.then(answer(QMessageBox::Yes, asked));
  script.then(acknowledge(said));
  doubleClickTool("Reset To Default");
  ASSERT_TRUE(script.done());
  EXPECT_EQ(asked, QString("Reset To Default: ") + kResetToDefaultQuestion);
  EXPECT_EQ(said, "Reset To Default: The unit has been reset to default settings. (information)");

  // The order matters: the stored defaults take effect only with the next restart. writes() lists
  // the restart alone, as storing the defaults is not the writing of a value.
  EXPECT_EQ(unitCommands(), (std::vector<std::string>{"defaults", "restart"}));
  EXPECT_EQ(writes(), std::vector<std::string>{"restart"}) << "no value written";
  EXPECT_EQ(network().txtStationName()->text(), "Boiler House");
  EXPECT_EQ(network().txtWirelessLANServiceArea()->text(), "plant");
  EXPECT_EQ(options().cmbChannel()->currentText(), "6");
  // The rates planted above were only "2 11", so all four boxes being checked shows that the
  // factory setting was read.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(options().chkTxRate(i)->isChecked()) << i;
  EXPECT_FALSE(options().chkRTS()->isChecked());
  // Apply comes on here because the pages were filled anew; after a plain Reset Unit it stays off.
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
  EXPECT_EQ(run.context.state.Devices[0].StationName, "Boiler House")
      << "the record holds what was read back";
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One refused request: the tool to start, the request code the bridge refuses, and the commands it
// still carried out before that.
struct FailureCase {
  std::string name;
  QString tool;
  RequestCode refused;
  std::vector<std::string> carriedOut;
};

class ResetFailureTest : public ToolsPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ResetFailureTest, ReportsAndLeavesTheDialogAsItWas) {
  changeStoredSetting("lan0/hardware/station name", "Gate");
  addRequestFault(GetParam().refused);
  open(ConfigDialog::Tools);
  WindowScript script;
  QString asked, said;
  script.then(answer(QMessageBox::Yes, asked));
  script.then(acknowledge(said));
  doubleClickTool(GetParam().tool);
  ASSERT_TRUE(script.done());
  // The message is the same whichever request was refused, so only the bridge's log tells the
  // cases apart.
  EXPECT_EQ(said, "Device not responding: Failed to reset the unit. (exclamation)");
  EXPECT_EQ(unitCommands(), GetParam().carriedOut);
  EXPECT_EQ(refreshes, 0);
  // This holds even where the defaults were already stored before the restart was refused: after a
  // failure the pages keep the values they had.
  EXPECT_EQ(network().txtStationName()->text(), "Gate");
  EXPECT_FALSE(dialog->cmdApply()->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Reset To Default makes two requests and so has two cases. Refusing the first leaves nothing
// carried out, which also shows that no restart follows; refusing the second leaves "defaults"
// alone.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ResetFailureTest,
    ::testing::Values(
        FailureCase{"ResetUnitRestartRefused", "Reset Unit", RequestCode::REQ_RESET, {}},
        FailureCase{"ResetToDefaultRestoreRefused", "Reset To Default", RequestCode::REQ_RESET_DEFAULTS, {}},
        FailureCase{
            "ResetToDefaultRestartRefused", "Reset To Default", RequestCode::REQ_RESET, {"defaults"}}),
    com::test::CaseName{});

TEST_F(ToolsPageTest, AClickOnEmptySpaceClearsTheSelectionAndADoubleClickThereStartsNothing) {
  open(ConfigDialog::Tools);
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, onTool("Reset Unit"));
  // Proves there is a selection for the next click to clear.
  ASSERT_EQ(list()->selectedItems(), QList<QListWidgetItem*>{tool("Reset Unit")});
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, emptySpace());
  EXPECT_TRUE(list()->selectedItems().isEmpty());

  // Selected again on purpose: a double click that started the selected tool, not the one under
  // the pointer, would show up here.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, onTool("Reset Unit"));
  WindowScript script;
  // A way out for the failing case: a dialog opened by mistake is dismissed, so the test fails and
  // does not wait on it. The step is meant to stay unused, which is why done() is not checked.
  script.then([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
  doubleClick(emptySpace());
  EXPECT_TRUE(script.seen().empty()) << "no tool ran, not even the one selected before";
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  EXPECT_EQ(logged("REQ_"), 0u);
}

}  // namespace
}  // namespace wbu::manager
