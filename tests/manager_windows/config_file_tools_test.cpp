// The Write and Load tools of the Tools page, used as a person uses them: the file dialog typed
// into, the program's own questions answered, and what reaches the file and the bridge.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "config_dialog/network_page.h"
#include "config_dialog/options_page.h"
#include "core/config_file.h"
#include "test_support.h"
#include "tool_window_fixture.h"
#include "window_script.h"

namespace wbu::manager {
namespace {

using testing::WindowScript;

// Runs the Tools page's file tools from start to end: the name goes into a real file dialog, the
// message boxes are answered by script, and the results are read from the disk, the pages and the
// bridge. Each test queues its steps in a WindowScript in the order the windows will appear, then
// calls startTool, which sets them off. Writing takes the pages as they stand, and loading fills
// the pages without touching the bridge until OK or Apply.
class ConfigFileToolsTest : public test::ToolWindowTest {
 protected:
  // Types `path` into the file dialog's name box and presses Enter, noting its filters.
  WindowScript::Step typeFileName(const std::filesystem::path& path) {
    // The path is captured by value because the step runs later, when the file dialog is up and
    // the caller's argument may be gone.
    return [this, path](QWidget& modal) {
      auto& files = dynamic_cast<QFileDialog&>(modal);
      filters = files.nameFilters();
      // The name box is found by the object name it has in Qt's own file dialog; a dialog drawn by
      // the system has no such child, and the assertion would then stop the step.
      auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      // Any name already suggested is selected, so the typed path replaces it instead of being
      // added to it.
      name->selectAll();
      QTest::keyClicks(name, QString::fromStdString(path.string()));
      QTest::keyClick(name, Qt::Key_Return);
    };
  }
  static WindowScript::Step cancelFileDialog() {
    return [](QWidget& modal) { dynamic_cast<QFileDialog&>(modal).reject(); };
  }
  static WindowScript::Step answer(QMessageBox::StandardButton button, QString& said) {
    return [button, &said](QWidget& modal) {
      auto& box = dynamic_cast<QMessageBox&>(modal);
      said = box.windowTitle() + ": " + box.text();
      box.button(button)->click();
    };
  }

  com::test::TempDir folder;
  // Holds the filters of the file dialog that was answered last through typeFileName.
  QStringList filters;
};

TEST_F(ConfigFileToolsTest, WriteSavesThePagesAsTheyStandAndAsksItselfBeforeOverwriting) {
  open(ConfigDialog::Network);
  retype(network().txtStationName(), "Pump Room");  // not applied
  showPage(ConfigDialog::Tools);

  const std::filesystem::path file = folder.path() / "boiler";  // no suffix is added
  QString saved;
  WindowScript script;
  script.then(typeFileName(file));
  script.then(pressOk(saved));
  startTool("Write Config To File");
  ASSERT_TRUE(script.done());
  EXPECT_EQ(saved, "Save configuration: Configuration is saved successfully.");
  EXPECT_EQ(filters, (QStringList{"B2B Configuration Files (*.cfg)", "All Files (*)"}));
  const std::string written = com::test::readFile(file);
  // Finding the typed name in the file proves that the pages are the source, since the bridge
  // still has Boiler House. The lines end in CR and LF.
  EXPECT_NE(written.find("[station name]=Pump Room\r\n"), std::string::npos) << written;
  // These keys were not edited; they are the ones the bridge came with.
  EXPECT_NE(written.find("[wepkey 3]=0x1112131415\r\n[wepkey 4]=0x2122232425\r\n"), std::string::npos);
  EXPECT_TRUE(writes().empty()) << "writing a file sends nothing to the bridge";

  // The same name again: only the program asks, and No shows the file dialog again.
  retype(network().txtStationName(), "Elsewhere");
  showPage(ConfigDialog::Tools);
  QString question;
  WindowScript again;
  again.then(typeFileName(file));
  // No leads back to the file dialog, so a third step must be queued to close it.
  again.then(answer(QMessageBox::No, question));
  again.then(cancelFileDialog());
  startTool("Write Config To File");
  ASSERT_TRUE(again.done());
  // A single message box between the two file dialogs shows that the file dialog adds no overwrite
  // question of its own.
  EXPECT_EQ(again.seen(), (std::vector<std::string>{"QFileDialog", "QMessageBox", "QFileDialog"}));
  EXPECT_EQ(question, "Save Configuration File: Do you want to overwrite the existing file?");
  // The file must still hold the first contents, without the name Elsewhere.
  EXPECT_EQ(com::test::readFile(file), written);
}

TEST_F(ConfigFileToolsTest, LoadShowsTheFileAsChangesThatApplyWritesKeysIncluded) {
  const std::filesystem::path file = folder.path() / "pump.cfg";
  // The capitals in the first name and the small letters in key 3 are deliberate: the loader has
  // to accept both.
  com::test::writeFile(file,
                       "[STATION NAME]=Pump Room\r\n"
                       "[channel]=3\r\n"
                       "[encryption status]=yes\r\n"
                       "[wepkey 1]=0xA1A2A3A4A5\r\n[wepkey 2]=0xB1B2B3B4B5\r\n"
                       "[wepkey 3]=0xc1c2c3c4c5\r\n[wepkey 4]=0xD1D2D3D4D5\r\n"
                       "[current transmit key]=3\r\n");
  open(ConfigDialog::Tools);
  QString loaded;
  WindowScript script;
  script.then(typeFileName(file));
  script.then(pressOk(loaded));
  startTool("Load Config From File");
  ASSERT_TRUE(script.done());
  EXPECT_EQ(loaded, "Load configuration: Configuration is loaded successfully.");
  EXPECT_EQ(network().txtStationName()->text(), "Pump Room");
  EXPECT_EQ(options().cmbChannel()->currentText(), "3");
  EXPECT_EQ(run.context.state.Devices[0].StationName, "Boiler House") << "the record keeps what the bridge holds";
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
  // Loading changes the pages alone; the bridge gets nothing before OK.
  EXPECT_TRUE(writes().empty());

  QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
  EXPECT_EQ(stored("lan0/hardware/station name"), "Pump Room");
  EXPECT_EQ(stored("lan0/hardware/channel"), "3");
  EXPECT_EQ(stored("lan0/encryption/transmit key"), "3");
  EXPECT_EQ(stored("lan0/encryption/encryption key 1"), "0xA1A2A3A4A5");
  // The file had this key in small letters, and it reaches the bridge in capitals.
  EXPECT_EQ(stored("lan0/encryption/encryption key 3"), "0xC1C2C3C4C5");
  EXPECT_EQ(writes().back(), "restart");
}

}  // namespace
}  // namespace wbu::manager
