/*
 * Runs the version command against two scripted bridges and checks the exit status, both output
 * streams and what the bridges were sent. A password can come from a file, from WBU_PASSWORD or
 * from the prompt, in that order of rank. A test sets up these sources, calls run() and then reads
 * the request bodies that roof recorded. A password that cannot be used must end the command with
 * a usage error before anything is sent. Several tests also search the output for the password,
 * which must not appear there.
 */
#include <nlohmann/json.hpp>

#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using transport::Micros;

// A firmware component record that reads as version 2.10.
const std::vector<std::uint8_t> kFirmware210{0x01, 0x02, 0,    0,    0x88, 0x05, 0x98, 0x00,
                                             0x00, 0x02, 0x00, 0x0A, 0,    0,    0,    0};

class Version : public CliFixture {
 protected:
  void SetUp() override {
    addTwoBridges();
    // Tests that expect "2.10" rely on this record; one that needs another answer changes roof
    // itself.
    roof->data = kFirmware210;
  }

  // Readable by its owner alone, as a password file should be.
  std::string passwordFile(const std::string& content) {
    // The name is fixed, so a test has one password file at a time and a second call reuses the
    // path of the first.
    const auto file = directory.path() / "password";
    com::test::writeFile(file, content);
    // Without an option argument, permissions() replaces the whole mode, so the result is 0600
    // whatever the umask was. A bit for group or others would bring the warning and break the
    // tests that expect an empty error stream.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return file.string();
  }

  // The secret must not be empty: find("") succeeds at position 0 of any string, so the check
  // would fail on clean output.
  void expectNotShown(const RunResult& result, const std::string& secret) {
    for (const std::string* text :
         std::array<const std::string*, 3>{&result.out, &result.err, &standardError}) {
      EXPECT_EQ(text->find(secret), std::string::npos) << *text;
    }
  }

  // Clears a password set in the developer's own environment, which would otherwise answer for the
  // tests that give none. Tests that need the variable put a ScopedEnv of their own over this one.
  com::test::ScopedEnv noPasswordVariable{"WBU_PASSWORD", std::nullopt};
  com::test::TempDir directory;
};

// An empty optional means that the source is not offered at all, which differs from an empty
// string: a WBU_PASSWORD set to "" is a password.
struct SourceCase {
  std::string name;
  std::optional<std::string> file;
  std::optional<std::string> variable;
  std::optional<std::string> typed;
  std::string sent;  // the password bytes the bridge receives
  // False also demands that no question was put, not merely that its answer was ignored.
  bool asked;
};

class PasswordSource : public Version, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PasswordSource, ReachesTheBridgeAndNoOutput) {
  const SourceCase& c = GetParam();
  std::vector<std::string> arguments{"version", "HNM0123456"};
  if (c.file) arguments.insert(arguments.end(), {"--password-file", passwordFile(*c.file)});
  const com::test::ScopedEnv variable("WBU_PASSWORD", c.variable);
  // The answer is ready even where a higher source should win, so a needless question shows in
  // prompt.questions.
  prompt.answer = c.typed;

  const RunResult result = run(arguments);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "2.10\n");
  // An empty error stream also shows that a file of mode 0600 brings no warning.
  EXPECT_EQ(result.err, "");
  // The password test first, then the question itself.
  ASSERT_EQ(roof->dataRequestBodies.size(), 2u);
  // The body is the password, a zero byte and 108: "s3cret" gives 8 bytes, and the empty password
  // gives just {0, 108}.
  std::vector<std::uint8_t> expected(c.sent.begin(), c.sent.end());
  expected.insert(expected.end(), {0, 108});
  EXPECT_EQ(roof->dataRequestBodies[1], expected);
  EXPECT_EQ(prompt.questions, c.asked ? std::vector<std::string>{"Password for bridge HNM0123456: "}
                                      : std::vector<std::string>{});
  if (!c.sent.empty()) expectNotShown(result, c.sent);
}

// The cases about rank give each lower source a different text, so a wrong choice shows in the
// bytes sent. In "FileBeatsVariable" all three are present and "from-file" must arrive.
INSTANTIATE_TEST_SUITE_P(
    Sources, PasswordSource,
    ::testing::Values(
        SourceCase{"FileFirstLineOnly", "s3cret\nsecond line\n", std::nullopt, std::nullopt, "s3cret", false},
        SourceCase{"FileWithCrLf", "s3cret\r\n", std::nullopt, std::nullopt, "s3cret", false},
        SourceCase{"FileWithoutLineEnd", "s3cret", std::nullopt, std::nullopt, "s3cret", false},
        SourceCase{"FileBeatsVariable", "from-file\n", "from-variable", "typed", "from-file", false},
        SourceCase{"VariableBeatsPrompt", std::nullopt, "from-variable", "typed", "from-variable", false},
        SourceCase{"EmptyVariableIsAPassword", std::nullopt, "", "typed", "", false},
        SourceCase{"PromptLast", std::nullopt, std::nullopt, "typed", "typed", true},
        // UTF-8 in, the component's single-byte code page (1252) on the wire.
        SourceCase{"NonAsciiInCodePage", "p\xC3\xA4ss\n", std::nullopt, std::nullopt, "p\xE4ss", false}),
    com::test::CaseName{});

TEST_F(Version, JsonNamesTheBridgeAndItsAnswer) {
  const com::test::ScopedEnv variable("WBU_PASSWORD", "s3cret");
  const RunResult result = run({"version", "10.0.0.20", "--json"});
  ASSERT_EQ(result.status, 0);
  // Both sides are parsed, so the order of the keys and the spacing do not matter, but a missing
  // or an extra key does.
  EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"({"index": 1, "ip": "10.0.0.20",
      "mac": "00:A0:F8:01:02:FF", "serial": "HNM0123456", "firmware": "2.10"})"));
}

// Nothing sent means not even the scan that would look for bridge 1: the password is settled
// first.
TEST_F(Version, UsageFailuresSendNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    const char* message;
  };
  const std::string unreadable = (directory.path() / "missing").string();
  // The bytes FF and FE occur nowhere in valid UTF-8, so the file can be read but its text cannot
  // be accepted.
  const std::string notUtf8 = passwordFile("\xFF\xFE\n");
  for (const Case& c : {
           Case{"no source", {}, "no password: give --password-file FILE or set WBU_PASSWORD"},
           Case{"unreadable file", {"--password-file", unreadable}, "cannot read the password file"},
           Case{"plain option", {"--password", "hunter2"}, "--password is not accepted"},
           Case{"not UTF-8", {"--password-file", notUtf8}, "the password is not UTF-8 text"},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments{"version", "1"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_TRUE(segment.sent().empty());
    // This word is given in the "plain option" case alone; the refusal must name the option
    // without repeating its argument.
    expectNotShown(result, "hunter2");
  }
}

// The component would send "?" for each character outside its code page, and so a password nobody
// typed: every source is refused first, naming the place of the character but never the character.
TEST_F(Version, APasswordThatCannotReachTheBridgeAsTypedSendsNothing) {
  enum class Source { File, Variable, Prompt };
  struct Case {
    const char* what;
    std::string password;
    std::string message;
    std::string hidden;  // the part of the password that must not show
  };
  const std::string cyrillic = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // пароль
  for (const Case& c : {
           // Positions count characters, not bytes. In the second case p, ä, s, s and the euro
           // sign are all in Windows-1252, so the sixth character is the first refused, although
           // it starts at byte 9. In the last case the hidden text is "ppp", because a single p
           // also stands in the word "password" of the message.
           Case{"outside the code page", cyrillic,
                "the password: A bridge cannot hold the character number 1. Use only the characters of "
                "Windows-1252 (Western European).",
                "\xD0\xBF"},
           Case{"after characters it has", "p\xC3\xA4ss\xE2\x82\xAC\xE6\x97\xA5",
                "the password: A bridge cannot hold the character number 6.", "\xE6\x97\xA5"},
           Case{"a control character", "pass\x1Bword",
                "the password: A bridge setting cannot hold a control character such as a line break or a "
                "tab (number 5 here).",
                "\x1B"},
           Case{"one character too many", std::string(432, 'p'),
                "the password has 432 characters, but a bridge can be sent at most 431", "ppp"},
       }) {
    for (const Source source : {Source::File, Source::Variable, Source::Prompt}) {
      SCOPED_TRACE(std::string(c.what) + " from source " + std::to_string(static_cast<int>(source)));
      std::vector<std::string> arguments{"version", "1"};
      if (source == Source::File)
        arguments.insert(arguments.end(), {"--password-file", passwordFile(c.password)});
      const com::test::ScopedEnv variable(
          "WBU_PASSWORD", source == Source::Variable ? std::optional<std::string>(c.password) : std::nullopt);
      // Set for every source, but it counts only when neither the file nor the variable is given.
      prompt.answer = c.password;
      const RunResult result = run(arguments);
      EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
      EXPECT_THAT(result.err, oneErrorLine());
      EXPECT_THAT(result.err, HasSubstr(c.message));
      EXPECT_TRUE(segment.sent().empty());
      expectNotShown(result, c.hidden);
    }
  }
}

TEST_F(Version, TheLongestPasswordGoesWholeAndALongerFileIsNotReadToItsEnd) {
  const std::string longest(431, 'p');
  const RunResult taken = run({"version", "1", "--password-file", passwordFile(longest + "\n")});
  ASSERT_EQ(taken.status, 0) << taken.err;
  std::vector<std::uint8_t> expected(longest.begin(), longest.end());
  expected.insert(expected.end(), {0, 108});
  // The line end is not part of the password, so 431 characters fit and the body has 433 bytes.
  // back() is the question itself, which follows the password test.
  EXPECT_EQ(roof->dataRequestBodies.back(), expected);

  // Ten megabytes without a line end: a usage error naming the limit, before the scan.
  const std::size_t sent = segment.sent().size();
  const RunResult huge = run({"version", "1", "--password-file", passwordFile(std::string(10 << 20, 'p'))});
  EXPECT_EQ(huge.status, static_cast<int>(cli::ExitCode::Usage));
  EXPECT_EQ(huge.err, "wbu: the first line of the password file " + (directory.path() / "password").string() +
                          " is longer than a password can be: a bridge can be sent at most 431 characters\n");
  EXPECT_EQ(segment.sent().size(), sent);
}

// As ssh warns of a key file others can read: the password is used, with a word on standard error.
TEST_F(Version, APasswordFileOthersCanReadIsUsedWithAWarning) {
  const std::string file = passwordFile("s3cret\n");
  // Added to 0600 this gives 0644. Without perm_options::add the call would replace the mode and
  // take the owner's own read permission away.
  std::filesystem::permissions(file, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  const RunResult result = run({"version", "1", "--password-file", file});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2.10\n");
  EXPECT_EQ(result.err, "wbu: warning: others can read the password file " + file + " (chmod 600 " + file +
                            " keeps it yours alone)\n");
}

TEST_F(Version, RefusedPasswordAndSilentBridgeAreToldApart) {
  struct Case {
    const char* what;
    std::function<void(ScriptedBridge&)> behave;
    cli::ExitCode code;
    const char* message;
    bool costsThirtySeconds;  // the password test and the question each wait 15 s
  };
  const com::test::ScopedEnv variable("WBU_PASSWORD", "hunter2");
  // Each case changes roof in its own way; putting the copy back at the end of the loop keeps one
  // case from reaching into the next.
  const ScriptedBridge original = *roof;
  for (const Case& c : {
           Case{"password refused", [](ScriptedBridge& b) { b.data = {1}; }, cli::ExitCode::Password,
                "refused the password", false},
           Case{"control refused", [](ScriptedBridge& b) { b.acceptsControl = false; }, cli::ExitCode::Device,
                "did not answer the request for its firmware version", false},
           Case{"silent", [](ScriptedBridge& b) { b.answersControl = false; }, cli::ExitCode::Device,
                "did not answer the request for its firmware version", true},
       }) {
    SCOPED_TRACE(c.what);
    c.behave(*roof);
    // Time is taken from the segment's clock, the one the waits of the command run on.
    const Micros start = segment.now();
    const RunResult result = run({"version", "1"});
    const Micros elapsed = segment.now() - start;
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    EXPECT_EQ(result.err, "wbu: bridge 1 (10.0.0.20, serial HNM0123456) " + std::string(c.message) + "\n");
    EXPECT_EQ(result.out, "");
    // Compares two truths, so it checks both ways: the silent bridge must cost at least 2 x 15 s =
    // 30,000,000 microseconds, and a refusal must come back sooner than that.
    EXPECT_EQ(elapsed >= Micros{30000000}, c.costsThirtySeconds);
    EXPECT_FALSE(state.session.isOpen());
    expectNotShown(result, "hunter2");
    *roof = original;
  }
}

TEST_F(Version, UnknownBridgeIsNotAsked) {
  const com::test::ScopedEnv variable("WBU_PASSWORD", "s3cret");
  const RunResult result = run({"version", "00:A0:F8:99:99:99"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::NotFound));
  EXPECT_THAT(result.err, oneErrorLine());
  // Checks the data requests rather than segment.sent(), since the command has to scan before it
  // can know that no bridge has this address.
  EXPECT_TRUE(roof->dataRequestBodies.empty());
  EXPECT_TRUE(mast->dataRequestBodies.empty());
}

}  // namespace
}  // namespace wbu::testing
