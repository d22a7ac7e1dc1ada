// The event log, association log and forward table, through Engine::handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/requests.h"
#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

// A line feed at the very end adds no empty line, so the number of entries is the number of log
// lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A text answer: lines ended by line feeds, one terminating zero, within the manager's buffer.
void expectTextAnswer(const Bytes& data) {
  // Must come before the calls to back(), which is undefined for empty data. A failed assertion
  // leaves only this function; the calling test runs on.
  ASSERT_FALSE(data.empty());
  EXPECT_LE(data.size(), kMaxTextAnswer);
  EXPECT_EQ(data.back(), 0);
  EXPECT_EQ(std::count(data.begin(), data.end(), 0), 1);
  // A lone zero byte is an empty text and has no line feed to look for.
  if (data.size() > 1) {
    EXPECT_EQ(data[data.size() - 2], '\n');
  }
}

using Logs = OneBridge;

// Stamps are hours, minutes and seconds since time zero: 65 s is 0000:01:05 and 3662 s is
// 0001:01:02. The restart writes two lines with the same stamp, and the log outlives it, since the
// older lines are still there.
TEST_F(Logs, EventLogGrowsWithWhatHappensStampedWithTheTime) {
  now = seconds{5};
  // pathList takes off the password that the encoder put in, so that askWithPassword can put the
  // wrong one in its place.
  askWithPassword(16, pathList(protocol::encodeGetValues("", std::vector{item("lan0/hardware/channel")}), ""),
                  "guess");
  now = seconds{65};
  set({item("lan0/hardware/channel", "4")});
  now = seconds{3600 + 62};
  askWithPassword(0);
  const Bytes data = ask(28);
  expectTextAnswer(data);
  EXPECT_THAT(
      linesOf(protocol::textUpToZero(data)),
      ElementsAre("0000:00:00 cold start, firmware 2.17", "0000:00:05 password refused for REQ_GET_VALUES",
                  "0000:01:05 lan0/hardware/channel changed to \"4\"", "0001:01:02 restart on request",
                  "0001:01:02 warm start, IP address " + formatIp(config.ip) + ", station \"" +
                      config.station + "\""));
}

TEST_F(Logs, LongEventLogKeepsItsNewestWholeLinesWithinTheAnswer) {
  // Eighty refusals and the cold start line make 81 lines. The last comes at 10 + 79 = 89 s, hence
  // the stamp 0000:01:29 below.
  for (int attempt = 0; attempt < 80; ++attempt) {
    now = seconds{10 + attempt};
    askWithPassword(80, {108}, "guess" + std::to_string(attempt));
  }
  EXPECT_EQ(bridge().state().eventLog.size(), 81u);
  const Bytes data = ask(28);
  expectTextAnswer(data);
  // A refusal line here is 50 bytes with its line feed. 28 of them and the zero byte make 1401 of
  // the 1408 bytes, and a 29th would not fit; the oldest lines are dropped whole, not cut.
  EXPECT_GT(data.size(), kMaxTextAnswer - 60) << "as much as fits";
  const auto lines = linesOf(protocol::textUpToZero(data));
  EXPECT_THAT(lines.front(), StartsWith("0000:0")) << "a whole line first";
  EXPECT_EQ(lines.back(), "0000:01:29 password refused for REQ_GET_COMPONENT");
  EXPECT_LT(lines.size(), 81u);

  // The bridge itself keeps only so many lines.
  for (int attempt = 0; attempt < 100; ++attempt) askWithPassword(80, {108}, "guess");
  EXPECT_EQ(bridge().state().eventLog.size(), kEventLogLines);
}

// The clearing is noted after the log is emptied, so one line is left and not none.
TEST_F(Logs, ClearingLeavesOnlyTheLineThatSaysSo) {
  now = seconds{7};
  EXPECT_THAT(ask(30), ElementsAre(0));
  EXPECT_EQ(eventLog(), "0000:00:07 event log cleared\n");
}

TEST_F(Logs, LogRequestsNeedNoPasswordAndIgnoreABody) {
  // The bodies go out as they are, with no password in front, and must change nothing in the
  // answer.
  EXPECT_EQ(protocol::textUpToZero(ask(28, {'x', 0})), eventLog());
  EXPECT_THAT(ask(30, {1, 2, 3}), ElementsAre(0));
}

// The pattern has to describe a whole line, because it is applied with regex_match and not with a
// search.
struct TextRequest {
  const char* name;
  std::uint8_t code;
  const char* linePattern;
  friend void PrintTo(const TextRequest& c, std::ostream* os) { *os << c.name; }
};

class LinkTexts : public OneBridge, public ::testing::WithParamInterface<TextRequest> {
 protected:
  // Takes the id as an argument so that the second bridge can be asked too. Each answer also
  // passes through expectTextAnswer, which covers the size limit at all the times tried.
  std::string text(std::uint32_t bridgeId) {
    const Bytes data =
        onlyReplyData(engine.handle(dataRequest(bridgeId, GetParam().code, {}), now), bridgeId);
    expectTextAnswer(data);
    return protocol::textUpToZero(data);
  }
};

// These texts have to depend on the bridge and the time alone. Asking twice at one moment must
// give the same text, so nothing random may be drawn per request, while the other bridge must give
// a different one.
TEST_P(LinkTexts, ArePlausibleFitTheAnswerAndAreTheSameForTheSameBridgeAndTime) {
  const BridgeConfig other = generateBridges(2, 99).back();
  engine.add(other);
  const std::regex line(GetParam().linePattern);
  for (const auto at : {seconds{10}, seconds{3600}, seconds{30 * 86400}}) {
    now = at;
    const std::string mine = text(id());
    EXPECT_EQ(mine, text(id()));
    EXPECT_NE(mine, text(other.id));
    const auto lines = linesOf(mine);
    ASSERT_FALSE(lines.empty());
    // The forward table, code 51, opens with a heading that does not fit the pattern, so its check
    // starts at the second line.
    for (std::size_t i = GetParam().code == 51 ? 1 : 0; i < lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(lines[i], line)) << lines[i];
    }
  }
}

// In the forward table "lan" is padded to the width of "wlan", which keeps the age column in line;
// the age has one to three digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinkTexts,
    ::testing::Values(
        TextRequest{"AssociationLog", 50,
                    R"(\d{4}:\d\d:\d\d 02:57:43(:[0-9A-F]{2}){3} (associated|disassociated, beacons lost))"},
        TextRequest{"ForwardTable", 51, R"(02:57:43(:[0-9A-F]{2}){3}  (wlan|lan ) {2}\d{1,3})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Logs, AssociationLogGrowsWithTimeAndKeepsTheNewestEvents) {
  now = seconds{10};
  const auto early = linesOf(protocol::textUpToZero(ask(50)));
  ASSERT_EQ(early.size(), 1u);
  EXPECT_THAT(early[0], EndsWith(" associated"));
  // Thirty days are 720 hours, so a last line beginning with 07 is from hour 700 or later, within
  // the final 20 hours.
  now = seconds{30 * 86400};
  const auto late = linesOf(protocol::textUpToZero(ask(50)));
  EXPECT_GT(late.size(), 10u);
  EXPECT_THAT(late.back(), StartsWith("07")) << "the newest events are of the thirtieth day";
}

// One second is enough to change the table, but not the number of its rows. At least three rows
// must follow the heading.
TEST_F(Logs, ForwardTableHasAHeadingAndItsAgesMoveOnWithTime) {
  const auto first = linesOf(protocol::textUpToZero(ask(51)));
  now += seconds{1};
  const auto second = linesOf(protocol::textUpToZero(ask(51)));
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first[0], "MAC address        port  age");
  EXPECT_GE(first.size(), 4u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace wbu::sim
