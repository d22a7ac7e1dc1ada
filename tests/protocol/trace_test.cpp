#include "protocol/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/checksums.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "trace_text.h"

namespace wbu::protocol {
void PrintTo(const TextSpan& span, std::ostream* os) {
  *os << "{" << span.offset << ", " << span.length << "}";
}

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::readTrace;
using testing::shows;
using Bytes = std::vector<std::uint8_t>;
using Micros = std::chrono::microseconds;

constexpr std::uint32_t kDevice = 0x0401E240;
constexpr std::uint32_t kHost = 0x7F000001;
constexpr std::size_t kDataSum = 28;  // of data requests and replies
constexpr std::size_t kData = 32;

Bytes text(std::string_view characters) { return {characters.begin(), characters.end()}; }

Bytes withPassword(std::string_view password, const Bytes& rest = {}) {
  Bytes body = text(password);
  body.push_back(0);
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

Bytes dataRequest(RequestCode code, const Bytes& body) {
  return buildDataRequest(kDevice, kHost, 9, code, body);
}
Bytes dataReply(const Bytes& data, std::uint32_t from = kDevice) {
  return buildDataReply(kHost, from, 4, data);
}

PathItem item(std::string section, std::string group, std::string name, std::string value = {}) {
  return {std::move(section), std::move(group), std::nullopt, std::move(name), std::move(value)};
}

const ReplyContext kNoContext{};

std::string describe(const Bytes& datagram, const ReplyContext& context = kNoContext,
                     TraceDirection direction = TraceDirection::Sent) {
  return describeDatagram(direction, datagram, context);
}

// Every request that carries a password hides it, and the data sum over it; the bytes after it
// stay. Bodies as the library builds them.
struct PasswordCase {
  RequestCode code;
  Bytes rest;  // after the password and its zero byte
};

class PasswordRequests : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordRequests, HideThePasswordAndTheDataSum) {
  const std::string password = "forklift";
  const Bytes datagram = dataRequest(GetParam().code, withPassword(password, GetParam().rest));
  EXPECT_EQ(secretBytes(datagram, kNoContext),
            (std::vector<TextSpan>{{kDataSum, 4}, {kData, password.size()}}));

  const std::string trace = describe(datagram);
  EXPECT_THAT(trace, Not(HasSubstr(password)));
  EXPECT_THAT(trace, HasSubstr("data request " + std::string(requestName(GetParam().code))));
  const std::size_t rest = GetParam().rest.size();
  const std::string then = rest == 0   ? ""
                           : rest == 1 ? "; then 1 byte"
                                       : "; then " + std::to_string(rest) + " bytes";
  if (requestSpec(GetParam().code).body == BodyLayout::Password) {
    EXPECT_THAT(trace, HasSubstr("\n  password ********" + then + "\n"));
  } else {
    EXPECT_THAT(trace, HasSubstr("\n  password ********; "));
  }
  const auto traced = readTrace(trace);
  ASSERT_EQ(traced.size(), 1u);
  ASSERT_EQ(traced[0].bytes.size(), datagram.size());
  EXPECT_FALSE(shows(traced[0].bytes, password));
  for (std::size_t i = 0; i < datagram.size(); ++i) {
    const bool hidden = (i >= kDataSum && i < kDataSum + 4) || (i >= kData && i < kData + password.size());
    EXPECT_EQ(traced[0].bytes[i], hidden ? std::nullopt : std::optional(datagram[i])) << "byte " << i;
  }
}

const PathItem kStationName = item("lan0", "hardware", "station name", "north tower");

// A list as it follows the password.
Bytes listOf(const Bytes& bodyWithEmptyPassword) {
  return {bodyWithEmptyPassword.begin() + 1, bodyWithEmptyPassword.end()};
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, PasswordRequests,
    ::testing::Values(
        PasswordCase{RequestCode::REQ_RESET, {}}, PasswordCase{RequestCode::REQ_RESET_DEFAULTS, {}},
        PasswordCase{RequestCode::REQ_GET_VALUES, listOf(encodeGetValues("", {&kStationName, 1}))},
        PasswordCase{RequestCode::REQ_SET_VALUES, listOf(encodeSetValues("", {&kStationName, 1}))},
        PasswordCase{RequestCode::REQ_CHANNEL_MAP, {}}, PasswordCase{RequestCode::REQ_GET_COMPONENT, {2}},
        PasswordCase{RequestCode::REQ_SEEK_COMPONENT, Bytes(16, 0x41)},
        PasswordCase{RequestCode::REQ_UPLOAD_BLOCK, Bytes(256, 0x66)},
        PasswordCase{RequestCode::REQ_FINAL_CHECKSUM, {0x12, 0x34, 0x56, 0x78}}),
    [](const auto& testCase) { return std::string(requestName(testCase.param.code)); });

TEST(TraceMasking, RequestsWithoutAPasswordHideNothing) {
  for (const auto code :
       {RequestCode::REQ_READ_EVENT_LOG, RequestCode::REQ_CLEAR_EVENT_LOG, RequestCode::REQ_READ_ROAM_LOG,
        RequestCode::REQ_READ_FORWARD_TABLE, RequestCode::REQ_RSSI}) {
    const Bytes datagram = dataRequest(code, code == RequestCode::REQ_RSSI ? Bytes{1} : Bytes{});
    EXPECT_EQ(secretBytes(datagram, kNoContext), std::vector<TextSpan>{}) << requestName(code);
    EXPECT_THAT(describe(datagram), Not(HasSubstr("password"))) << requestName(code);
  }
  const auto control = buildControlRequest(kDevice, kHost, 3, RequestCode::REQ_GET_VALUES);
  EXPECT_EQ(secretBytes(Bytes(control.begin(), control.end()), kNoContext), std::vector<TextSpan>{});
}

TEST(TraceMasking, AWriteHidesTheValuesOfKeysAndOfThePasswordAndShowsTheRest) {
  const std::vector<PathItem> items{item("lan0", "hardware", "channel", "6"),
                                    item("lan0", "encryption", "encryption key 1", "0x0102030405"),
                                    item("system", "configure", "password", "newsecret")};
  const Bytes body = encodeSetValues("pw", items);
  const Bytes datagram = dataRequest(RequestCode::REQ_SET_VALUES, body);
  const auto offsetOf = [&](std::string_view value) {
    const auto at = std::search(body.begin(), body.end(), value.begin(), value.end());
    return kData + static_cast<std::size_t>(at - body.begin());
  };
  EXPECT_EQ(secretBytes(datagram, kNoContext),
            (std::vector<TextSpan>{
                {kDataSum, 4}, {kData, 2}, {offsetOf("0x0102030405"), 12}, {offsetOf("newsecret"), 9}}));
  const std::string trace = describe(datagram);
  EXPECT_THAT(trace, HasSubstr("  password **; writes \"lan0/hardware/channel\" = \"6\", "
                               "\"lan0/encryption/encryption key 1\" = ************, "
                               "\"system/configure/password\" = *********\n"));
  for (const std::string_view secret : {"0x0102030405", "newsecret", "0102"}) {
    EXPECT_THAT(trace, Not(HasSubstr(secret)));
    EXPECT_FALSE(shows(readTrace(trace).at(0).bytes, secret)) << secret;
  }
}

// A body cut short, by the sender or on the way: whatever might be a secret stays hidden.
struct CutCase {
  const char* name;
  RequestCode code;
  Bytes body;
  std::size_t keep;  // body bytes that arrive
  std::vector<TextSpan> hidden;
  const char* bodyLine;
};

class CutBodies : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutBodies, HideWhatMightBeASecret) {
  const Bytes whole = dataRequest(GetParam().code, GetParam().body);
  const Bytes datagram(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kData + GetParam().keep));
  EXPECT_EQ(secretBytes(datagram, kNoContext), GetParam().hidden);
  const std::string trace = describe(datagram);
  EXPECT_THAT(trace, HasSubstr(", data cut short at " + std::to_string(GetParam().keep)));
  EXPECT_THAT(trace, HasSubstr("\n  " + std::string(GetParam().bodyLine) + "\n"));
}

const PathItem kKey = item("lan0", "encryption", "encryption key 2", "0xA1B2C3D4E5");

INSTANTIATE_TEST_SUITE_P(
    Bodies, CutBodies,
    ::testing::Values(CutCase{"InThePassword",
                              RequestCode::REQ_RESET,
                              withPassword("forklift"),
                              4,
                              {{kDataSum, 4}, {kData, 4}},
                              "password **** (no zero byte after it)"},
                      // pw\0 lan0\0 encryption\0 \0 encryption key 2\0 0xA1B…: no item is whole
                      CutCase{"InAKeyValue",
                              RequestCode::REQ_SET_VALUES,
                              encodeSetValues("pw", {&kKey, 1}),
                              40,
                              {{kDataSum, 4}, {kData, 2}, {kData + 3, 37}},
                              "password **; writes unreadable from byte 35, hidden"},
                      CutCase{"InAReadList",
                              RequestCode::REQ_GET_VALUES,
                              encodeGetValues("pw", std::vector{item("lan0", "hardware", "channel")}),
                              10,
                              {{kDataSum, 4}, {kData, 2}},
                              "password **; reads unreadable from byte 35"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TraceMasking, ARequestWhoseLengthFieldUnderstatesItsBodyHidesTheWholeBody) {
  Bytes datagram = dataRequest(RequestCode::REQ_RESET, withPassword("forklift"));
  putBe16(datagram, 24, 3);  // "for" as far as the header goes
  EXPECT_EQ(secretBytes(datagram, kNoContext), (std::vector<TextSpan>{{kDataSum, 4}, {kData, 8}}));
}

TEST(TraceMasking, RepliesHideTheSecretTextsOfWhatTheyAnswer) {
  const Bytes texts =
      text(std::string_view("north tower\0"
                            "0xA1B2C3D4E5\0",
                            25));
  const ReplyContext keySecond{RequestCode::REQ_GET_VALUES, {{false, true}, false}};
  EXPECT_EQ(secretBytes(dataReply(texts), keySecond),
            (std::vector<TextSpan>{{kDataSum, 4}, {kData + 12, 12}}));
  const ReplyContext nothingSecret{RequestCode::REQ_GET_VALUES, {{false, false}, false}};
  EXPECT_EQ(secretBytes(dataReply(texts), nothingSecret), std::vector<TextSpan>{});
  const ReplyContext restSecret{RequestCode::REQ_GET_VALUES, {{false}, true}};
  EXPECT_EQ(secretBytes(dataReply(texts), restSecret),
            (std::vector<TextSpan>{{kDataSum, 4}, {kData + 12, 12}}));
  // No request of ours waits: the data may be anyone's keys.
  EXPECT_EQ(secretBytes(dataReply(texts), kNoContext), (std::vector<TextSpan>{{kDataSum, 4}, {kData, 25}}));
  // A one-byte status is no text.
  EXPECT_EQ(secretBytes(dataReply({1}), keySecond), std::vector<TextSpan>{});

  const std::string trace = describe(dataReply(texts), keySecond, TraceDirection::Received);
  EXPECT_THAT(trace,
              HasSubstr("recv 57 bytes: data reply, to 7f000001 from 0401e240, sequence 4, 25 data bytes\n"
                        "  answer to REQ_GET_VALUES: success; values \"north tower\", ************\n"));
  EXPECT_THAT(trace, Not(HasSubstr("A1B2")));
}

TEST(TraceDescription, AReadIsShownInFull) {
  const Bytes datagram =
      dataRequest(RequestCode::REQ_GET_VALUES,
                  encodeGetValues("pw", std::vector{item("lan0", "hardware", "station name")}));
  EXPECT_EQ(
      describe(datagram),
      "send 62 bytes: data request REQ_GET_VALUES, to 0401e240 from 7f000001, sequence 9, 30 data bytes\n"
      "  password **; reads \"lan0/hardware/station name\"\n"
      "  0000  51 4c 56 58 04 01 e2 40  7f 00 00 01 00 00 00 09  QLVX...@........\n"
      "  0010  00 00 00 00 10 00 00 00  00 1e 75 69 ** ** ** **  ..........ui****\n"
      "  0020  ** ** 00 6c 61 6e 30 00  68 61 72 64 77 61 72 65  **.lan0.hardware\n"
      "  0030  00 73 74 61 74 69 6f 6e  20 6e 61 6d 65 00        .station name.\n");
}

// Datagrams of every form, whole and broken: each gets its header line, none is trusted.
struct HeaderCase {
  const char* name;
  Bytes datagram;
  const char* header;
};

Bytes controlReply(bool accepted) {
  const auto reply = buildControlReply(kHost, kDevice, 3, accepted);
  return {reply.begin(), reply.end()};
}

Bytes controlRequest(std::uint8_t code) {
  auto request = buildControlRequest(kDevice, kHost, 8, RequestCode::REQ_RESET);
  request[22] = code;
  putBe16(request, 30, headerSum(std::span(request).subspan(4, 26)));
  return {request.begin(), request.end()};
}

Bytes changed(Bytes datagram, std::size_t offset, std::uint8_t value) {
  datagram[offset] = value;
  return datagram;
}

Bytes cut(const Bytes& datagram, std::size_t length) {
  return {datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(length)};
}

DiscoveryAnswer bridgeAnswer() {
  DiscoveryAnswer answer;
  answer.device.serialNumber = "HNM0123456";
  answer.device.id = kDevice;
  answer.device.ip = {10, 0, 0, 20};
  answer.device.stationName = "north \"tower\"\n";
  answer.device.essid = "campus";
  return answer;
}

class Headers : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Headers, ReadAsTheyCame) {
  const std::string trace = describe(GetParam().datagram, kNoContext, TraceDirection::Received);
  EXPECT_EQ(trace.substr(0, trace.find('\n')), GetParam().header);
  const auto traced = readTrace(trace);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].bytes.size(), GetParam().datagram.size());
}

const auto kDiscovery = buildDiscoveryRequest(kHost, 0);
const Bytes kAnswer = buildDiscoveryAnswer(bridgeAnswer(), kHost, 1);

INSTANTIATE_TEST_SUITE_P(
    Forms, Headers,
    ::testing::Values(
        HeaderCase{"Empty", {}, "recv 0 bytes: empty"},
        HeaderCase{"Runt", Bytes(23, 0x51), "recv 23 bytes: runt, too short for a header"},
        HeaderCase{
            "ControlRequest", controlRequest(16),
            "recv 32 bytes: control request for REQ_GET_VALUES, to 0401e240 from 7f000001, sequence 8"},
        HeaderCase{
            "ControlRequestOfAnUnknownCode", controlRequest(99),
            "recv 32 bytes: control request for unknown request 99, to 0401e240 from 7f000001, sequence 8"},
        HeaderCase{"ControlReplyAccepted", controlReply(true),
                   "recv 28 bytes: control reply, accepted, to 7f000001 from 0401e240, sequence 3"},
        HeaderCase{"ControlReplyRefused", controlReply(false),
                   "recv 28 bytes: control reply, refused, to 7f000001 from 0401e240, sequence 3"},
        HeaderCase{"DiscoveryRequest", Bytes(kDiscovery.begin(), kDiscovery.end()),
                   "recv 192 bytes: discovery request, to ffffffff from 7f000001, sequence 0"},
        HeaderCase{"DiscoveryAnswer", kAnswer,
                   "recv 192 bytes: discovery answer, to 7f000001 from 0401e240, sequence 1, 140 data bytes"},
        HeaderCase{"UnknownKind", changed(controlReply(true), 20, 0x77),
                   "recv 28 bytes: packet of unknown kind 0x77, to 7f000001 from 0401e240, sequence 3, "
                   "header sum wrong"},
        HeaderCase{"Foreign", changed(controlReply(true), 0, 'X'),
                   "recv 28 bytes: control reply, accepted, to 7f000001 from 0401e240, sequence 3, no QLVX "
                   "magic"},
        HeaderCase{
            "HeaderCutShort", cut(controlReply(true), 27),
            "recv 27 bytes: control reply, accepted, to 7f000001 from 0401e240, sequence 3, header cut "
            "short"},
        HeaderCase{"DataSumWrong", changed(dataReply(text("abc")), 33, 'X'),
                   "recv 35 bytes: data reply, to 7f000001 from 0401e240, sequence 4, 3 data bytes, data sum "
                   "wrong"},
        HeaderCase{
            "LengthPastTheDatagram", changed(dataReply(text("abc")), 24, 0xFF),
            "recv 35 bytes: data reply, to 7f000001 from 0401e240, sequence 4, 65283 data bytes, header "
            "sum wrong, data cut short at 3"},
        HeaderCase{
            "ExtensionPastTheDatagram", changed(controlReply(true), 21, 0xFF),
            "recv 28 bytes: control reply, accepted, to 7f000001 from 0401e240, sequence 3, header cut "
            "short"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TraceDescription, ADiscoveryAnswerNamesTheBridgeWithItsTextsEscaped) {
  EXPECT_THAT(describe(kAnswer, kNoContext, TraceDirection::Received),
              HasSubstr("\n  bridge \"HNM0123456\" at 10.0.0.20, station \"north \\\"tower\\\"\\x0a\", "
                        "ESSID \"campus\"\n"));
  EXPECT_THAT(describe(changed(kAnswer, 45, 12), kNoContext, TraceDirection::Received),
              HasSubstr("\n  no discovery answer: unknown form\n"));
}

TEST(TraceDescription, AnAnswerTheScanDropsSaysWhy) {
  DiscoveryAnswer foreign = bridgeAnswer();
  foreign.product.variant = 0x9002;
  EXPECT_THAT(describe(buildDiscoveryAnswer(foreign, kHost, 1), kNoContext, TraceDirection::Received),
              HasSubstr("\n  bridge \"HNM0123456\" at 10.0.0.20, station \"north \\\"tower\\\"\\x0a\", "
                        "ESSID \"campus\"; dropped: another product\n"));
}

// The reader takes a reply as the answer to the newest request to that bridge that still waits,
// and hides what any request it may answer holds secret.
class Reader : public ::testing::Test {
 protected:
  std::string send(const std::vector<PathItem>& reads, Micros at = Micros{0}) {
    return reader.describe(TraceDirection::Sent,
                           dataRequest(RequestCode::REQ_GET_VALUES, encodeGetValues("pw", reads)), at);
  }
  std::string receive(const Bytes& datagram, Micros at = Micros{0}) {
    return reader.describe(TraceDirection::Received, datagram, at);
  }
  std::string bodyOf(const std::string& trace) { return readTrace(trace).at(0).body; }

  const std::vector<PathItem> station{item("lan0", "hardware", "station name")};
  const std::vector<PathItem> key{item("lan0", "encryption", "encryption key 1")};
  const Bytes stationAnswer = dataReply(text(std::string_view("north tower\0", 12)));
  const Bytes keyAnswer = dataReply(text(std::string_view("0xA1B2C3D4E5\0", 13)));
  TraceReader reader;
};

TEST_F(Reader, ReadsEachAnswerAsTheAnswerToItsRead) {
  send(station);
  EXPECT_EQ(bodyOf(receive(stationAnswer)), "answer to REQ_GET_VALUES: success; values \"north tower\"");
  send(key);
  EXPECT_EQ(bodyOf(receive(keyAnswer)), "answer to REQ_GET_VALUES: success; values ************");
  reader.describe(TraceDirection::Sent, dataRequest(RequestCode::REQ_RESET, withPassword("pw")), Micros{0});
  EXPECT_EQ(bodyOf(receive(dataReply({4}))), "answer to REQ_RESET: refused by the device (status 4)");
}

TEST_F(Reader, AfterAKeyIsReadTheBridgesAnswersHideItsPlaceForTheAnswerWindow) {
  send(key, Micros{0});
  receive(keyAnswer, Micros{1000});
  send(station, Micros{2000});
  // May be a second copy of the key's answer, held back.
  EXPECT_EQ(bodyOf(receive(stationAnswer, Micros{3000})),
            "answer to REQ_GET_VALUES: success; values ***********");
  send(station, TraceReader::kAnswerWindow + Micros{1});
  EXPECT_EQ(bodyOf(receive(stationAnswer, TraceReader::kAnswerWindow + Micros{2})),
            "answer to REQ_GET_VALUES: success; values \"north tower\"");
  // Another bridge's answers were never at risk.
  reader.describe(
      TraceDirection::Sent,
      buildDataRequest(0x12345678, kHost, 1, RequestCode::REQ_GET_VALUES, encodeGetValues("pw", station)),
      TraceReader::kAnswerWindow + Micros{3});
  send(key, TraceReader::kAnswerWindow + Micros{3});
  EXPECT_EQ(bodyOf(receive(dataReply(text(std::string_view("mast\0", 5)), 0x12345678),
                           TraceReader::kAnswerWindow + Micros{4})),
            "answer to REQ_GET_VALUES: success; values \"mast\"");
}

TEST_F(Reader, AnAnswerNoRequestWaitsForIsHidden) {
  send(station);
  EXPECT_EQ(bodyOf(receive(dataReply(text("x"), 0x12345678))), "answer to no request of ours: data hidden");
  receive(stationAnswer);
  // A second copy: its request has had its answer.
  EXPECT_EQ(bodyOf(receive(keyAnswer)), "answer to no request of ours: data hidden");
  EXPECT_FALSE(shows(readTrace(receive(keyAnswer)).at(0).bytes, "0xA1"));
}

TEST_F(Reader, AnAnswerThatMayBeAnEarlierReadsHidesItsSecretsToo) {
  send(key);      // its answer is late
  send(station);  // the answer that comes may be either one's
  EXPECT_EQ(bodyOf(receive(keyAnswer)), "answer to REQ_GET_VALUES: success; values ************");
  EXPECT_EQ(bodyOf(receive(stationAnswer)), "answer to REQ_GET_VALUES: success; values ***********");
}

TEST_F(Reader, ARequestWaitsNoLongerThanTheAnswerWindow) {
  send(station, Micros{0});
  EXPECT_EQ(bodyOf(receive(stationAnswer, TraceReader::kAnswerWindow + Micros{1})),
            "answer to no request of ours: data hidden");
  send(station, Micros{20000000});
  EXPECT_EQ(bodyOf(receive(stationAnswer, Micros{20000000} + TraceReader::kAnswerWindow)),
            "answer to REQ_GET_VALUES: success; values \"north tower\"");
}

TEST(TraceRequests, AReadAsksForTheSecretTextsOfItsKeysAndOfWhatDoesNotRead) {
  const std::vector<PathItem> reads{item("lan0", "hardware", "channel"),
                                    item("lan0", "encryption", "encryption key 3"),
                                    item("system", "configure", "password")};
  const Bytes read = dataRequest(RequestCode::REQ_GET_VALUES, encodeGetValues("pw", reads));
  EXPECT_EQ(secretTextsOfRequest(read), (SecretTexts{{false, true, true}, false}));
  EXPECT_EQ(secretTextsOfRequest(cut(read, kData + 10)), (SecretTexts{{}, true}));
  EXPECT_EQ(secretTextsOfRequest(cut(read, kData + 1)), (SecretTexts{{}, true}));
  EXPECT_EQ(secretTextsOfRequest(dataRequest(RequestCode::REQ_READ_EVENT_LOG, {})), SecretTexts{});
}

}  // namespace
}  // namespace wbu::protocol
