// wbu batch: the splitting of its lines, and lines run one after the other on one scan.
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/batch_line.h"
#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using transport::Micros;

// When error is set, the split must fail with exactly that message and words is not looked at.
struct SplitCase {
  std::string name;
  std::string line;
  std::vector<std::string> words;
  const char* error{};  // the message when the line cannot be split
};

class SplitBatchLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitBatchLine, SplitsAsAShellWouldWithoutExpandingAnything) {
  const SplitCase& c = GetParam();
  if (c.error == nullptr) {
    EXPECT_EQ(cli::splitBatchLine(c.line), c.words);
    return;
  }
  try {
    cli::splitBatchLine(c.line);
    // Reached when the split succeeds although the case expects an error; without it such a case
    // would pass unnoticed.
    FAIL() << "split the line";
  } catch (const cli::CliError& error) {
    EXPECT_EQ(error.code(), cli::ExitCode::Usage);
    EXPECT_STREQ(error.what(), c.error);
  }
}

// A # starts a comment only where a word could begin, so a#b stays whole. Inside double quotes a
// backslash disappears before a quote, a backslash, a dollar sign or a backquote, and stays before
// anything else, as in \x. In OpenDoubleQuote the last quote is escaped, so the quoted text is
// still open at the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitBatchLine,
    ::testing::Values(
        SplitCase{"Blank", " \t ", {}}, SplitCase{"Comment", "  # get 0", {}},
        SplitCase{"Words", "get 0\tchannel  essid", {"get", "0", "channel", "essid"}},
        SplitCase{"HashInsideAWordIsText", "set 0 essid=a#b # the rest", {"set", "0", "essid=a#b"}},
        SplitCase{"SingleQuotes", R"(set 0 'rates=1 2 5 11')", {"set", "0", "rates=1 2 5 11"}},
        SplitCase{"SingleQuotesKeepBackslashes", R"('a\"b')", {R"(a\"b)"}},
        SplitCase{"DoubleQuotesEscapeFour", R"("a\"b\\c\$d\`e\x")", {R"(a"b\c$d`e\x)"}},
        SplitCase{
            "QuotesJoinTheirNeighbours", R"(station-name="north "'tower')", {"station-name=north tower"}},
        SplitCase{"EmptyQuotesAreAWord", R"(set 0 essid='')", {"set", "0", "essid="}},
        SplitCase{"EmptyWord", R"(get "" '')", {"get", "", ""}},
        SplitCase{"BackslashOutsideQuotes", R"(a\ b \# \')", {"a b", "#", "'"}},
        SplitCase{
            "NothingIsExpanded", R"(get $HOME ~ * `id` $(id))", {"get", "$HOME", "~", "*", "`id`", "$(id)"}},
        SplitCase{"OpenSingleQuote", "get 'essid", {}, "a ' quote is not closed"},
        SplitCase{"OpenDoubleQuote", R"(get "essid\")", {}, "a \" quote is not closed"},
        SplitCase{"TrailingBackslash", R"(get essid\)", {}, "the line ends in a \\, which escapes nothing"}),
    com::test::CaseName{});

// Two bridges with the password "s3cret": mast (index 0, channel 1) and roof-east (index 1,
// channel 11).
class Batch : public CliFixture {
 protected:
  // The two channels differ so that an answer of 1 or 11 shows which bridge it came from.
  void SetUp() override {
    addTwoBridges();
    mastConfiguration.values = {{"system/configure/password", "s3cret"}, {"lan0/hardware/channel", "1"}};
    roofConfiguration.values = {{"system/configure/password", "s3cret"}, {"lan0/hardware/channel", "11"}};
    mast->answer = mastConfiguration.answer();
    roof->answer = roofConfiguration.answer();
  }

  // Puts the command and the file ahead of the options, so {"--json"} runs as batch FILE --json.
  // Each call overwrites the same file.
  RunResult batch(const std::string& lines, std::vector<std::string> options = {}) {
    const auto file = directory.path() / "lines";
    com::test::writeFile(file, lines);
    options.insert(options.begin(), {"batch", file.string()});
    return run(options);
  }

  com::test::TempDir directory;
  FakeConfiguration mastConfiguration;
  FakeConfiguration roofConfiguration;
  // Set for every test of the fixture; a test about asking for passwords unsets the variable for
  // its own duration.
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};
};

constexpr int kSomeFailed = static_cast<int>(cli::ExitCode::SomeFailed);
// Three discovery passes, each ending after two seconds of silence.
constexpr Micros kOneScan{6000000};

TEST_F(Batch, LinesRunInOrderOnOneScanAndAFailingLineDoesNotStopTheRest) {
  const Micros start = segment.now();
  const RunResult result = batch(
      "# two bridges\n"
      "get 0 channel\n"
      "\n"
      "get 9 channel\r\n"
      "  info 1 --json  \n"
      "batch other\n"
      "get 1 'channel'\n");
  // Two scans would take at least 12 seconds on the segment's clock, so staying below that shows
  // that the lines share one.
  EXPECT_LT(segment.now() - start, 2 * kOneScan) << "one scan for the whole batch";
  EXPECT_EQ(result.status, kSomeFailed);
  // A failed line leaves its echo and a blank line on standard output; its message goes to
  // standard error. The echo also shows that the carriage return and the blanks around a line are
  // gone.
  EXPECT_EQ(result.out.substr(0, result.out.find("> info")),
            "> get 0 channel\n"
            "channel  1\n"
            "\n"
            "> get 9 channel\n"
            "\n");
  EXPECT_THAT(result.out, HasSubstr("> info 1 --json\n{\n  \"index\": 1,"));
  EXPECT_THAT(result.out, HasSubstr("\n\n> batch other\n\n> get 1 'channel'\nchannel  11\n\n"));
  EXPECT_THAT(result.out, ::testing::EndsWith(
                              "\n\n3 of 5 lines succeeded; failed: line 4 (get 9 channel): bridge not found, "
                              "line 6 (batch other): usage error\n"));
  // The whole text is compared, so nothing else may be written there: one message for each failed
  // line, in order, then the total.
  EXPECT_EQ(result.err,
            "wbu: line 4: no bridge has index or serial number 9 (the scan found 2 bridges)\n"
            "wbu: line 6: a batch cannot run another batch\n"
            "wbu: 2 of 5 batch lines failed: line 4 (get 9 channel): bridge not found, line 6 (batch other): "
            "usage error\n");
  EXPECT_FALSE(state.session.isOpen()) << "the session ends with the batch";
}

TEST_F(Batch, RescanScansAgainAndShowsTheNewScan) {
  const Micros start = segment.now();
  const RunResult result = batch("info 0\nrescan\n");
  ASSERT_EQ(result.status, 0) << result.err;
  // The first line needs a scan and rescan makes another, so at least 12 seconds must pass.
  EXPECT_GE(segment.now() - start, 2 * kOneScan);
  EXPECT_THAT(result.out, HasSubstr("> rescan\nINDEX  IP         MAC"));
  EXPECT_THAT(result.out, ::testing::EndsWith("\n\n2 of 2 lines succeeded\n"));
}

TEST_F(Batch, APasswordTypedOnceServesTheBridgeForTheRestOfTheBatch) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  prompt.script = {"wrong", "s3cret", "s3cret"};
  const RunResult result = batch("get 0 channel\nget 0 channel\nget 0,1 channel\nget 1 channel\n");
  EXPECT_EQ(result.status, kSomeFailed);
  // The refused one is asked again; each bridge is asked once it has a password that serves.
  EXPECT_EQ(prompt.questions,
            (std::vector<std::string>{"Password for bridge 0: ", "Password for bridge 0: ",
                                      "Password for bridge 1 (10.0.0.20, serial HNM0123456): "}));
  EXPECT_THAT(result.err,
              HasSubstr("wbu: line 1: bridge 0 (10.0.0.3, serial 0000007) refused the password\n"));
  EXPECT_THAT(
      result.out,
      ::testing::EndsWith("3 of 4 lines succeeded; failed: line 1 (get 0 channel): refused the password\n"));
}

// Each line's values are checked as on the command line: text a bridge cannot hold is refused,
// and the rest of the batch goes on.
TEST_F(Batch, ALineWithTextABridgeCannotHoldSendsNothingOfIt) {
  // The bytes are two characters in UTF-8, and the message names the first: E6 97 A5 is U+65E5.
  // The second line breaks the rule with a tab, on a setting given by its path instead of a short
  // name.
  const RunResult result = batch(
      "set 0 station-name=\xE6\x97\xA5\xE6\x9C\xAC\n"
      "set 1 --path 'lan0/hardware/operating mode=a\tb'\n"
      "get 0 channel\n");
  EXPECT_EQ(result.status, kSomeFailed);
  EXPECT_THAT(result.err, HasSubstr("wbu: line 1: station-name (lan0/hardware/station name): A bridge cannot "
                                    "hold the character \"\xE6\x97\xA5\" (U+65E5)."));
  EXPECT_THAT(result.err,
              HasSubstr("wbu: line 2: lan0/hardware/operating mode: A bridge setting cannot hold a "
                        "control character such as a line break or a tab (U+0009 here).\n"));
  EXPECT_THAT(result.out, HasSubstr("> get 0 channel\nchannel  1\n"));
  // Looks for one request code instead of no requests at all, because the third line rightly reads
  // from mast.
  for (const ScriptedBridge* bridge : {mast, roof}) {
    EXPECT_EQ(std::ranges::count(bridge->dataRequestCodes, std::uint8_t{17}), 0) << "nothing written";
  }
}

TEST_F(Batch, APasswordFileOthersCanReadIsWarnedOfOnce) {
  const auto file = directory.path() / "password";
  com::test::writeFile(file, "s3cret\n");
  // Read permission for the group is enough to cause the warning, which does not make the batch
  // fail.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const std::string option = " --password-file " + file.string() + "\n";
  const RunResult result = batch("get 0 channel" + option + "get 1 channel" + option);
  ASSERT_EQ(result.status, 0) << result.err;
  // Both lines name the same file, and comparing the whole text shows that the second one adds no
  // warning.
  EXPECT_EQ(result.err, "wbu: warning: others can read the password file " + file.string() + " (chmod 600 " +
                            file.string() + " keeps it yours alone)\n");
}

TEST_F(Batch, StandardInputLeavesNobodyToAskAndSaysSo) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  // Both fakes have an answer ready, so the empty question lists below show that nobody was asked,
  // not that an answer was lacking.
  prompt.answer = "s3cret";
  confirmation.answer = true;
  input.str("get 0 channel\ndefaults 1\ninfo 1\n");
  const RunResult result = run({"batch", "-"});
  EXPECT_EQ(result.status, kSomeFailed);
  EXPECT_TRUE(prompt.questions.empty());
  EXPECT_TRUE(confirmation.questions.empty());
  EXPECT_THAT(result.err,
              HasSubstr("wbu: line 1: no password: the batch reads its lines from standard input, so "
                        "nobody can be asked there; give --password-file FILE or set WBU_PASSWORD\n"));
  // A line that needs neither a password nor a confirmation still works.
  EXPECT_THAT(result.out, HasSubstr("> info 1\nindex          1\n"));
}

TEST_F(Batch, JsonGivesOneObjectALineWithItsExitCodeAndResult) {
  const RunResult result =
      batch("get 0,1 channel\nreset 1\ninfo 7\nset 0 channel=x\ninfo station=m*\n", {"--json"});
  EXPECT_EQ(result.status, kSomeFailed);
  std::vector<json> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  // Each of the five lines gives one object, failed or not, and no echo or total is mixed in, or
  // parsing above would throw.
  ASSERT_EQ(lines.size(), 5u) << result.out;
  // A command that takes --json is given it: its JSON Lines come as an array.
  EXPECT_EQ(lines[0].at("line"), 1);
  EXPECT_EQ(lines[0].at("command"), "get 0,1 channel");
  EXPECT_EQ(lines[0].at("exit"), 0);
  // Two bridges match, so the array has two entries; the second is roof-east with channel 11.
  ASSERT_EQ(lines[0].at("result").size(), 2u);
  EXPECT_EQ(lines[0].at("result")[1].at("result"), json::parse(R"({"channel": "11"})"));
  // Text for one that prints no JSON.
  EXPECT_EQ(
      lines[1].at("result"),
      "bridge 1 (10.0.0.20, serial HNM0123456) restarts now; new network settings take effect once it is "
      "back\n");
  EXPECT_FALSE(lines[1].contains("error"));
  // The number is written out, not taken from the enum, so a changed exit code makes this test
  // fail.
  EXPECT_EQ(lines[2].at("exit"), 5);
  // A failed line still has its result, as null, beside the error.
  EXPECT_EQ(lines[2].at("result"), nullptr);
  EXPECT_EQ(lines[2].at("error").at("code"), "not-found");
  EXPECT_EQ(lines[3].at("error").at("code"), "usage");
  EXPECT_THAT(lines[3].at("error").at("message").get<std::string>(), HasSubstr("channel"));
  // A selector's lines stay an array when it matches one bridge.
  ASSERT_TRUE(lines[4].at("result").is_array());
  // The pattern m* matches mast but not roof-east.
  EXPECT_EQ(lines[4].at("result")[0].at("result").at("station"), "mast");
  // With --json the message of each failed line is in its object, so standard error holds just the
  // total.
  EXPECT_EQ(result.err,
            "wbu: 2 of 5 batch lines failed: line 3 (info 7): bridge not found, line 4 (set 0 "
            "channel=x): usage error\n");
}

TEST_F(Batch, AnUnreadableFileIsAUsageError) {
  // Calls run directly, because batch() would create the file first.
  const RunResult result = run({"batch", (directory.path() / "missing").string()});
  // The batch as a whole fails here, so the status is that of a usage error, not the one for some
  // failed lines, and no line is echoed.
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
  EXPECT_THAT(result.err, HasSubstr("cannot read the batch file"));
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace wbu::testing
