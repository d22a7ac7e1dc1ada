// wbu passwd: the new password asked twice or read from a file, checked, written, and verified.
#include "cli/error.h"
#include "cli_fixture.h"
#include "device/configuration.h"
#include "protocol/values.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;

// The commands run against the second of two bridges, whose configuration lives in this fixture. A
// test scripts the prompt or the environment, runs the command, then looks at three things: what
// was printed, what was sent, and which password the bridge holds afterwards.
class Passwd : public CliFixture {
 protected:
  void SetUp() override {
    addTwoBridges();
    // The channel is there because the password test reads it: a get of one harmless setting shows
    // whether the bridge accepts a password.
    configuration.values = {{"system/configure/password", "old-secret"}, {"lan0/hardware/channel", "6"}};
    roof->answer = configuration.answer();
  }

  // Looks for both passwords in all three places where text can end up. The cast gives the three
  // pointers one type, which the braced list needs, as result is const and standardError is not.
  void expectNotShown(const RunResult& result) {
    for (const std::string* text :
         {&result.out, &result.err, static_cast<const std::string*>(&standardError)}) {
      for (const char* secret : {"old-secret", "new-secret"})
        EXPECT_EQ(text->find(secret), std::string::npos) << *text;
    }
  }

  // Takes WBU_PASSWORD away for the whole test, whatever the environment of the run holds, so that
  // the current password is asked. Tests that want it set put a second ScopedEnv inside this one.
  com::test::ScopedEnv noPasswordVariable{"WBU_PASSWORD", std::nullopt};
  com::test::TempDir directory;
  FakeConfiguration configuration;
};

TEST_F(Passwd, AskedTwiceThenWrittenWithTheOldOneAndVerified) {
  // One entry for each question, in the order asked: the current password, the new one, the new
  // one again.
  prompt.script = {"old-secret", "new-secret", "new-secret"};
  const RunResult result = run({"passwd", "1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(prompt.questions, (std::vector<std::string>{"Current password for bridge 1: ", "New password: ",
                                                        "New password again: "}));
  EXPECT_EQ(result.out, "bridge 1 (10.0.0.20, serial HNM0123456) takes the new password from now on\n");
  expectNotShown(result);

  // The old password tested, the new one written with the old one, then the new one tested.
  EXPECT_EQ(roof->dataRequestCodes, (std::vector<std::uint8_t>{16, 17, 16}));
  // The write itself must carry the old password, since the bridge still holds that one when the
  // request arrives.
  const protocol::PathItem written = device::pathItem(device::paths::kPassword, "new-secret");
  EXPECT_EQ(roof->dataRequestBodies[1], protocol::encodeSetValues("old-secret", std::span(&written, 1)));
  // The last request reads the channel with the new password, which proves that the change took
  // effect.
  const protocol::PathItem test = device::pathItem(device::paths::kChannel);
  EXPECT_EQ(roof->dataRequestBodies[2], protocol::encodeGetValues("new-secret", std::span(&test, 1)));
  EXPECT_EQ(configuration.values["system/configure/password"], "new-secret");
}

TEST_F(Passwd, NewPasswordFromAFileIsNotAsked) {
  const auto file = directory.path() / "new";
  // The line end, here a carriage return and a line feed, must not become part of the password.
  com::test::writeFile(file, "new-secret\r\n");
  const com::test::ScopedEnv current("WBU_PASSWORD", "old-secret");
  const RunResult result = run({"passwd", "HNM0123456", "--new-password-file", file.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(prompt.questions.empty());
  EXPECT_EQ(configuration.values["system/configure/password"], "new-secret");
  expectNotShown(result);
}

TEST_F(Passwd, RefusedBeforeAnyTrafficWhenTheNewOneIsNotClear) {
  struct Case {
    const char* what;
    std::deque<std::string> typed;
    const char* message;
  };
  // A script that runs out acts as a missing terminal, as in the third row. Faulty characters are
  // counted as characters, not bytes: in the last row eight plain letters, an accented one, a "t"
  // and two signs make 12 that fit, so the omega is number 13, although its first byte is the
  // 18th. For length, 431 is the most that fits, so 432 is the first to fail.
  for (const Case& c : {
           Case{"typed twice differently",
                {"old-secret", "new-secret", "new-secreT"},
                "the two new passwords differ"},
           Case{"same as current",
                {"old-secret", "old-secret", "old-secret"},
                "the new password is the current one"},
           Case{"no terminal for the new one",
                {"old-secret"},
                "no new password: give --new-password-file FILE"},
           // The component would set "??????", which any six such characters would then open.
           Case{"outside the code page",
                {"old-secret", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C",
                 "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
                "the new password: A bridge cannot hold the character number 1."},
           Case{"a control character",
                {"old-secret", "new\tsecret", "new\tsecret"},
                "the new password: A bridge setting cannot hold a control character"},
           Case{"too long",
                {"old-secret", std::string(432, 'n'), std::string(432, 'n')},
                "the new password has 432 characters, but a bridge can be sent at most 431"},
           Case{"a current one that cannot be sent",
                {"old-secr\xC3\xA9t\xE2\x84\xA2\xE2\x80\xB9\xCE\xA9", "new-secret", "new-secret"},
                "the password: A bridge cannot hold the character number 13."},
       }) {
    SCOPED_TRACE(c.what);
    prompt.script = c.typed;
    const RunResult result = run({"passwd", "1"});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // Even the discovery that turns "1" into a bridge has not run yet. The rows share one segment,
    // so this also holds for the rows before.
    EXPECT_TRUE(segment.sent().empty());
    expectNotShown(result);
  }
}

TEST_F(Passwd, ANewPasswordFileIsCheckedAsTheTypedOneIs) {
  const com::test::ScopedEnv current("WBU_PASSWORD", "old-secret");
  const auto file = directory.path() / "new";
  // The second content is 10 << 20 = 10485760 characters, far above the 431 that can be sent, and
  // must end in the same single error line.
  for (const std::string& content :
       {std::string("\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\n"), std::string(10 << 20, 'n')}) {
    com::test::writeFile(file, content);
    // Access for the owner alone leaves the content as the one thing about the file to object to.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const RunResult result = run({"passwd", "1", "--new-password-file", file.string()});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_TRUE(segment.sent().empty());
    EXPECT_EQ(configuration.values["system/configure/password"], "old-secret");
  }
}

TEST_F(Passwd, BridgeThatRefusesTheChangeOrTheCurrentPassword) {
  struct Case {
    const char* what;
    std::string current;
    bool refusesWrite;
    cli::ExitCode code;
    const char* message;
  };
  // The order matters: refusedWrites is set for the second row and is not reset. The first row
  // fails at the password test, before any write.
  for (const Case& c : {
           Case{"wrong current password", "old-secreT", false, cli::ExitCode::Password,
                "refused the password"},
           Case{"refuses the new value", "old-secret", true, cli::ExitCode::Refused,
                "refused the new password and keeps the current one"},
       }) {
    SCOPED_TRACE(c.what);
    if (c.refusesWrite) configuration.refusedWrites = {"system/configure/password"};
    prompt.script = {c.current, "new-secret", "new-secret"};
    const RunResult result = run({"passwd", "1"});
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    EXPECT_EQ(result.err, "wbu: bridge 1 (10.0.0.20, serial HNM0123456) " + std::string(c.message) + "\n");
    // Both refusals must leave the old password in force, so that the user is not locked out by a
    // change that was reported as failed.
    EXPECT_EQ(configuration.values["system/configure/password"], "old-secret");
    expectNotShown(result);
  }
}

}  // namespace
}  // namespace wbu::testing
