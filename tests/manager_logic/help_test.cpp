/*
 * Checks how the path of the user guide is built and what happens when help is asked for. A fake
 * opener notes the paths it is given and answers with a preset result, while HelpRun gives
 * ShowHelp a preset answer on whether the guide exists. Expected messages must be put in the run's
 * script before show() is called.
 */
#include "core/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_session.h"

namespace wbu::manager {
namespace {

// Joining onto "/" would put "//" before the file name, and that pair comes down to one. In the
// last case the joined path has three backslashes after "old": two become one and the odd third
// stays, so two are left.
TEST(UserGuidePathTest, JoinsTheProgramFolderAndTheGuideWithOneSeparator) {
  const struct {
    const char* folder;
    char separator;
    const char* path;
  } cases[] = {
      {"/opt/tarnwell", '/', "/opt/tarnwell/Wireless_Bridge_User_Guide.pdf"},
      {"/", '/', "/Wireless_Bridge_User_Guide.pdf"},
      {"C:\\Program Files\\Tarnwell", '\\', "C:\\Program Files\\Tarnwell\\Wireless_Bridge_User_Guide.pdf"},
      {"C:\\", '\\', "C:\\Wireless_Bridge_User_Guide.pdf"},
      // Doubled separators are undone in pairs, left to right, wherever they are.
      {"C:\\Tools\\\\old\\\\", '\\', "C:\\Tools\\old\\\\Wireless_Bridge_User_Guide.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(userGuidePath(c.folder, c.separator), c.path);
  }
}

class RecordingOpener final : public DocumentOpener {
 public:
  explicit RecordingOpener(bool opens) : opens_(opens) {}
  bool openDocument(const std::string& path) override {
    opened.push_back(path);
    return opens_;
  }
  std::vector<std::string> opened;

 private:
  bool opens_;
};

const std::string kGuide = "/opt/tarnwell/Wireless_Bridge_User_Guide.pdf";

// The script has to be declared ahead of the user, because members are built in declaration order
// and the user is built from the script.
struct HelpRun {
  test::Script script;
  test::ScriptedUser user{script};
  std::vector<std::string> checked;

  void show(bool guideExists, DocumentOpener& opener) {
    ShowHelp(
        "/opt/tarnwell",
        [this, guideExists](const std::string& path) {
          checked.push_back(path);
          return guideExists;
        },
        opener, user);
  }
};

TEST(ShowHelpTest, OpensTheGuideByItsPlainPath) {
  HelpRun run;
  RecordingOpener opener(true);
  run.show(true, opener);
  EXPECT_EQ(run.checked, std::vector<std::string>{kGuide});
  EXPECT_EQ(opener.opened, std::vector<std::string>{kGuide});
}

TEST(ShowHelpTest, MissingGuideIsReportedWithItsPath) {
  HelpRun run;
  RecordingOpener opener(true);
  run.script.expect({test::event(test::messageEvent("The following help file cannot be found:\r\n" + kGuide,
                                                    "Help file not found", "exclamation"))});
  run.show(false, opener);
  EXPECT_TRUE(opener.opened.empty());
}

// The opener is still asked once, and its false result is what leads to the message.
TEST(ShowHelpTest, GuideThatNoViewerOpensIsReported) {
  HelpRun run;
  RecordingOpener opener(false);
  run.script.expect({test::event(
      test::messageEvent("Help file cannot be displayed.\r\n\r\nPlease first install Adobe Acrobat Reader.",
                         "Cannot View Help File", "exclamation"))});
  run.show(true, opener);
  EXPECT_EQ(opener.opened, std::vector<std::string>{kGuide});
}

}  // namespace
}  // namespace wbu::manager
