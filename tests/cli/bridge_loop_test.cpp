// Commands over lists and selectors: a block per bridge, a failing bridge that does not stop the
// others, the summary and exit code 12, JSON Lines, and one password question per bridge.
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// RunResult keeps the exit status as a plain int, so the enumerator is cast once here for the
// comparisons below.
constexpr int kSomeFailed = static_cast<int>(cli::ExitCode::SomeFailed);

// mast (10.0.0.3), roof-west (10.0.0.9) and roof-east (10.0.0.20), listed in that order, each
// with the password "s3cret" and a channel of its own.
class ManyBridges : public CliFixture {
 protected:
  // addTwoBridges() has to come first, because it sets the mast and roof pointers used in the
  // table below. The pointers stay valid while bridges are added, since the fixture keeps its
  // bridges in a deque that only grows at the end.
  void SetUp() override {
    addTwoBridges();
    west = &addRoofWest();
    // Rows stand in scan order, not in the order of attachment, so configurations[i] belongs to
    // the bridge with index i: 0 is mast, 1 is roof-west, 2 is roof-east.
    const std::array<std::pair<ScriptedBridge*, const char*>, 3> channels{
        {{mast, "1"}, {west, "6"}, {roof, "11"}}};
    for (std::size_t i = 0; i < channels.size(); ++i) {
      configurations[i].values = {{"system/configure/password", "s3cret"},
                                  {"lan0/hardware/channel", channels[i].second}};
      // The answer function holds a pointer to its configuration and looks values up at each
      // request. A test can therefore change configurations[i].values after SetUp and the bridge
      // follows at once.
      channels[i].first->answer = configurations[i].answer();
    }
  }

  // json::parse throws on a line that is not JSON, so a heading or summary that strays into --json
  // output fails the test. The newline at the end of the text adds no extra entry.
  static std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  // These texts carry the scan index, which follows the address order. With roof-west present
  // roof-east is bridge 2, while after addTwoBridges() alone it is bridge 1.
  const std::string mastName = "bridge 0 (10.0.0.3, serial 0000007)";
  const std::string westName = "bridge 1 (10.0.0.9, serial HNM0000009)";
  const std::string roofName = "bridge 2 (10.0.0.20, serial HNM0123456)";
  ScriptedBridge* west = nullptr;
  std::array<FakeConfiguration, 3> configurations;
  // Lasts as long as the fixture, so runs need no prompt by default. Tests of the prompt cover it
  // with a ScopedEnv of their own.
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};
};

TEST_F(ManyBridges, ASilentBridgeInTheMiddleFailsAloneAndTheSummarySaysSo) {
  // Only control requests go unanswered. The scan must still list the bridge, since its block and
  // the count of 3 are expected below.
  west->answersControl = false;
  const RunResult result = run({"get", "all", "channel"});
  EXPECT_EQ(result.status, kSomeFailed);
  // The whole text is compared to pin the order too: roof-east's block must follow the failure.
  // The failed bridge shows up twice here, at length in its block and briefly in the summary, and
  // once more on standard error.
  EXPECT_EQ(result.out,
            "== " + mastName + " ==\nchannel  1\n\n== " + westName + " ==\nfailed: " + westName +
                " did not answer the request for its channel (lan0/hardware/channel), or has no such "
                "value\n\n== " +
                roofName + " ==\nchannel  11\n\n2 of 3 bridges succeeded; failed: " + westName +
                ": did not answer\n");
  EXPECT_EQ(result.err, "wbu: 1 of 3 bridges failed: " + westName + ": did not answer\n");
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(ManyBridges, EveryBridgeSucceedingEndsWithZero) {
  // The pattern picks bridges 1 and 2 of three. They keep their scan indexes, and the summary
  // counts the selected bridges, hence "2 of 2" and not "2 of 3".
  const RunResult result = run({"info", "station=roof-*"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("== " + westName + " ==\nindex          1\n"));
  EXPECT_THAT(result.out, HasSubstr("\n\n== " + roofName + " ==\nindex          2\n"));
  EXPECT_EQ(result.out.find(mastName), std::string::npos);
  EXPECT_THAT(result.out, ::testing::EndsWith("\n\n2 of 2 bridges succeeded\n"));
  EXPECT_EQ(result.err, "");
}

TEST_F(ManyBridges, JsonIsOneObjectABridgeWithItsIdentityAndResultOrError) {
  // Index 2 is roof-east. The run still sends "s3cret", which no longer equals the stored value,
  // so the fake answers with the single byte 1.
  configurations[2].values["system/configure/password"] = "other";
  // The list names 2 before 0, yet the objects below come in scan order, 0 first.
  const RunResult result = run({"get", "2,0", "channel", "--json"});
  EXPECT_EQ(result.status, kSomeFailed);
  const std::vector<json> lines = jsonLines(result.out);
  // Exactly two lines also means that the summary stays out of standard output under --json; it is
  // expected on standard error alone.
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0], json::parse(R"({"index": 0, "ip": "10.0.0.3", "mac": "00:A0:F8:00:00:07",
      "station": "mast", "serial": "0000007", "result": {"channel": "1"}})"));
  EXPECT_EQ(lines[1].at("index"), 2);
  EXPECT_EQ(lines[1].at("error"), json::parse(R"({"code": "password",
      "message": "bridge 2 (10.0.0.20, serial HNM0123456) refused the password"})"));
  EXPECT_FALSE(lines[1].contains("result"));
  EXPECT_EQ(result.err, "wbu: 1 of 2 bridges failed: " + roofName + ": refused the password\n");
}

TEST_F(ManyBridges, TheSameBridgeNamedTwiceRunsOnce) {
  // An address, an index and a serial number in lower case, all naming roof-west, must collapse
  // into one run.
  const RunResult result = run({"get", "10.0.0.9,1,hnm0000009", "channel", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(jsonLines(result.out).size(), 1u);
  EXPECT_EQ(west->dataRequestCodes.size(), 2u) << "one password test and one read";
}

TEST_F(ManyBridges, ASelectorThatMatchesNothingEndsBeforeAnyRequest) {
  const RunResult result = run({"get", "0,essid=nowhere", "channel"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::NotFound));
  EXPECT_EQ(result.err,
            "wbu: no bridge has exactly the ESSID nowhere, case included (the scan found 3 bridges)\n");
  EXPECT_EQ(result.out, "");
  // Entry 0 is valid by itself, but the whole list has to resolve before work starts, so mast must
  // not have been asked for its channel.
  EXPECT_TRUE(mast->dataRequestCodes.empty());
}

TEST_F(ManyBridges, ThePromptAsksOncePerBridgeNamingIt) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  // Answers are used up in scan order, so "wrong" goes to roof-west. A second question to it would
  // take the last "s3cret" and leave roof-east without an answer, which the exact list of
  // questions rules out.
  prompt.script = {"s3cret", "wrong", "s3cret"};
  const RunResult result = run({"get", "all", "channel", "--json"});
  EXPECT_EQ(result.status, kSomeFailed);
  EXPECT_EQ(prompt.questions,
            (std::vector<std::string>{"Password for " + mastName + ": ", "Password for " + westName + ": ",
                                      "Password for " + roofName + ": "}));
  const std::vector<json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].at("error").at("code"), "password");
  EXPECT_EQ(lines[2].at("result").at("channel"), "11");
}

TEST_F(ManyBridges, OnePlainBridgeIsAskedForBeforeTheScanAsGiven) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  // Unlike script, this fixed answer would serve repeated questions as well, so the check of
  // questions is what proves that there was just one.
  prompt.answer = "s3cret";
  const RunResult result = run({"get", "10.0.0.9", "channel"});
  ASSERT_EQ(result.status, 0) << result.err;
  // A single plain bridge prints its bare result, with neither a "==" heading nor a summary.
  EXPECT_EQ(result.out, "channel  6\n");
  EXPECT_EQ(prompt.questions, std::vector<std::string>{"Password for bridge 10.0.0.9: "});
}

TEST_F(ManyBridges, NoPasswordToBeHadIsAUsageErrorForTheWholeRun) {
  const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
  // Both script and answer are unset, so the fake prompt returns nothing, as if there were no
  // terminal. That ends the run with Usage, not with a failure counted per bridge.
  const RunResult result = run({"get", "all", "channel"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
  EXPECT_THAT(result.err, HasSubstr("wbu: no password"));
  EXPECT_EQ(prompt.questions.size(), 1u) << "asked for the first bridge only";
}

TEST_F(ManyBridges, DefaultsAsksOnceForTheWholeSetNamingTheBridges) {
  // Both rounds share one fixture, so the recorded questions and roof-east's requests are cleared
  // each time. Refusal and consent are then checked against fresh records.
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    confirmation.answer = answer;
    confirmation.questions.clear();
    roof->dataRequestCodes.clear();
    const RunResult result = run({"defaults", "0,10.0.0.20"});
    EXPECT_EQ(confirmation.questions,
              std::vector<std::string>{"Restore the factory settings of " + mastName + ", " + roofName +
                                       "? Their configurations and passwords are lost. [y/N] "});
    if (!answer) {
      EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Cancelled));
      EXPECT_EQ(result.err, "wbu: cancelled: " + mastName + ", " + roofName + " keep their settings\n");
      EXPECT_TRUE(roof->dataRequestCodes.empty()) << "asked before anything is sent";
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    // The order counts: 16 is a read in FakeConfiguration, and 20 and 0 are requests it
    // acknowledges once the password matches.
    EXPECT_EQ(roof->dataRequestCodes, (std::vector<std::uint8_t>{16, 20, 0}));
    EXPECT_THAT(result.out,
                HasSubstr("== " + roofName + " ==\n" + roofName +
                          " restores its factory settings, password included, and restarts now\n"));
    EXPECT_TRUE(west->dataRequestCodes.empty());
  }
}

TEST_F(ManyBridges, ChannelsTellARefusedPasswordByThemselvesBridgeByBridge) {
  // Replaces mast's configuration with a fixed reply that ignores code and password. Its last
  // bytes, 0x07 and 0xFF, read high byte first, give 2047: eleven set bits for channels 1 to 11.
  mast->answer = [](std::uint8_t, std::span<const std::uint8_t>) {
    return std::vector<std::uint8_t>{0, 0, 0, 0x07, 0xFF};
  };
  configurations[1].values["system/configure/password"] = "other";
  const RunResult channels = run({"channels", "0,1", "--json"});
  EXPECT_EQ(channels.status, kSomeFailed);
  const std::vector<json> lines = jsonLines(channels.out);
  ASSERT_EQ(lines.size(), 2u) << channels.out;
  EXPECT_EQ(lines[0].at("result"),
            json::parse(R"({"map": 2047, "channels": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]})"));
  EXPECT_EQ(lines[1].at("error").at("code"), "password");
  // A single request, code 55, with no read before it: the refusal comes from the channels request
  // itself, whereas get spends a password test first.
  EXPECT_EQ(west->dataRequestCodes, std::vector<std::uint8_t>{55});
}

TEST_F(ManyBridges, AWatchFollowsOneBridge) {
  // "all" is turned down as a usage error although the scan could resolve it, and mast must see no
  // data request.
  const RunResult result = run({"rssi", "all", "--watch"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
  EXPECT_EQ(result.err, "wbu: --watch follows one bridge: give one BRIDGE, not a list or a selector\n");
  EXPECT_TRUE(mast->dataRequestCodes.empty());
}

}  // namespace
}  // namespace wbu::testing
