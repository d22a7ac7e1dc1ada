// frmChangePassword started from the Tools page on a bridge of the simulator, typed into and
// clicked as a person would: the bridge takes the new password and the manager caches it; the
// refusals keep the window open and send nothing; a bridge that does not answer keeps its password
// and the manager keeps the cached one.
#include "tools/change_password_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "com/bstr.h"
#include "test_support.h"
#include "tool_window_fixture.h"

namespace wbu::manager {
namespace {

const QString kTool = QStringLiteral("Change Password");

class ChangePasswordDialogTest : public test::ToolWindowTest {
 protected:
  // The window over the configuration dialog, as the tool opens it, but without waiting for it
  // to close.
  void openWindow() {
    open(ConfigDialog::Tools);
    window = std::make_unique<ChangePasswordDialog>(dialog.get(), run.context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  static void type(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, text);
  }
  void typeAll(const QString& old, const QString& fresh, const QString& confirmation) {
    type(window->txtOldPassword(), old);
    type(window->txtNewPassword(), fresh);
    type(window->txtConfirmPassword(), confirmation);
  }
  // Returns once the click has been handled, its message box answered.
  void clickOK() { QTest::mouseClick(window->cmdOK(), Qt::LeftButton); }

  // Whether the bridge refuses `password` now, asked as the manager asks.
  INT refuses(const std::string& password) {
    INT refused = -1;
    EXPECT_EQ(run.context.Talk.OpenSession(), S_OK);
    const com::Bstr text(std::u16string(password.begin(), password.end()));  // ASCII
    EXPECT_EQ(run.context.Talk.ChallengePassword(0, text.get(), &refused), S_OK);
    run.context.Talk.CloseSession();
    return refused;
  }

  test::EveryBoxAcknowledged boxes;
  std::unique_ptr<ChangePasswordDialog> window;
};

TEST_F(ChangePasswordDialogTest, TheToolsChangeIsTakenByTheBridgeAndTheNewPasswordCached) {
  open(ConfigDialog::Tools);
  // Acts on the window once it is up; gives up after 5 s, closing it.
  bool typed = false;
  int ticks = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* opened = qobject_cast<ChangePasswordDialog*>(QApplication::activeModalWidget());
    if (opened == nullptr || typed) return;
    if (++ticks > 500) opened->QDialog::done(QDialog::Rejected);
    if (!opened->isActiveWindow()) return;
    typed = true;
    EXPECT_EQ(opened->windowTitle(), "Change Password");
    EXPECT_EQ(opened->lblpassword(0)->text(), "Enter your current password:");
    EXPECT_EQ(opened->lblpassword(1)->text(), "Enter your new password:");
    EXPECT_EQ(opened->lblpassword(2)->text(), "Confirm your new password:");
    EXPECT_EQ(opened->focusWidget(), opened->txtOldPassword());
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor) << "the configuration dialog's hourglass";
    EXPECT_NE(opened->cursor().shape(), Qt::WaitCursor);
    type(opened->txtOldPassword(), "pw");
    type(opened->txtNewPassword(), "Gate-House-2026x");  // a 16th character cannot be typed
    type(opened->txtConfirmPassword(), "Gate-House-2026");
    EXPECT_EQ(opened->txtNewPassword()->text(), "Gate-House-2026");
    EXPECT_EQ(opened->txtConfirmPassword()->displayText(), QString(15, QLatin1Char('*')));
    // Clicked once this handler has returned: the message box it brings must be answered.
    QPushButton* ok = opened->cmdOK();
    QMetaObject::invokeMethod(
        ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); }, Qt::QueuedConnection);
  });
  poll.start(10);
  startTool(kTool);
  EXPECT_TRUE(typed);
  EXPECT_EQ(boxes.seen, QStringList{"Change Password Success: The password is changed successfully."});
  EXPECT_EQ(boxes.icons, QStringList{"information"});
  EXPECT_EQ(run.context.state.Devices[0].Password, "Gate-House-2026");
  EXPECT_EQ(bridgeState().password, "Gate-House-2026");
  EXPECT_EQ(refuses("Gate-House-2026"), 0) << "a read with the new password works";
  EXPECT_EQ(refuses("pw"), 1);
  EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor) << "the pointer is back once the window closed";
}

struct RefusalCase {
  std::string name;
  QString old, fresh, confirmation;
  QString message;
  const char* focus;  // the box that gets the focus
};

class ChangePasswordRefusalTest : public ChangePasswordDialogTest,
                                  public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChangePasswordRefusalTest, KeepsTheWindowOpenOnTheRefusedBoxAndSendsNothing) {
  const RefusalCase& c = GetParam();
  openWindow();
  typeAll(c.old, c.fresh, c.confirmation);
  clickOK();
  EXPECT_EQ(boxes.seen, QStringList{"Change Password Error: " + c.message});
  EXPECT_EQ(boxes.icons, QStringList{"exclamation"});
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(window->focusWidget(), nullptr);
  EXPECT_EQ(window->focusWidget()->objectName(), c.focus);
  EXPECT_TRUE(window->cmdOK()->isEnabled());
  EXPECT_TRUE(window->cmdCancel()->isEnabled());
  EXPECT_EQ(window->txtOldPassword()->text(), c.old) << "the boxes are never cleared";
  EXPECT_EQ(window->txtNewPassword()->text(), c.fresh);
  EXPECT_EQ(window->txtConfirmPassword()->text(), c.confirmation);
  EXPECT_EQ(logged("REQ_"), 0u) << "nothing sent";

  QTest::mouseClick(window->cmdCancel(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(logged("REQ_"), 0u);
  EXPECT_EQ(run.context.state.Devices[0].Password, "pw");
  EXPECT_EQ(bridgeState().password, "pw");
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ChangePasswordRefusalTest,
    ::testing::Values(
        RefusalCase{"CurrentInAnotherCase", "PW", "new", "new",
                    "The current password is invalid. Please re-enter.", "txtOldPassword"},
        RefusalCase{"Mismatch", "pw", "new", "neW", "The new passwords do not match. Please re-enter.",
                    "txtConfirmPassword"},
        RefusalCase{"SameAsCurrent", "pw", "pw", "pw",
                    "The current password and the new password should not be the same.\nPlease re-enter.",
                    "txtNewPassword"}),
    com::test::CaseName{});

TEST_F(ChangePasswordDialogTest, ANewPasswordTheBridgeWouldNotGetAsTypedIsRefusedOnItsBox) {
  openWindow();
  type(window->txtOldPassword(), "pw");
  // Typed through an input method: the component would send "?" for it.
  const QString fresh = QString::fromUtf8("gate\u03C9");
  window->txtNewPassword()->setText(fresh);
  window->txtConfirmPassword()->setText(fresh);
  clickOK();
  EXPECT_EQ(boxes.seen,
            QStringList{QString::fromUtf8("Text Cannot Be Sent: A bridge cannot hold the character "
                                          "\"\u03C9\" (U+03C9). Use only the characters of "
                                          "Windows-1252 (Western European).")});
  EXPECT_EQ(boxes.icons, QStringList{"exclamation"});
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->focusWidget(), window->txtNewPassword());
  EXPECT_TRUE(window->cmdOK()->isEnabled());
  EXPECT_EQ(logged("REQ_"), 0u) << "nothing sent";
  EXPECT_EQ(run.context.state.Devices[0].Password, "pw");
  EXPECT_EQ(bridgeState().password, "pw");
}

TEST_F(ChangePasswordDialogTest, ABridgeThatDoesNotAnswerTheChangeKeepsItsPasswordAndTheCachedOneStays) {
  openWindow();
  typeAll("pw", "new", "new");
  bool buttonsDisabledDuringTheChange = false;
  boxes.onBox = [&](QMessageBox&) {
    buttonsDisabledDuringTheChange = !window->cmdOK()->isEnabled() && !window->cmdCancel()->isEnabled();
  };
  // Switched off after the window opened: the check would not refuse what it cannot ask.
  switchBridge(false);
  clickOK();
  EXPECT_EQ(boxes.seen, QStringList{"Change Password Error: Change password process failed."});
  EXPECT_EQ(boxes.icons, QStringList{"exclamation"});
  EXPECT_TRUE(buttonsDisabledDuringTheChange);
  EXPECT_FALSE(window->isVisible()) << "the window closes after the attempt";
  EXPECT_EQ(run.context.state.Devices[0].Password, "pw");
  EXPECT_GE(logged("REQ_SET_VALUES"), 1u) << "the change was sent";
  EXPECT_EQ(logged("REQ_GET_VALUES"), 0u) << "and no check after it";
  switchBridge(true);
  EXPECT_EQ(refuses("pw"), 0) << "the bridge kept its password";
  EXPECT_EQ(bridgeState().password, "pw");
}

}  // namespace
}  // namespace wbu::manager
