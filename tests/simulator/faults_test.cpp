// Request, path, silence and discovery-only faults, through Engine::handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/requests.h"
#include "engine/settings.h"
#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::Optional;
using ::testing::SizeIs;

// Firmware 2.18 for the fixture's bridge, which runs 2.17: an announcement it takes.
Bytes firmwareAnnouncement() {
  const protocol::ComponentRecord record{
      .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18};
  // The wire form of the record, ready to follow a password in the body of request 81.
  const auto bytes = record.toNetwork();
  return {bytes.begin(), bytes.end()};
}

// The body of request 83: the total in four bytes, most significant first, so that 1 becomes 0, 0,
// 0, 1.
Bytes totalBody(std::uint32_t total) {
  Bytes body(4);
  protocol::putBe32(body, 0, total);
  return body;
}

// The three answers helpers each send a real request of one kind: data, control or discovery. They
// are therefore not mere queries, since a call to answersData that gets a reply uses up one of the
// requests that silentAfter allows.
class FaultTest : public OneBridge {
 protected:
  // The data of the reply, or nothing when the bridge sent none.
  std::optional<Bytes> reply(std::uint8_t code, const Bytes& body) {
    // Empty output is looked at before anything is unpacked, so a test can tell silence from a
    // reply of a single status byte.
    const auto out = engine.handle(dataRequest(id(), code, body), now);
    if (out.empty()) return std::nullopt;
    return onlyReplyData(out, id());
  }
  // Sent with the right password and a selector the bridge serves, so that only a fault can keep
  // the reply away.
  bool answersData() { return reply(80, passwordBody("public", {108})).has_value(); }
  bool answersControl() {
    return !engine.handle(controlRequest(id(), RequestCode::REQ_GET_VALUES), now).empty();
  }
  bool answersDiscovery() { return discover().has_value(); }
};

// Request faults: one request code answered with a fixed status byte or not at all.

struct RequestFaultCase {
  // One request together with the fault that should strike it. The code stands twice, in the fault
  // and as the request to send, and the two must agree or the fault never meets its request.
  const char* name;
  RequestFault fault;
  std::uint8_t code;
  Bytes body;                          // whole: the password first where the request carries one
  std::optional<std::uint8_t> status;  // nothing: no reply at all
  friend void PrintTo(const RequestFaultCase& c, std::ostream* os) { *os << c.name; }
};

class RequestFaults : public FaultTest, public ::testing::WithParamInterface<RequestFaultCase> {};

TEST_P(RequestFaults, StrikeEveryTimeWithTheirStatusOrSilence) {
  const RequestFaultCase& c = GetParam();
  // A status becomes a reply of exactly one byte, and a missing status becomes no reply. Status 0
  // is thus still an answer, which is why the field is an optional and not a plain number.
  const std::optional<Bytes> expected = c.status ? std::optional(Bytes{*c.status}) : std::nullopt;
  // The same request goes out once before the fault is set. Without this, a case whose normal
  // answer happened to equal the expected one would pass even if the fault never struck.
  ASSERT_NE(reply(c.code, c.body), expected) << "without the fault the answer differs";
  bridge().faults().requests = {c.fault};
  // Three rounds show that a fault without times does not wear out, and the size check afterwards
  // shows that it also stays in the list.
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(reply(c.code, c.body), expected) << "attempt " << attempt;
  EXPECT_EQ(bridge().faults().requests.size(), 1u) << "a fault without times is never spent";
}

// Bodies for codes 55, 81 and 83 are wrapped in passwordBody, while the get values body already
// has its password from the encoder and must not be wrapped again. Codes 28, 30, 51, 54 and 99 are
// sent without one.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestFaults,
    ::testing::Values(
        RequestFaultCase{"ChannelMapStatus2", {.code = 55, .status = 2}, 55, passwordBody("public", {}), 2},
        RequestFaultCase{"EventLogReadStatus2", {.code = 28, .status = 2}, 28, {}, 2},
        RequestFaultCase{"ClearEventLogUnanswered", {.code = 30}, 30, {}, std::nullopt},
        RequestFaultCase{"AnnouncementSilent",
                         {.code = 81},
                         81,
                         passwordBody("public", firmwareAnnouncement()),
                         std::nullopt},
        RequestFaultCase{
            "FinalChecksumSilent", {.code = 83}, 83, passwordBody("public", totalBody(1)), std::nullopt},
        RequestFaultCase{"RssiStatus7", {.code = 54, .status = 7}, 54, {0}, 7},
        RequestFaultCase{"ForwardTableSilent", {.code = 51}, 51, {}, std::nullopt},
        // An unknown code strikes before the bridge says it does not serve it.
        RequestFaultCase{"UnknownCodeStatus9", {.code = 99, .status = 9}, 99, {}, 9},
        RequestFaultCase{"GetValuesStatus0",
                         {.code = 16, .status = 0},
                         16,
                         protocol::encodeGetValues("public", std::vector{item("lan0/hardware/channel")}),
                         0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class ComponentSelectorFault : public FaultTest, public ::testing::WithParamInterface<std::uint8_t> {};

// With a selector in the fault, the code alone is not enough for a match. With 84 refused, for
// example, requests for 72, 96 and 108 carry the same code 80 and must still return their full
// component records.
TEST_P(ComponentSelectorFault, RefusesItsSelectorWhileTheOthersStillAnswer) {
  bridge().faults().requests = {{.code = 80, .selector = GetParam(), .status = 9}};
  for (const int number : {72, 84, 96, 108}) {
    const auto selector = static_cast<std::uint8_t>(number);
    const auto answer = reply(80, passwordBody("public", {selector}));
    if (selector == GetParam()) {
      EXPECT_THAT(answer, Optional(ElementsAre(9))) << "selector " << int{selector};
    } else {
      EXPECT_THAT(answer, Optional(ElementsAreArray(bridge().component(selector)->toNetwork())))
          << "selector " << int{selector};
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Selectors, ComponentSelectorFault, ::testing::Values(72, 84, 96, 108),
                         [](const auto& testCase) { return "Selector" + std::to_string(testCase.param); });

// A fault has to act before the request takes effect, whether it answers with a status or stays
// silent. Each reply is therefore followed by a look at what the request would have changed: the
// log still has its first line, the channel is still 1 and no upload has begun.
TEST_F(FaultTest, StruckRequestIsNotCarriedOut) {
  bridge().faults().requests = {{.code = 30}, {.code = 17, .status = 3}, {.code = 81, .status = 11}};
  EXPECT_EQ(reply(30, {}), std::nullopt);
  EXPECT_THAT(eventLog(), HasSubstr("cold start")) << "the log was not cleared";
  EXPECT_EQ(set({item("lan0/hardware/channel", "6")}), 3);
  EXPECT_EQ(get1("lan0/hardware/channel"), "1");
  EXPECT_THAT(askWithPassword(81, firmwareAnnouncement()), ElementsAre(11));
  EXPECT_FALSE(bridge().state().upload.has_value());
}

// The order is password first, fault second. If the guess for code 55 had used up the single
// strike, the third request would bring the channel map and not status 2. The fault for 81 would
// be silent, so the status 1 there shows that the password check ran ahead of it.
TEST_F(FaultTest, WrongPasswordIsRefusedBeforeAFaultAndDoesNotSpendIt) {
  bridge().faults().requests = {{.code = 55, .status = 2, .times = 1}, {.code = 81}};
  EXPECT_THAT(reply(55, passwordBody("guess", {})), Optional(ElementsAre(1)));
  EXPECT_THAT(reply(81, passwordBody("guess", firmwareAnnouncement())), Optional(ElementsAre(1)));
  EXPECT_THAT(reply(55, passwordBody("public", {})), Optional(ElementsAre(2)));
  EXPECT_THAT(reply(55, passwordBody("public", {})), Optional(SizeIs(Gt(1u)))) << "the channel map again";
}

// The two counts run down separately: code 28 is struck once and code 30 twice. The log has to be
// read before the request that finally clears it, because "cold start" is gone after that. Spent
// entries leave the list, so it ends up empty.
TEST_F(FaultTest, FaultGivenTimesStrikesThatOftenAndIsThenRemoved) {
  bridge().faults().requests = {{.code = 28, .status = 2, .times = 1}, {.code = 30, .times = 2}};
  EXPECT_THAT(ask(28), ElementsAre(2));
  EXPECT_THAT(protocol::textUpToZero(ask(28)), HasSubstr("cold start"));
  EXPECT_EQ(reply(30, {}), std::nullopt);
  EXPECT_EQ(reply(30, {}), std::nullopt);
  EXPECT_THAT(ask(30), ElementsAre(0));
  EXPECT_TRUE(bridge().faults().requests.empty());
}

// Entries for the same request are taken in list order. The first gives status 2 once and is
// removed; the second has no count and answers 5 from then on.
TEST_F(FaultTest, SpentFaultMakesWayForTheNextOneOfTheSameRequest) {
  bridge().faults().requests = {{.code = 28, .status = 2, .times = 1}, {.code = 28, .status = 5}};
  EXPECT_THAT(ask(28), ElementsAre(2));
  EXPECT_THAT(ask(28), ElementsAre(5));
  EXPECT_THAT(ask(28), ElementsAre(5));
}

// The request for 108 comes first and must leave the count at 1. Had it been charged to the fault,
// the request for 96 would get its record at once and not status 9.
TEST_F(FaultTest, SelectorFaultWithTimesIsSpentOnlyByItsSelector) {
  bridge().faults().requests = {{.code = 80, .selector = 96, .status = 9, .times = 1}};
  EXPECT_THAT(askWithPassword(80, {108}), SizeIs(16u));
  EXPECT_THAT(askWithPassword(80, {96}), ElementsAre(9));
  EXPECT_THAT(askWithPassword(80, {96}), ElementsAreArray(bridge().component(96)->toNetwork()));
}

// Path faults.

TEST_F(FaultTest, RefusedWriteStopsTheListAtItsItemAndWhatCameBeforeStays) {
  // Items are written one after another. The ESSID is already stored when the channel is refused
  // with 4, and the station name behind it is not reached. The bridge does not roll back, so the
  // list is half applied.
  bridge().faults().paths = {{.path = "lan0/hardware/channel", .refuseWrite = 4}};
  EXPECT_EQ(set({item("lan0/hardware/ESSID", "renamed"), item("lan0/hardware/channel", "6"),
                 item("lan0/hardware/station name", "after")}),
            4);
  EXPECT_THAT(get({"lan0/hardware/ESSID", "lan0/hardware/channel", "lan0/hardware/station name"}),
              ElementsAre("renamed", "1", config.station));
  // Reads of the path and writes of other paths go on.
  EXPECT_EQ(set({item("lan0/hardware/station name", "after")}), 0);
  EXPECT_EQ(get1("lan0/hardware/station name"), "after");
}

// Channel 99 is a value the bridge would turn down by itself, so getting 12 shows that the fault
// is looked up before the value is judged.
TEST_F(FaultTest, RefusedWriteGivesItsOwnStatusEvenForAValueTheBridgeWouldRefuse) {
  bridge().faults().paths = {{.path = "lan0/hardware/channel", .refuseWrite = 12}};
  EXPECT_EQ(set({item("lan0/hardware/channel", "99")}), 12);
}

// One refused path spoils the whole list: the reply is the status byte alone, without the values
// of the other paths, even of those named before it.
TEST_F(FaultTest, RefusedReadAnswersTheStatusAloneForAnyReadNamingThePath) {
  bridge().faults().paths = {{.path = std::string(paths::kPassword), .refuseRead = 5}};
  // Takes the password as an argument, because one read below has to give a wrong one.
  const auto read = [this](const std::vector<std::string>& names, const std::string& password) {
    std::vector<protocol::PathItem> items;
    for (const auto& name : names) items.push_back(item(name));
    return ask(16, protocol::encodeGetValues(password, items));
  };
  EXPECT_THAT(read({"system/configure/password"}, "public"), ElementsAre(5));
  EXPECT_THAT(read({"lan0/hardware/ESSID", "system/configure/password"}, "public"), ElementsAre(5));
  EXPECT_THAT(read({"system/configure/password"}, "guess"), ElementsAre(1)) << "the password comes first";
  EXPECT_EQ(get1("lan0/hardware/ESSID"), config.essid);
  // Kept for last, since it changes the password that the reads above give.
  EXPECT_EQ(set({item("system/configure/password", "changed")}), 0) << "writing it is not refused";
}

// Silence after a number of requests, and discovery only.

TEST_F(FaultTest, SilentAfterAnswersThatManyDataRequestsThenHearsNothingForGood) {
  // Only data requests use up the count. The control and discovery requests in between leave it
  // alone, so the three answered calls of answersData are the three allowed, and the fourth meets
  // silence. No silentFor is given, so even a day later nothing is heard.
  bridge().faults().silentAfter = 3;
  EXPECT_TRUE(answersData());
  EXPECT_TRUE(answersControl()) << "control requests do not count";
  EXPECT_TRUE(answersDiscovery()) << "nor does discovery";
  EXPECT_TRUE(answersData());
  EXPECT_TRUE(answersData()) << "the third is still answered";
  EXPECT_FALSE(answersData());
  EXPECT_FALSE(answersControl());
  EXPECT_FALSE(answersDiscovery());
  now += seconds{24 * 3600};
  EXPECT_FALSE(answersData());
  EXPECT_TRUE(bridge().faults().silent);
}

// The silence is measured from the last answered request, not from the first one that goes
// unanswered.
TEST_F(FaultTest, SilentAfterWithATimeHearsAgainWhenTheTimeIsOver) {
  bridge().faults().silentAfter = 2;
  bridge().faults().silentFor = seconds{5};
  EXPECT_TRUE(answersData());
  now += seconds{1};
  EXPECT_TRUE(answersData());
  // With a count of 2, the answer just given at 1 s is the one that starts the silence. It covers
  // the time up to but not including 6 s: one microsecond before, nothing is heard, and at 6 s
  // sharp the bridge is back.
  const microseconds struck = now;
  now = struck + seconds{5} - microseconds{1};
  EXPECT_FALSE(answersData());
  EXPECT_FALSE(answersControl());
  EXPECT_FALSE(answersDiscovery());
  now = struck + seconds{5};
  EXPECT_TRUE(answersDiscovery());
  EXPECT_TRUE(answersControl());
  // Spent: it stays on the air.
  for (int request = 0; request < 10; ++request) EXPECT_TRUE(answersData()) << "request " << request;
  EXPECT_FALSE(bridge().faults().silent);
}

// The five struck requests would use up a count of 2 at once if they were charged to it. Two full
// answers still follow, so the count goes by replies sent and not by requests received.
TEST_F(FaultTest, UnansweredRequestsDoNotCountTowardsSilence) {
  bridge().faults().requests = {{.code = 30}};
  bridge().faults().silentAfter = 2;
  for (int request = 0; request < 5; ++request) EXPECT_EQ(reply(30, {}), std::nullopt);
  EXPECT_TRUE(answersData());
  EXPECT_TRUE(answersData());
  EXPECT_FALSE(answersData());
}

// The second bridge shows that the fault belongs to one bridge and not to the engine. Discovery
// goes to all and brings two answers, while a control request addressed to the other bridge is
// still answered.
TEST_F(FaultTest, DiscoveryOnlyBridgeHearsNothingAddressedToIt) {
  BridgeConfig other = generateBridges(2, 99).back();
  engine.add(other);
  bridge().faults().discoveryOnly = true;
  EXPECT_TRUE(answersDiscovery());
  EXPECT_FALSE(answersControl());
  EXPECT_FALSE(answersData());
  EXPECT_EQ(reply(28, {}), std::nullopt);
  EXPECT_EQ(engine.handle(discoveryRequest(), now).size(), 2u);
  EXPECT_EQ(engine.handle(controlRequest(other.id, RequestCode::REQ_GET_VALUES), now).size(), 1u)
      << "the other bridge is not affected";
}

}  // namespace
}  // namespace wbu::sim
