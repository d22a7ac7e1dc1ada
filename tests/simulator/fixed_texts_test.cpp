// Fixed texts for the event log, association log and forward table, through Engine::handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::seconds;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The usual form of a text answer on the wire: the text and one zero byte.
Bytes withZero(const std::string& text) {
  Bytes bytes = bytesOf(text);
  bytes.push_back(0);
  return bytes;
}

// The pointer to member names the field of the config that feeds the answer to this code. One test
// body can so run over all three texts; a new kind needs only another row in the table.
struct TextKind {
  const char* name;
  std::uint8_t code;
  std::optional<std::string> FixedTexts::*text;
  friend void PrintTo(const TextKind& c, std::ostream* os) { *os << c.name; }
};

const TextKind kKinds[] = {{"EventLog", 28, &FixedTexts::eventLog},
                           {"AssociationLog", 50, &FixedTexts::roamLog},
                           {"ForwardTable", 51, &FixedTexts::forwardTable}};

class FixedText : public OneBridge, public ::testing::WithParamInterface<TextKind> {
 protected:
  // Writes to whichever field the test parameter points at and leaves the other texts as they
  // were.
  void fix(const std::string& text) {
    reconfigure([&text](BridgeConfig& c) { c.texts.*(GetParam().text) = text; });
  }
};

TEST_P(FixedText, IsAnsweredByteForByteWithOneZeroByte) {
  // Missing line ends, carriage returns, tabs and a byte above 127 must all come through
  // untouched: a fixed text is not tidied into the line form of the bridge's own logs.
  for (const std::string text :
       {"", "one line, no line end", "MAC address  port\r\n00:01:02:03:04:05  lan\r\n", "\tx\n\n\xFF\r"}) {
    fix(text);
    EXPECT_THAT(ask(GetParam().code), ElementsAreArray(withZero(text))) << text;
  }
}

// The limit is 1408 bytes. A text of 1407 leaves room for its zero byte and fills the answer
// exactly; one of 1408 takes all the room and goes out without it, so a reader cannot count on
// finding a zero.
TEST_P(FixedText, OfTheFullAnswerSizeGoesOutWithoutItsZeroByte) {
  const std::string almost(kMaxTextAnswer - 1, 'a');
  fix(almost);
  EXPECT_THAT(ask(GetParam().code), ElementsAreArray(withZero(almost)));
  const std::string full = std::string(kMaxTextAnswer - 2, 'f') + "\r\n";
  fix(full);
  const Bytes data = ask(GetParam().code);
  EXPECT_EQ(data.size(), kMaxTextAnswer);
  EXPECT_THAT(data, ElementsAreArray(bytesOf(full)));
}

TEST_P(FixedText, StaysTheSameAsTimeGoesOn) {
  fix("fixed\r\n");
  for (const auto at : {seconds{1}, seconds{3600}, seconds{30 * 86400}}) {
    now = at;
    EXPECT_THAT(ask(GetParam().code), ElementsAreArray(withZero("fixed\r\n")));
  }
}

// The limit applies to the text without its zero byte: 1409 is refused and 1408 is accepted.
// Engine::add makes the check too, and throws, so such a bridge cannot get in by skipping
// configProblem.
TEST_P(FixedText, LongerThanTheAnswerIsNotServed) {
  BridgeConfig longer = config;
  longer.texts.*(GetParam().text) = std::string(kMaxTextAnswer + 1, 'x');
  EXPECT_EQ(configProblem(longer), "fixed text longer than 1408 bytes");
  Engine other;
  EXPECT_THROW(other.add(longer), std::invalid_argument);
  longer.texts.*(GetParam().text) = std::string(kMaxTextAnswer, 'x');
  EXPECT_EQ(configProblem(longer), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixedText, ::testing::ValuesIn(kKinds),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

using Texts = OneBridge;

// While the fixed text is served, the bridge goes on keeping its own log behind it. Clearing
// removes both: neither the fixed lines nor the refusal noted at 5 s appears afterwards, only the
// line of 7 s. The restart then checks that the config does not bring the fixed text back.
TEST_F(Texts, FixedEventLogIsServedUntilClearedThenTheBridgesOwnLog) {
  const std::string fixed = "0000:00:00 fixed line\r\n0000:00:01 another\r\n";
  reconfigure([&fixed](BridgeConfig& c) {
    c.texts.eventLog = fixed;
    c.texts.roamLog = "roam\r\n";
  });
  now = seconds{5};
  askWithPassword(80, {108}, "guess");  // the bridge notes this in its own log
  EXPECT_THAT(ask(28), ElementsAreArray(withZero(fixed)));

  now = seconds{7};
  EXPECT_THAT(ask(30), ElementsAre(0));
  EXPECT_EQ(eventLog(), "0000:00:07 event log cleared\n");
  askWithPassword(0);
  EXPECT_THAT(eventLog(), AllOf(HasSubstr("restart on request"), Not(HasSubstr("fixed line"))))
      << "the fixed log does not come back";
  EXPECT_THAT(ask(50), ElementsAreArray(withZero("roam\r\n"))) << "clearing is for the event log alone";
}

}  // namespace
}  // namespace wbu::sim
