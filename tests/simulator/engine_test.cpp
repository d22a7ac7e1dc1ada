/*
 * Checks how the simulated engine answers raw datagrams: discovery, the control handshake,
 * component requests, malformed or misdirected packets, injected faults, and its own bookkeeping.
 * A test builds a request with the fixture's helpers, hands it to engine.handle with a virtual
 * time, and takes the returned packets apart with the library's parsers or at byte offsets. The
 * fixture's constructor has already added one bridge made from config, so changing the id in
 * config and adding it again leaves two bridges served. Tests that depend on a chosen seed or an
 * id known in advance build their own Engine.
 */
#include "engine/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/generate.h"
#include "engine_fixture.h"
#include "protocol/byte_reader.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

using namespace test;
using protocol::AnswerForm;
using protocol::ComponentRecord;
using protocol::PacketView;
using protocol::RequestCode;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Virtual time, 1.5 seconds in microseconds. The request log test expects it back as the text
// 1.500000, so the two must change together.
constexpr microseconds kNow{1500000};

// The body is the password, a zero byte and one selector byte. With "public" and selector 108 that
// makes 6 + 1 + 1 = 8 bytes, a length the data length test below counts on.
Bytes componentRequest(std::uint32_t id, std::uint8_t selector, const std::string& password = "public") {
  return dataRequest(id, 80, passwordBody(password, {selector}));
}

using EngineTest = test::OneBridge;

// Discovery.

class DiscoveryForm : public EngineTest, public ::testing::WithParamInterface<AnswerForm> {};

TEST_P(DiscoveryForm, AnswerCarriesTheBridgeAsTheLibraryReadsIt) {
  config.form = GetParam();
  // The id and the serial belong together: add throws when the serial does not derive the id, so
  // neither can be changed alone.
  config.id = 0x0C360021;
  config.serial = "0112345678AB";
  config.mac = {0x02, 0x57, 0x42, 0x0A, 0x0B, 0x0C};
  config.ip = {10, 0, 0, 20};
  config.station = "north tower";
  config.essid = std::string(32, 'E');  // a full field has no terminating zero
  engine.add(config);

  const auto out = engine.handle(discoveryRequest(), kNow);
  // The fixture's first bridge answers this discovery too, so the answer is picked by the sender
  // id at offset 8. A packet too short to hold that field yields no value, which compares unequal
  // and is passed over.
  const auto answer = std::find_if(out.begin(), out.end(), [](const Outgoing& o) {
    return protocol::ByteReader(o.bytes).be32(8) == 0x0C360021u;
  });
  ASSERT_NE(answer, out.end());
  const protocol::ByteReader in(answer->bytes);
  // The numeric value of the form is the count of bytes that follow the first 52, and the same
  // number is expected in the packet itself at offset 44.
  EXPECT_EQ(answer->bytes.size(), 52u + static_cast<std::size_t>(GetParam()));
  EXPECT_EQ(in.be16(44), static_cast<std::uint16_t>(GetParam()));
  EXPECT_EQ(in.be32(4), kHost);  // to whoever asked
  EXPECT_EQ(in.u8(20), 0x30);
  EXPECT_EQ(in.u8(21), 22);

  const auto record = protocol::parseDiscoveryAnswer(answer->bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, config.id);
  EXPECT_EQ(record->serialNumber, config.serial);
  EXPECT_EQ(record->mac, config.mac);
  EXPECT_EQ(record->ip, config.ip);
  EXPECT_EQ(record->stationName, config.station);
  EXPECT_EQ(record->firmwareMajor(), 2);
  EXPECT_EQ(record->firmwareMinor(), 17);
  EXPECT_EQ(record->identityWords, config.identity);
  // Only the longest form carries the essid; for the other two the parser must leave it empty,
  // even though the bridge has one configured.
  EXPECT_EQ(record->essid, GetParam() == AnswerForm::WithProductAndEssid ? config.essid : "");
  if (GetParam() != AnswerForm::Short) {
    EXPECT_THAT(in.upTo(144, 16), ElementsAreArray(protocol::kExpectedProduct.toNetwork()));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DiscoveryForm,
                         ::testing::Values(AnswerForm::Short, AnswerForm::WithProduct,
                                           AnswerForm::WithProductAndEssid),
                         [](const auto& testCase) {
                           // The suffix is the form's numeric value, which keeps the generated
                           // test names distinct as long as no two forms share a value.
                           return "Form" + std::to_string(static_cast<int>(testCase.param));
                         });

// Sequence numbers are counted per bridge: with four bridges, one shared counter would put the
// second answer four ahead of the first instead of one.
TEST_F(EngineTest, EveryBridgeAnswersEachDiscoveryWithItsOwnNextSequenceNumber) {
  for (const auto& more : generateBridges(3, 99)) engine.add(more);
  const auto first = engine.handle(discoveryRequest(), kNow);
  const auto second = engine.handle(discoveryRequest(), kNow);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  std::set<std::uint32_t> ids;
  // Pairing the answers by index relies on both calls returning the bridges in the same order; the
  // srcId comparison fails if they do not.
  for (std::size_t i = 0; i < first.size(); ++i) {
    const auto a = PacketView::read(first[i].bytes);
    const auto b = PacketView::read(second[i].bytes);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->srcId, b->srcId);
    EXPECT_EQ(b->sequence, a->sequence + 1);
    ids.insert(a->srcId);
  }
  // Four distinct senders prove that no bridge answered twice in place of another.
  EXPECT_EQ(ids.size(), 4u);
}

// Control handshake.

TEST_F(EngineTest, ControlRequestIsAccepted) {
  const auto out = engine.handle(controlRequest(id(), RequestCode::REQ_GET_COMPONENT), kNow);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes.size(), protocol::kControlReplySize);
  EXPECT_EQ(out[0].delay, microseconds{0});
  const auto packet = PacketView::read(out[0].bytes);
  ASSERT_TRUE(packet);
  EXPECT_TRUE(protocol::isControlReplyFrom(*packet, id()));
  EXPECT_TRUE(protocol::isControlReplyAccepted(*packet));
  EXPECT_EQ(packet->destId, kHost);
}

// A refusal is still a well-formed control reply from the addressed bridge. It differs from
// silence, and only detail and flag tell it from an acceptance.
TEST_F(EngineTest, RefusingBridgeAnswersControlWithDetailZeroAndFlagOne) {
  bridge().faults().refuseControl = true;
  const auto out = engine.handle(controlRequest(id(), RequestCode::REQ_GET_VALUES), kNow);
  ASSERT_EQ(out.size(), 1u);
  const auto packet = PacketView::read(out[0].bytes);
  ASSERT_TRUE(packet && protocol::isControlReplyFrom(*packet, id()));
  EXPECT_FALSE(protocol::isControlReplyAccepted(*packet));
  EXPECT_EQ(packet->detail, 0);
  EXPECT_EQ(packet->flag, 1);
}

// REQ_GET_COMPONENT.

struct ComponentCase {
  std::uint8_t selector;
  ComponentRecord expected;
  // GoogleTest calls this to describe the parameter, where it would otherwise dump the raw bytes
  // of the struct. The selector is widened to int because a uint8_t would be streamed as a
  // character.
  friend void PrintTo(const ComponentCase& c, std::ostream* os) { *os << "selector " << int{c.selector}; }
};

class GetComponent : public EngineTest, public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(GetComponent, AnswersTheRecordInNetworkOrder) {
  const auto data = onlyReplyData(engine.handle(componentRequest(id(), GetParam().selector), kNow), id());
  EXPECT_THAT(data, ElementsAreArray(GetParam().expected.toNetwork()));
}

INSTANTIATE_TEST_SUITE_P(
    Selectors, GetComponent,
    ::testing::Values(
        ComponentCase{72, {.kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000}},
        ComponentCase{84, protocol::kExpectedProduct},
        ComponentCase{96, {.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 0}},
        // The firmware record follows identity words 7 and 8 (2.17 in the fixture).
        ComponentCase{108, {.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 17}}),
    [](const auto& testCase) { return "Selector" + std::to_string(testCase.param.selector); });

// The changed config becomes a second bridge with id 0x11, which is the serial "17" read as a
// decimal number. A wrong password gives the single status byte 1, the right one a full 16-byte
// record.
TEST_F(EngineTest, ChangedPasswordIsTheOneAccepted) {
  config.id = 0x11;
  config.serial = "17";
  config.password = "secret";
  engine.add(config);
  EXPECT_EQ(onlyReplyData(engine.handle(componentRequest(0x11, 108, "public"), kNow), 0x11), Bytes{1});
  EXPECT_EQ(onlyReplyData(engine.handle(componentRequest(0x11, 108, "secret"), kNow), 0x11).size(), 16u);
}

TEST_F(EngineTest, EventLogStartsWithTheStart) {
  // Has to stop the test here, since front() on an empty log is undefined.
  ASSERT_FALSE(bridge().state().eventLog.empty());
  EXPECT_THAT(bridge().state().eventLog.front(), HasSubstr("start"));
}

struct BadBody {
  // Also used as the suffix of the test name, so it may hold only letters and digits and must be
  // unique within the list.
  const char* name;
  Bytes body;
  friend void PrintTo(const BadBody& c, std::ostream* os) { *os << c.name; }
};

class GetComponentBadBody : public EngineTest, public ::testing::WithParamInterface<BadBody> {};

// Status 1 is kept for a wrong password. Even a body whose password has no zero byte after it, or
// an empty body, must be reported with another non-zero value. The size is asserted first because
// data[0] needs at least one byte.
TEST_P(GetComponentBadBody, AnswersOneNonZeroStatusByte) {
  const auto data = onlyReplyData(engine.handle(dataRequest(id(), 80, GetParam().body), kNow), id());
  ASSERT_EQ(data.size(), 1u);
  EXPECT_NE(data[0], 0);
  EXPECT_NE(data[0], 1) << "not a password refusal";
}

INSTANTIATE_TEST_SUITE_P(Bodies, GetComponentBadBody,
                         ::testing::Values(BadBody{"UnknownSelector", passwordBody("public", {73})},
                                           BadBody{"SelectorZero", passwordBody("public", {0})},
                                           BadBody{"NoSelector", passwordBody("public", {})},
                                           BadBody{"NoZeroAfterPassword", Bytes{'p', 'u', 'b'}},
                                           BadBody{"Empty", Bytes{}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(EngineTest, BodyIsWhatDataLengthSaysCutToWhatArrived) {
  // dataLength claims more than arrived: the bytes that did arrive are the body.
  auto longClaim = componentRequest(id(), 108);
  // Offset 24 holds the data length. It now claims 100 bytes while 8 arrived, and those 8 still
  // form a complete request.
  protocol::putBe16(longClaim, 24, 100);
  EXPECT_EQ(onlyReplyData(engine.handle(longClaim, kNow), id()).size(), 16u);

  // dataLength ends before the selector: what follows it is not part of the body.
  auto shortClaim = componentRequest(id(), 108);
  // With 7 of the 8 bytes counted, the selector 108 is present in the datagram but outside the
  // body, so the bridge must answer as if none had been sent.
  protocol::putBe16(shortClaim, 24, 7);  // "public" and its zero byte
  const auto data = onlyReplyData(engine.handle(shortClaim, kNow), id());
  ASSERT_EQ(data.size(), 1u);
  EXPECT_NE(data[0], 0);
}

class UnsupportedRequest : public EngineTest, public ::testing::WithParamInterface<std::uint8_t> {};

// The password is correct here, so the status has to come from the request code alone and must
// differ from 1, the password refusal.
TEST_P(UnsupportedRequest, AnswersOneNonZeroByte) {
  const auto data =
      onlyReplyData(engine.handle(dataRequest(id(), GetParam(), passwordBody("public", {0})), kNow), id());
  ASSERT_EQ(data.size(), 1u);
  EXPECT_NE(data[0], 0);
  EXPECT_NE(data[0], 1);
}

// Codes outside the catalogue, next to served ones among them.
INSTANTIATE_TEST_SUITE_P(Codes, UnsupportedRequest, ::testing::Values(1, 52, 84, 99, 255),
                         [](const auto& testCase) { return "Code" + std::to_string(testCase.param); });

// Datagrams that no bridge answers.

struct Ignored {
  const char* name;
  Bytes datagram;
  friend void PrintTo(const Ignored& c, std::ostream* os) { *os << c.name; }
};

// Meant for shortening: a length beyond the current size would append zero bytes instead.
Bytes cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// The offset is not checked and must lie inside the datagram.
Bytes withByte(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes[offset] = value;
  return bytes;
}

// A constant rather than a generated id, because the datagrams in the parameter list are built
// before any test body creates its engine.
constexpr std::uint32_t kIgnoredTestId = 0x0C360021;  // the bridge of IgnoredDatagram's fixture

Bytes someonesDiscoveryAnswer() {
  protocol::DiscoveryAnswer answer;
  answer.device.id = 0x1234;
  return protocol::buildDiscoveryAnswer(answer, kHost, 5);
}

class IgnoredDatagram : public ::testing::TestWithParam<Ignored> {};

// The second request matters as much as the first: an engine that stopped serving after a bad
// datagram would also return nothing for it.
TEST_P(IgnoredDatagram, GetsNoAnswer) {
  Engine engine(1);
  BridgeConfig config = generateBridges(1, 3).front();
  config.id = kIgnoredTestId;
  config.serial = "0112345678AB";
  engine.add(config);
  EXPECT_TRUE(engine.handle(GetParam().datagram, kNow).empty());
  // Nothing of it stuck: a proper request is still answered.
  EXPECT_EQ(engine.handle(componentRequest(kIgnoredTestId, 108), kNow).size(), 1u);
}

// Several entries are valid requests with one property spoiled: cut short, addressed to the next
// id, or with one header byte replaced. Offset 20 holds the packet kind, where 3 and 4 turn a
// request into a reply; 22 at offset 21 is what discovery packets carry there. Starting from a
// valid request ties the missing answer to that one change.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, IgnoredDatagram,
    ::testing::Values(
        Ignored{"Empty", {}}, Ignored{"ShorterThanAHeader", cut(discoveryRequest(), 23)},
        Ignored{"DiscoveryCutBeforeItsDataSum", cut(discoveryRequest(), 51)},
        Ignored{"AnotherBridgesDiscoveryAnswer", someonesDiscoveryAnswer()},
        Ignored{"ControlCutShort", cut(controlRequest(kIgnoredTestId, RequestCode::REQ_GET_COMPONENT), 31)},
        Ignored{"ControlToAnotherId", controlRequest(kIgnoredTestId + 1, RequestCode::REQ_GET_COMPONENT)},
        Ignored{"ControlKindWithDiscoveryExtension",
                withByte(controlRequest(kIgnoredTestId, RequestCode::REQ_GET_COMPONENT), 21, 22)},
        Ignored{"DataRequestCutShort", cut(componentRequest(kIgnoredTestId, 108), 31)},
        Ignored{"DataRequestToAnotherId", componentRequest(kIgnoredTestId + 1, 108)},
        Ignored{"DataRequestToEveryDevice", componentRequest(protocol::kAllDevices, 108)},
        Ignored{"ControlReplyKind",
                withByte(controlRequest(kIgnoredTestId, RequestCode::REQ_GET_COMPONENT), 20, 3)},
        Ignored{"DataReplyKind", withByte(componentRequest(kIgnoredTestId, 108), 20, 4)},
        Ignored{"AllOnes", Bytes(1500, 0xFF)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Faults.

TEST_F(EngineTest, SilentBridgeAnswersNothing) {
  // The flag is set on the bridge already being served, so it has to take effect on the next
  // datagram without adding the bridge again.
  bridge().faults().silent = true;
  EXPECT_TRUE(engine.handle(discoveryRequest(), kNow).empty());
  EXPECT_TRUE(engine.handle(controlRequest(id(), RequestCode::REQ_GET_COMPONENT), kNow).empty());
  EXPECT_TRUE(engine.handle(componentRequest(id(), 108), kNow).empty());
}

// The exact value also shows that nothing else contributes to the delay: without the fault, the
// control reply above is expected to have a delay of zero.
TEST_F(EngineTest, ReplyDelayIsAddedToEveryReply) {
  bridge().faults().replyDelay = microseconds{250000};
  for (const auto& request : {discoveryRequest(), controlRequest(id(), RequestCode::REQ_GET_COMPONENT),
                              componentRequest(id(), 108)}) {
    const auto out = engine.handle(request, kNow);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].delay, microseconds{250000});
  }
}

// Equal bytes include the sequence number, so the second packet is a copy of the first and not a
// newly built reply, which would take the next number.
TEST_F(EngineTest, DuplicatingBridgeSendsEachReplyTwice) {
  bridge().faults().duplicateReplies = true;
  for (const auto& request : {discoveryRequest(), controlRequest(id(), RequestCode::REQ_GET_COMPONENT),
                              componentRequest(id(), 108)}) {
    const auto out = engine.handle(request, kNow);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, out[1].bytes);
  }
}

// The product is read at offset 144, so the generated configuration must use a discovery form that
// carries one. The component request for selector 84 still returns the expected product, which
// confines the fault to discovery.
TEST_F(EngineTest, OtherProductShowsOnlyInDiscoveryAnswers) {
  const ComponentRecord other{.kind = 257, .component = 0x8002, .variant = 0x9002 /* PR_VEND_VESKAR */};
  bridge().faults().answerAsProduct = other;
  const auto out = engine.handle(discoveryRequest(), kNow);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(protocol::parseDiscoveryAnswer(out[0].bytes)) << "the library must not list it";
  EXPECT_THAT(protocol::ByteReader(out[0].bytes).upTo(144, 16), ElementsAreArray(other.toNetwork()));
  EXPECT_THAT(onlyReplyData(engine.handle(componentRequest(id(), 84), kNow), id()),
              ElementsAreArray(protocol::kExpectedProduct.toNetwork()));
}

// The answer must still parse and keep the true id, with a serial of unchanged length, so that the
// mismatch shows up only when the id is derived from the serial.
TEST_F(EngineTest, MismatchedSerialDoesNotDeriveTheId) {
  bridge().faults().mismatchedSerial = true;
  const auto out = engine.handle(discoveryRequest(), kNow);
  ASSERT_EQ(out.size(), 1u);
  const auto record = protocol::parseDiscoveryAnswer(out[0].bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, id());
  EXPECT_NE(protocol::deriveIdFromSerial(record->serialNumber), id());
  EXPECT_EQ(record->serialNumber.size(), config.serial.size()) << "still looks like a serial number";
}

struct DropCase {
  double share;
  // An answer arrives only if both directions succeed, so the expected fraction is (1 - share)
  // squared: a share of 0.2 gives 0.8 * 0.8 = 0.64, and 0.5 gives 0.25.
  double expectedAnswers;  // each request and each answer is lost on its own
  friend void PrintTo(const DropCase& c, std::ostream* os) { *os << "share " << c.share; }
};

class DropShare : public ::testing::TestWithParam<DropCase> {};

// Builds a fresh engine on each call, so the losses start from the seed again. The bridge is
// generated from a fixed seed of its own, leaving the engine seed and the share as the only things
// that vary the pattern.
std::vector<bool> answeredDiscoveries(std::uint32_t seed, double share, int requests) {
  Engine engine(seed);
  BridgeConfig config = generateBridges(1, 5).front();
  config.faults.dropShare = share;
  engine.add(config);
  std::vector<bool> answered;
  for (int i = 0; i < requests; ++i) answered.push_back(!engine.handle(discoveryRequest(), kNow).empty());
  return answered;
}

TEST_P(DropShare, LosesTheShareOnTheWayInAndOut) {
  constexpr int kRequests = 4000;
  const auto answered = answeredDiscoveries(11, GetParam().share, kRequests);
  const double fraction = static_cast<double>(std::count(answered.begin(), answered.end(), true)) / kRequests;
  // With 4000 requests the standard deviation of the fraction is below 0.008, so 0.03 leaves more
  // than three deviations. The fixed seed makes the result the same on each run.
  EXPECT_NEAR(fraction, GetParam().expectedAnswers, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Shares, DropShare,
                         ::testing::Values(DropCase{0.0, 1.0}, DropCase{0.2, 0.64}, DropCase{0.5, 0.25},
                                           DropCase{1.0, 0.0}),
                         [](const auto& testCase) {
                           // The cast truncates, so shares that differ by less than a percent can
                           // end up with the same test name, which GoogleTest rejects.
                           return "Percent" + std::to_string(static_cast<int>(testCase.param.share * 100));
                         });

// The second half guards against a seed that is ignored: a fixed loss pattern would pass the first
// comparison alone.
TEST(DropShareSeed, SameSeedRepeatsTheLossesAndAnotherSeedDoesNot) {
  EXPECT_EQ(answeredDiscoveries(11, 0.5, 200), answeredDiscoveries(11, 0.5, 200));
  EXPECT_NE(answeredDiscoveries(11, 0.5, 200), answeredDiscoveries(12, 0.5, 200));
}

// Engine bookkeeping.

TEST_F(EngineTest, AddRefusesAnIdInUseAndASerialThatDoesNotDeriveTheId) {
  // The fixture has already added this very config, so its id is taken.
  EXPECT_THROW(engine.add(config), std::invalid_argument);
  BridgeConfig mismatched = config;
  mismatched.id = config.id + 1;
  EXPECT_THROW(engine.add(mismatched), std::invalid_argument);
  mismatched.faults.mismatchedSerial = true;  // declared: served as it is
  EXPECT_NO_THROW(engine.add(mismatched));
  // Counts the fixture's bridge and the declared mismatch; the two refused calls must leave
  // nothing behind.
  EXPECT_EQ(engine.bridges().size(), 2u);
}

// After the removal, id() still works because it reads config, but the fixture's bridge() must not
// be called: it dereferences the pointer that is null from here on.
TEST_F(EngineTest, RemovedBridgeNoLongerAnswers) {
  EXPECT_TRUE(engine.remove(id()));
  EXPECT_FALSE(engine.remove(id()));
  EXPECT_EQ(engine.bridge(id()), nullptr);
  EXPECT_TRUE(engine.handle(discoveryRequest(), kNow).empty());
  EXPECT_TRUE(engine.handle(componentRequest(id(), 108), kNow).empty());
}

TEST_F(EngineTest, RequestLogHasOneLinePerRequestWithTimeBridgeRequestAndOutcome) {
  std::vector<std::string> lines;
  // The callback gets a string_view, so the text is copied into a string of its own. It also holds
  // a reference to the local vector, so no request may be handled once this test body has ended.
  engine.setRequestLog([&lines](std::string_view line) { lines.emplace_back(line); });
  engine.handle(componentRequest(id(), 108), kNow);
  engine.handle(componentRequest(id(), 108, "guess"), kNow);
  engine.handle(controlRequest(id(), RequestCode::REQ_GET_COMPONENT), kNow);
  engine.handle(componentRequest(id() + 1, 108), kNow);  // no bridge of that id: nothing to log
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) {
    EXPECT_THAT(line, HasSubstr("1.500000"));
    EXPECT_THAT(line, HasSubstr(formatId(id())));
    // The control request is logged under the same name because it announces the code of the data
    // request to follow.
    EXPECT_THAT(line, HasSubstr("REQ_GET_COMPONENT"));
  }
  EXPECT_THAT(lines[0], HasSubstr("component 108"));
  EXPECT_THAT(lines[1], HasSubstr("refused password"));
  EXPECT_THAT(lines[2], HasSubstr("accepted"));
}

}  // namespace
}  // namespace wbu::sim
