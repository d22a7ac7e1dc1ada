// frmWBUMan and the windows it opens, driven as a person would: the first activation scans,
// the list groups and sorts, Configure and Info follow the chosen node, a password is asked
// for and retried, a silent bridge offers Retry and Cancel.
#include "windows/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "engine/description.h"
#include "shouted_texts.h"
#include "virtual_manager.h"
#include "window_script.h"
#include "windows/password_prompt_dialog.h"

namespace wbu::manager {
namespace {

using testing::WindowScript;

// campus: two bridges out of name order; yard: one; 10.0.0.9 repeats the MAC of 10.0.0.4.
constexpr const char* kSegment = R"({"seed": 3, "bridges": [
  {"ip": "10.0.0.4", "mac": "02:57:42:00:00:04", "station": "north tower", "essid": "campus"},
  {"ip": "10.0.0.5", "mac": "02:57:42:00:00:05", "station": "gate house", "essid": "yard", "password": "gull"},
  {"ip": "10.0.0.6", "mac": "02:57:42:00:00:06", "station": "alpha mast", "essid": "campus"},
  {"ip": "10.0.0.9", "mac": "02:57:42:00:00:04", "station": "twin", "essid": "campus"}
]})";

// Each test gets a segment and program state of its own. The usual course is start(), then a click
// on a named node, with any modal windows answered by a WindowScript queued beforehand.
class MainWindowTest : public ::testing::Test {
 protected:
  // The bridges join the engine before any window exists, because showing the window starts the
  // first scan and that scan has to find them.
  MainWindowTest() {
    for (const auto& bridge : sim::parseDescription(kSegment).bridges) engine.add(bridge);
  }

  // Shows the window as the program does and waits for its first scan to end.
  void start() {
    window = std::make_unique<MainWindow>(context);
    window->show();
    window->activateWindow();
    // Both conditions are awaited: Refresh enabled again and at least one device counted. On a
    // segment without bridges the count would stay at 0 and the wait would fail after 10 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return window->cmdRefresh()->isEnabled() && context.state.DeviceCount > 0; }, 10000));
  }

  // Searches the whole tree for an exact match on the first column and returns the first hit, or
  // null when there is none. Names must therefore be unique in the segment, and must be in the
  // list when asked for.
  QTreeWidgetItem* itemNamed(const QString& text) {
    const auto found = window->tvwBRIDGEList()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // The event goes to the viewport because item views take their mouse input there, and
  // visualItemRect answers in the viewport's coordinates. The node has to be showing, since a
  // hidden one has no rectangle to click in.
  void click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidget* tree = window->tvwBRIDGEList();
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
  }
  // A plain click comes first, as from a real mouse, so the node is already the chosen one when
  // the double click reaches it.
  void doubleClick(QTreeWidgetItem* item) {
    QTreeWidget* tree = window->tvwBRIDGEList();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
  // The tree as lines of text, children indented by two spaces.
  std::vector<std::string> treeLines() {
    std::vector<std::string> lines;
    // A std::function rather than auto, so that the lambda can call itself by name through the
    // reference capture. A parent is written before its children, and each level adds two spaces:
    // "alpha mast" at depth 2 is indented by four.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text(0).toStdString());
      for (int child = 0; child < item->childCount(); ++child) walk(item->child(child), depth + 1);
    };
    for (int top = 0; top < window->tvwBRIDGEList()->topLevelItemCount(); ++top)
      walk(window->tvwBRIDGEList()->topLevelItem(top), 0);
    return lines;
  }

  // Declared first because the three references below bind to its members.
  test::VirtualManager run;
  sim::Engine& engine = run.engine;
  ManagerContext& context = run.context;
  test::NoViewer& viewer = run.viewer;
  // Declared last and so destroyed first, while the context it was built on still exists.
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FirstActivationScansAndListsTheBridgesByServiceArea) {
  start();
  EXPECT_EQ(treeLines(), (std::vector<std::string>{"Wireless Network", "  campus", "    alpha mast",
                                                   "    north tower", "  yard", "    gate house"}))
      << "areas in the order of their first bridge, bridges by name, the repeated MAC left out";
  EXPECT_EQ(context.state.DeviceCount, 4);
  EXPECT_EQ(window->windowTitle(), "Tarnwell");
  EXPECT_FALSE(window->cmdConfig()->isEnabled());
  EXPECT_FALSE(window->cmdInfo()->isEnabled());
  EXPECT_TRUE(window->cmdClose()->isEnabled());
  EXPECT_TRUE(window->cmdHelp()->isEnabled());
}

TEST_F(MainWindowTest, ConfigureAndInfoFollowTheChosenNode) {
  start();
  struct Case {
    const char* node;
    bool enabled;
  };
  // Bridges alternate with nodes that are not bridges, so the expected state flips at each click
  // and a button stuck in either state fails.
  for (const Case& c : {Case{"north tower", true}, Case{"campus", false}, Case{"gate house", true},
                        Case{"Wireless Network", false}}) {
    SCOPED_TRACE(c.node);
    click(itemNamed(c.node));
    EXPECT_EQ(window->cmdConfig()->isEnabled(), c.enabled);
    EXPECT_EQ(window->cmdInfo()->isEnabled(), c.enabled);
  }
}

// Four windows appear in turn: the prompt, the error box, the prompt again, the configuration
// dialog. Their steps are all queued before the double click, and the script has to be finished by
// the time that click returns.
TEST_F(MainWindowTest, AWrongPasswordIsAskedForAgainAndTheRightOneOpensTheBridge) {
  start();
  WindowScript script;
  const auto type = [](const QString& password) {
    // The password is captured by value because the step runs long after type() has returned.
    return [password](QWidget& modal) {
      // The cast to a reference throws if another kind of window is on top, so a window out of
      // turn cannot pass unnoticed.
      auto& prompt = dynamic_cast<PasswordPromptDialog&>(modal);
      EXPECT_TRUE(prompt.txtPassword()->text().isEmpty()) << "the box is empty at every opening";
      QTest::keyClicks(prompt.txtPassword(), password);
      QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
    };
  };
  script.then(type("wrong"));
  script.then([](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    EXPECT_EQ(box.windowTitle(), "Password Error");
    EXPECT_EQ(box.text(), "You have entered an invalid password.");
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    box.button(QMessageBox::Retry)->click();
  });
  script.then(type("gull"));
  QString shownStation;
  // The name is copied out before the dialog is rejected, so the check after the double click
  // needs no window.
  script.then([&](QWidget& modal) {
    shownStation = modal.findChild<QLineEdit*>(QStringLiteral("txtStationName"))->text();
    dynamic_cast<QDialog&>(modal).reject();
  });
  doubleClick(itemNamed("gate house"));
  EXPECT_TRUE(script.done());
  EXPECT_EQ(shownStation, "gate house") << "the configuration dialog opens on the bridge";
  // The accepted password is kept with the device, "gull" and not the first attempt. The
  // description gives this bridge no channel, so the "1" was not taken from kSegment.
  const DeviceSettings& read = context.state.Devices[static_cast<std::size_t>(context.state.SelectedDevice)];
  EXPECT_EQ(read.Password, "gull");
  EXPECT_EQ(read.IpAddress, "10.0.0.5");
  EXPECT_EQ(read.Channel, "1");
}

TEST_F(MainWindowTest, APasswordThatCannotBeSentAsTypedIsRefusedInThePromptBeforeAnyTraffic) {
  start();
  std::size_t requests = 0;
  engine.setRequestLog([&requests](std::string_view) { ++requests; });
  WindowScript script;
  QString said;
  std::size_t sentForTheRefused = 0;
  script.then([&](QWidget& modal) {
    auto& prompt = dynamic_cast<PasswordPromptDialog&>(modal);
    for (const QString& unsendable : {QString::fromUtf8("gull\u65E5"), QStringLiteral("gu\tll")}) {
      prompt.txtPassword()->setText(unsendable);  // typed through an input method, or pasted
      // The refusal's message comes up over the prompt while this step still runs.
      WindowScript message;
      message.then([&said](QWidget& box) {
        auto& shown = dynamic_cast<QMessageBox&>(box);
        said += shown.windowTitle() + ": " + shown.text() + "\n";
        EXPECT_EQ(shown.icon(), QMessageBox::Warning);
        shown.button(QMessageBox::Ok)->click();
      });
      const std::size_t before = requests;
      QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
      EXPECT_TRUE(message.done());
      sentForTheRefused += requests - before;
      EXPECT_TRUE(prompt.isVisible()) << "the prompt stays on the refused password";
      EXPECT_EQ(prompt.focusWidget(), prompt.txtPassword());
      EXPECT_EQ(prompt.txtPassword()->text(), unsendable) << "to be corrected";
    }
    prompt.txtPassword()->setText(QStringLiteral("gull"));
    QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
  });
  script.then([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
  doubleClick(itemNamed("gate house"));
  EXPECT_TRUE(script.done());
  EXPECT_EQ(
      said.toStdString(),
      "Text Cannot Be Sent: A bridge cannot hold the character \"\u65E5\" (U+65E5). Use only the "
      "characters of Windows-1252 (Western European).\n"
      "Text Cannot Be Sent: A bridge setting cannot hold a control character such as a line break or a tab "
      "(U+0009 here).\n");
  EXPECT_EQ(sentForTheRefused, 0u) << "nothing is sent for a refused password";
  EXPECT_EQ(context.state.Devices[static_cast<std::size_t>(context.state.SelectedDevice)].Password, "gull");
}

TEST_F(MainWindowTest, ASilentBridgeOffersRetryAndCancelReturnsToTheList) {
  start();
  // Silenced only after the scan; a bridge silent from the start would not have been listed and
  // could not be chosen.
  for (auto& [id, bridge] : engine.bridges()) {
    if (bridge.config().station == "north tower") engine.bridge(id)->faults().silent = true;
  }
  WindowScript script;
  const auto answer = [](QMessageBox::StandardButton button) {
    return [button](QWidget& modal) {
      auto& box = dynamic_cast<QMessageBox&>(modal);
      EXPECT_EQ(box.windowTitle(), "Device Communication Error");
      EXPECT_EQ(box.text(), "The device is not responding.");
      EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
      box.button(button)->click();
    };
  };
  // Retry must lead to a second attempt, which fails the same way and brings the same box; Cancel
  // then ends it. Two windows seen in all means that neither answer opened anything further.
  script.then(answer(QMessageBox::Retry));
  script.then(answer(QMessageBox::Cancel));
  click(itemNamed("north tower"));
  ASSERT_TRUE(window->cmdInfo()->isEnabled());
  QTest::mouseClick(window->cmdInfo(), Qt::LeftButton);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.seen().size(), 2u) << "no password prompt: a silent bridge refuses nothing";
}

TEST_F(MainWindowTest, MoreBridgesThanTheListHoldsAreNotedInTheLanguageInUse) {
  const sim::Description more = sim::parseDescription(R"({"seed": 8, "generate": 260})");
  for (const auto& bridge : more.bridges) engine.add(bridge);
  context.GetText = test::shoutedText;
  start();
  const QList<QTreeWidgetItem*> notes =
      window->tvwBRIDGEList()->findItems(QStringLiteral("264 BRIDGES ANSWERED; THE FIRST 257 ARE LISTED"),
                                         Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes.front()->parent(), window->tvwBRIDGEList()->topLevelItem(0)) << "under the root";
}

TEST_F(MainWindowTest, HelpWithoutTheGuideSaysWhereItWasLookedFor) {
  start();
  WindowScript script;
  QString text;
  script.then([&](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    EXPECT_EQ(box.windowTitle(), "Help file not found");
    text = box.text();
    box.button(QMessageBox::Ok)->click();
  });
  QTest::mouseClick(window->cmdHelp(), Qt::LeftButton);
  // The message gives the full path, made of the program's folder and the guide's file name.
  // Nothing may have been handed to the viewer.
  EXPECT_EQ(text.toStdString(), "The following help file cannot be found:\n" +
                                    (run.folder.path() / "Wireless_Bridge_User_Guide.pdf").string());
  EXPECT_TRUE(viewer.opened.empty());
}

}  // namespace
}  // namespace wbu::manager
