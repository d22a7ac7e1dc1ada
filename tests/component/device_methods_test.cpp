// The value, password, log, signal and channel methods against a bridge whose answers each
// test decides.
#include <gtest/gtest.h>

#include "com/ansi.h"
#include "protocol/values.h"
#include "talk_fixture.h"

namespace wbu::testing {
namespace {

using protocol::PathItem;
using transport::Micros;
using Bytes = std::vector<std::uint8_t>;

// Zeros inside the text survive only when the argument is an sv literal. A plain literal would
// convert through its length up to the first zero and lose the rest.
Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }
using namespace std::string_view_literals;

// Each test sets bridge.data to the answer it wants, calls a method on talk and then looks at the
// request the bridge recorded. The bridge is the only one scanned, so index 0 is the valid index.
class DeviceMethods : public TalkFixture {
 protected:
  // The scripted bridge must be in place before the scan. Both request lists are emptied
  // afterwards, so that lastRequest counts only what the test itself causes.
  void SetUp() override {
    bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
    scanWith({&bridge});
    bridge.dataRequestBodies.clear();
    bridge.dataRequestCodes.clear();
  }
  // Lends the pointer; passwordText keeps ownership and frees the string with the fixture.
  BSTR password() { return passwordText.get(); }
  // The one request the bridge received since the last call.
  std::pair<std::uint8_t, Bytes> lastRequest() {
    // More than one recorded request fails the test here, so callers need to drain the lists after
    // each call they make. With none, an empty pair is returned, because back() on an empty vector
    // is undefined.
    EXPECT_EQ(bridge.dataRequestCodes.size(), 1u);
    if (bridge.dataRequestCodes.empty()) return {};
    std::pair<std::uint8_t, Bytes> last{bridge.dataRequestCodes.back(), bridge.dataRequestBodies.back()};
    bridge.dataRequestBodies.clear();
    bridge.dataRequestCodes.clear();
    return last;
  }
  // Counts everything sent on the segment, not only requests to this bridge, so an equal count
  // before and after a call shows that it sent nothing.
  std::size_t sent() const { return segment.sent().size(); }

  ScriptedBridge bridge;
  com::Bstr passwordText = com::Bstr::adopt(com::bstrFromAnsi("pw"));
  // Starts as null so that a failing call which leaves it alone can be told from one that hands
  // out a string.
  BSTR out = nullptr;
};

using ReadMethod = HRESULT (IWbuTalk::*)(BSTR*, BSTR, INT);
using WriteMethod = HRESULT (IWbuTalk::*)(BSTR, BSTR, INT);

// Ties a getter and its setter to the three path names they must put on the wire. A null write
// marks a value that has no setter in this table.
struct ValueMethod {
  const char* name;
  ReadMethod read;
  WriteMethod write;
  const char* section;
  const char* group;
  const char* value;
};

// Two tests walk this table: one for the requests, one for the refusal of invalid indexes. A new
// row is covered by both.
const ValueMethod kValueMethods[] = {
    {"ESSID", &IWbuTalk::GetESSID, &IWbuTalk::SetESSID, "lan0", "hardware", "ESSID"},
    {"operating mode", &IWbuTalk::GetRadioOperationMode, &IWbuTalk::SetRadioOperationMode, "lan0", "hardware",
     "operating mode"},
    {"netmask", &IWbuTalk::GetNetmask, &IWbuTalk::SetNetmaskStr, "lan0", "ip", "netmask"},
    {"gateway", &IWbuTalk::GetGateway, &IWbuTalk::SetGatewayValue, "lan0", "ip", "gateway"},
    {"medium reservation", &IWbuTalk::GetMediaReservation, &IWbuTalk::SetMediaReservation, "lan0", "hardware",
     "medium reservation"},
    {"transmit rate", &IWbuTalk::GetTransmitRate, &IWbuTalk::SetTransmitRate, "lan0", "hardware", "transmit rate"},
    {"antenna diversity", &IWbuTalk::GetAntennaDiversity, &IWbuTalk::SetAntennaDiversityStatus, "lan0", "hardware",
     "antenna diversity"},
    {"channel", &IWbuTalk::GetChannel, &IWbuTalk::SetChannel, "lan0", "hardware", "channel"},
    {"mac address", &IWbuTalk::GetMacAddressStrEx, &IWbuTalk::SetMacAddressStrEx, "lan0", "hardware",
     "mac address"},
    {"enable encryption", &IWbuTalk::GetEnableEncryptionStatus, &IWbuTalk::SetEnableEncryptionStatus, "lan0",
     "hardware", "enable encryption"},
    {"transmit key", &IWbuTalk::GetCurrentTransmitKey, &IWbuTalk::SetCurrentTransmitKey, "lan0", "encryption",
     "transmit key"},
    {"password", &IWbuTalk::GetPassword, &IWbuTalk::ChangePassword, "system", "configure", "password"},
    {"broadcast", &IWbuTalk::GetBroadcastStatus, nullptr, "lan0", "ip", "broadcast"},
    {"route", &IWbuTalk::GetRouteStatus, nullptr, "lan0", "ip", "route"},
    {"ip address", &IWbuTalk::GetIpAddressStrEx, &IWbuTalk::SetIpAddressStr, "lan0", "ip", "ip address"},
    {"station name", &IWbuTalk::GetStationNameEx, &IWbuTalk::SetStationName, "lan0", "hardware", "station name"},
};

// The expected bodies come from the protocol encoders, so this test fixes which path each method
// uses; the byte layout itself is spelled out in the encryption key test.
TEST_F(DeviceMethods, EveryValueMethodReadsAndWritesItsPath) {
  for (const ValueMethod& m : kValueMethods) {
    // One item serves both directions: its last member is the text that the write is expected to
    // send.
    const PathItem path{m.section, m.group, std::nullopt, m.value, "new value"};
    bridge.data = bytes("current\0"sv);
    ASSERT_EQ((talk->*m.read)(&out, password(), 0), S_OK) << m.name;
    EXPECT_EQ(text(out), "current") << m.name;
    const auto [readCode, readBody] = lastRequest();
    EXPECT_EQ(readCode, 16) << m.name;
    EXPECT_EQ(readBody, protocol::encodeGetValues("pw", {&path, 1})) << m.name;
    // Broadcast and route stop here, after their read was checked.
    if (m.write == nullptr) continue;
    // A write counts as done when the reply carries no data, so the text left over from the read
    // has to be removed first: its first byte is not zero and would be taken as a refusal.
    bridge.data = {};
    com::Bstr value = com::Bstr::adopt(com::bstrFromAnsi("new value"));
    ASSERT_EQ((talk->*m.write)(value.get(), password(), 0), S_OK) << m.name;
    const auto [writeCode, writeBody] = lastRequest();
    EXPECT_EQ(writeCode, 17) << m.name;
    EXPECT_EQ(writeBody, protocol::encodeSetValues("pw", {&path, 1})) << m.name;
  }
}

// The number is appended to the value name, so 3 asks for "encryption key 3".
TEST_F(DeviceMethods, EncryptionKeysAreNamedByTheirNumber) {
  bridge.data = bytes("0x0123456789\0"sv);
  ASSERT_EQ(talk->GetEncryptionKeyValue(&out, password(), 3, 0), S_OK);
  EXPECT_EQ(text(out), "0x0123456789");
  // A read body is the password, section, group and value name, each ended by a zero.
  EXPECT_EQ(lastRequest().second, bytes("pw\0lan0\0encryption\0encryption key 3\0"sv));
  bridge.data = {};
  com::Bstr key = com::Bstr::adopt(com::bstrFromAnsi("0xABCDEF0123"));
  ASSERT_EQ(talk->SetEncryptionKeyValue(key.get(), password(), 7, 0), S_OK);  // any number passes through
  // The write body has an empty text between group and name that the read body lacks, and the new
  // value at the end. The literal is split after "\0" because the following digit 0 would
  // otherwise be taken into the octal escape.
  EXPECT_EQ(lastRequest().second, bytes("pw\0lan0\0encryption\0\0encryption key 7\0" "0xABCDEF0123\0"sv));
}

// A single nonzero byte is a refusal and yields no string, whereas a single zero byte is a
// successful empty value.
TEST_F(DeviceMethods, ReadOutcomes) {
  struct Case {
    const char* what;
    Bytes answer;
    HRESULT result;
    std::string value;
  };
  // 600 characters and the closing zero make 601 bytes. The caller gets the first 511 characters
  // and still S_OK, so the cut is silent.
  Bytes long600(600, 'v');
  long600.push_back(0);
  const Case cases[] = {
      {"one zero byte", {0}, S_OK, ""},
      {"wrong password", {1}, WBU_E_FAILURE, ""},
      {"other refusal", {4}, WBU_E_FAILURE, ""},
      {"600 characters", long600, S_OK, std::string(511, 'v')},
  };
  for (const Case& c : cases) {
    bridge.data = c.answer;
    // Reset for each row; otherwise the pointer from an earlier success would hide whether a
    // refusal left it null.
    out = nullptr;
    EXPECT_EQ(talk->GetESSID(&out, password(), 0), c.result) << c.what;
    if (c.result == S_OK) {
      EXPECT_EQ(text(out), c.value) << c.what;
    } else {
      EXPECT_EQ(out, nullptr) << c.what;
    }
  }
}

// The first byte decides: no data or a leading zero is success whatever follows, as in {0, 5}, and
// a nonzero first byte is failure, as in {3, 0}.
TEST_F(DeviceMethods, WriteOutcomes) {
  struct Case {
    const char* what;
    Bytes answer;
    HRESULT result;
  };
  const Case cases[] = {{"no data", {}, S_OK}, {"zero", {0, 5}, S_OK}, {"wrong password", {1}, WBU_E_FAILURE},
                        {"refused value", {3, 0}, WBU_E_FAILURE}};
  com::Bstr value = com::Bstr::adopt(com::bstrFromAnsi("6"));
  for (const Case& c : cases) {
    bridge.data = c.answer;
    EXPECT_EQ(talk->SetChannel(value.get(), password(), 0), c.result) << c.what;
  }
  // Silence must not be mistaken for the empty reply, which means success.
  bridge.answersControl = false;
  EXPECT_EQ(talk->SetChannel(value.get(), password(), 0), WBU_E_FAILURE);
}

// Unlike the value methods, this one accepts indexes with no bridge behind them: 99 and -1 give
// the same empty text and S_OK as 0.
TEST_F(DeviceMethods, ApRefreshPeriodAsksNothing) {
  const std::size_t before = sent();
  for (const INT index : {0, 99, -1}) {
    out = nullptr;
    ASSERT_EQ(talk->GetApRefreshPeriod(&out, password(), index), S_OK);
    EXPECT_EQ(text(out), "");
  }
  EXPECT_EQ(sent(), before);
}

// The HRESULT stays S_OK for a valid index, and the verdict is in retval. It is 1 only for the
// wrong password; another refusal or a silent bridge gives 0, so a 0 does not prove that the
// password is right.
TEST_F(DeviceMethods, ChallengePasswordTellsOnlyARefusal) {
  struct Case {
    const char* what;
    Bytes answer;
    bool silent;
    INT retval;
    // Exact time on the segment clock in microseconds: 2000 for an answered request, 15 s for one
    // that runs into the timeout.
    Micros cost;
  };
  const Case cases[] = {
      {"right password", bytes("6\0"sv), false, 0, Micros{2000}},
      {"wrong password", {1}, false, 1, Micros{2000}},
      {"other refusal", {2}, false, 0, Micros{2000}},
      {"switched off", {}, true, 0, Micros{15000000}},
  };
  for (const Case& c : cases) {
    bridge.data = c.answer;
    bridge.answersControl = !c.silent;
    // A value outside the expected 0 and 1, so a call that forgets to write it is noticed.
    INT retval = -1;
    const Micros start = segment.now();
    EXPECT_EQ(talk->ChallengePassword(0, password(), &retval), S_OK) << c.what;
    EXPECT_EQ(retval, c.retval) << c.what;
    EXPECT_EQ(segment.now() - start, c.cost) << c.what;
  }
  // An invalid index is the one case here that fails through the HRESULT, and it leaves the
  // caller's variable as it was.
  const std::size_t before = sent();
  INT untouched = 42;
  EXPECT_EQ(talk->ChallengePassword(1, password(), &untouched), WBU_E_FAILURE);
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(sent(), before);
}

// Both methods send nothing but the password and its closing zero; the request code alone tells
// them apart.
TEST_F(DeviceMethods, ResetAndDefaultsSendThePasswordAndNeedAnAcknowledgement) {
  struct Case {
    const char* what;
    HRESULT (IWbuTalk::*method)(BSTR, INT);
    std::uint8_t code;
  };
  for (const Case& c : {Case{"reset", &IWbuTalk::ResetWbu, 0}, Case{"defaults", &IWbuTalk::ResetToDefault, 20}}) {
    bridge.data = {};
    EXPECT_EQ((talk->*c.method)(password(), 0), S_OK) << c.what;
    const auto [code, body] = lastRequest();
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(body, bytes("pw\0"sv)) << c.what;
    bridge.data = {1};
    EXPECT_EQ((talk->*c.method)(password(), 0), WBU_E_FAILURE) << c.what;
    // Called only to empty the lists, so that the next row again finds exactly one request.
    lastRequest();
  }
}

// These three methods take no password and send an empty body. A text ends at its first zero or,
// without one, at the end of the reply.
TEST_F(DeviceMethods, TextsComeBackAsTheBridgeWroteThem) {
  struct Case {
    const char* what;
    HRESULT (IWbuTalk::*method)(BSTR*, INT);
    std::uint8_t code;
  };
  const Case methods[] = {{"event log", &IWbuTalk::ReadEventLog, 28},
                          {"roaming log", &IWbuTalk::ReadRoamLog, 50},
                          {"forward table", &IWbuTalk::ReadForwardTable, 51}};
  for (const Case& m : methods) {
    // The length must come from the reply, since no zero ends it. All 1408 characters come back,
    // so the 511 character cut of the value methods does not apply.
    bridge.data = Bytes(1408, 'x');  // the whole reply, no zero byte
    ASSERT_EQ((talk->*m.method)(&out, 0), S_OK) << m.what;
    EXPECT_EQ(text(out), std::string(1408, 'x')) << m.what;
    const auto [code, body] = lastRequest();
    EXPECT_EQ(code, m.code) << m.what;
    EXPECT_TRUE(body.empty()) << m.what;
    bridge.data = {0};
    ASSERT_EQ((talk->*m.method)(&out, 0), S_OK) << m.what;
    EXPECT_EQ(text(out), "") << m.what;
    // What follows the zero must not reach the caller.
    bridge.data = bytes("line 1\nline 2\0garbage"sv);
    ASSERT_EQ((talk->*m.method)(&out, 0), S_OK) << m.what;
    EXPECT_EQ(text(out), "line 1\nline 2") << m.what;
    // One nonzero byte alone is a refusal, although the long reply above starts with a nonzero
    // byte too and is read as text.
    bridge.data = {3};
    out = nullptr;
    EXPECT_EQ((talk->*m.method)(&out, 0), WBU_E_FAILURE) << m.what;
    EXPECT_EQ(out, nullptr);
    // Three calls were made since lastRequest, so it would fail its count of one; the lists are
    // emptied directly instead.
    bridge.dataRequestBodies.clear();
    bridge.dataRequestCodes.clear();
  }
}

// As with writes, an empty reply is the acknowledgement and a nonzero byte is a refusal.
TEST_F(DeviceMethods, ClearEventLogNeedsAnAcknowledgement) {
  bridge.data = {};
  EXPECT_EQ(talk->ClearEventLog(0), S_OK);
  EXPECT_EQ(lastRequest().first, 30);
  bridge.data = {5};
  EXPECT_EQ(talk->ClearEventLog(0), WBU_E_FAILURE);
}

// The fields start at -1, so one that a call does not write stands out against the zeros expected
// in failure cases.
struct Stats {
  INT last = -1, tcount = -1, tmin = -1, tavg = -1, tmax = -1, wcount = -1, wmin = -1, wavg = -1, wmax = -1,
      retval = -1;
  // Lists the nine results in the order of the method's parameters. retval is left out because the
  // tests check it separately.
  std::vector<INT> all() const { return {last, tcount, tmin, tavg, tmax, wcount, wmin, wavg, wmax}; }
};

// The wire order differs from the parameter order: each group arrives as minimum, maximum, average
// but is handed out as minimum, average, maximum.
TEST_F(DeviceMethods, SignalStatisticsMapTheWireFieldsToTheParameters) {
  Stats s;
  // After the leading 1 come tmin 10, tmax 30, tavg 20, wmin 11, wmax 31, wavg 21 and last 25, one
  // byte each. Then follow two four-byte counts, high byte first: tcount 100 and wcount 7. The
  // values are all different so that a swap shows.
  bridge.data = {1, 10, 30, 20, 11, 31, 21, 25, 0, 0, 0, 100, 0, 0, 0, 7};
  ASSERT_EQ(talk->GetRSSI_GetStats(0, &s.last, &s.tcount, &s.tmin, &s.tavg, &s.tmax, &s.wcount, &s.wmin, &s.wavg,
                                   &s.wmax, &s.retval),
            S_OK);
  EXPECT_EQ(s.retval, 0);
  EXPECT_EQ(s.all(), (std::vector<INT>{25, 100, 10, 20, 30, 7, 11, 21, 31}));
  EXPECT_EQ(lastRequest(), (std::pair<std::uint8_t, Bytes>{54, {0}}));

  bridge.data = {1, 200, 255};  // short: what is missing reads as 0
  talk->GetRSSI_GetStats(0, &s.last, &s.tcount, &s.tmin, &s.tavg, &s.tmax, &s.wcount, &s.wmin, &s.wavg, &s.wmax,
                         &s.retval);
  EXPECT_EQ(s.retval, 0);
  // 200 and 255 also show that the bytes are read as unsigned; as signed values they would be -56
  // and -1.
  EXPECT_EQ(s.all(), (std::vector<INT>{0, 0, 200, 0, 255, 0, 0, 0, 0}));
  lastRequest();

  // A leading 0 gives retval 1, and the numbers after it are ignored. An empty reply is treated
  // the same way.
  for (const auto& [answer, retval] : {std::pair<Bytes, INT>{{0, 10, 30, 20, 11, 31, 21, 25}, 1}, {{}, 1}}) {
    bridge.data = answer;
    talk->GetRSSI_GetStats(0, &s.last, &s.tcount, &s.tmin, &s.tavg, &s.tmax, &s.wcount, &s.wmin, &s.wavg, &s.wmax,
                           &s.retval);
    EXPECT_EQ(s.retval, retval);
    EXPECT_EQ(s.all(), std::vector<INT>(9, 0));
    lastRequest();
  }
  // Silence has its own code, 2, while the HRESULT remains S_OK. The outputs are set to zero, not
  // left with older values.
  bridge.answersControl = false;
  EXPECT_EQ(talk->GetRSSI_GetStats(0, &s.last, &s.tcount, &s.tmin, &s.tavg, &s.tmax, &s.wcount, &s.wmin, &s.wavg,
                                   &s.wmax, &s.retval),
            S_OK);
  EXPECT_EQ(s.retval, 2);
  EXPECT_EQ(s.all(), std::vector<INT>(9, 0));
}

// The three operations share request code 54 with the statistics and differ in a one-byte body,
// where the statistics send 0. The outcome codes match too: 0 done, 1 refused, 2 no answer.
TEST_F(DeviceMethods, SignalOperations) {
  struct Case {
    const char* what;
    HRESULT (IWbuTalk::*method)(INT, INT*);
    std::uint8_t operation;
  };
  for (const Case& c : {Case{"enable", &IWbuTalk::GetRSSI_Enable, 1}, Case{"disable", &IWbuTalk::GetRSSI_Disable, 2},
                        Case{"clear", &IWbuTalk::GetRSSI_Clear, 3}}) {
    INT retval = -1;
    // The previous row ended with the bridge silenced, so it has to be switched on again.
    bridge.answersControl = true;
    bridge.data = {1};
    ASSERT_EQ((talk->*c.method)(0, &retval), S_OK) << c.what;
    EXPECT_EQ(retval, 0) << c.what;
    EXPECT_EQ(lastRequest(), (std::pair<std::uint8_t, Bytes>{54, {c.operation}})) << c.what;
    bridge.data = {0};
    (talk->*c.method)(0, &retval);
    EXPECT_EQ(retval, 1) << c.what;
    lastRequest();
    bridge.answersControl = false;
    (talk->*c.method)(0, &retval);
    EXPECT_EQ(retval, 2) << c.what;
    // Index 3 has no bridge; the call fails before writing the result.
    INT untouched = 9;
    EXPECT_EQ((talk->*c.method)(3, &untouched), WBU_E_FAILURE) << c.what;
    EXPECT_EQ(untouched, 9);
  }
}

// A full answer is three zero-ended texts followed by a two-byte map, high byte first. 0x07 0xFF
// gives 0x07FF = 2047, eleven set bits for channels 1 to 11. A first byte of 1 is a refusal at any
// length, another nonzero byte standing alone is passed on as retval, and an incomplete or absent
// answer gives 130.
TEST_F(DeviceMethods, ChannelMapAnswers) {
  struct Case {
    const char* what;
    Bytes answer;
    bool silent;
    INT retval;
    INT map;  // -1: untouched
  };
  // The split literal in the second row keeps the 1 of "1.05" out of the octal escape before it.
  const Case cases[] = {
      {"three empty texts, channels 1 to 11", {0, 0, 0, 0x07, 0xFF}, false, 0, 2047},
      {"texts, 14 channels", bytes("ETSI\0radio\0" "1.05\0\x3F\xFF"sv), false, 0, 0x3FFF},
      {"refused password", {1}, false, 1, -1},
      {"first byte 1 of a longer answer", {1, 0, 0, 0x07, 0xFF}, false, 1, -1},
      {"one byte status", {6}, false, 6, -1},
      {"one zero byte", {0}, false, 130, -1},
      {"texts run off the end", bytes("ETSI\0radio"sv), false, 130, -1},
      {"map cut short", {0, 0, 0, 0x07}, false, 130, -1},
      {"no answer", {}, true, 130, -1},
  };
  for (const Case& c : cases) {
    bridge.data = c.answer;
    bridge.answersControl = !c.silent;
    // Both start at values no successful row expects, so the untouched map and the written retval
    // can be told apart.
    INT map = -1;
    INT retval = -7;
    EXPECT_EQ(talk->GetSupportedChannelMap(0, password(), &map, &retval), S_OK) << c.what;
    EXPECT_EQ(retval, c.retval) << c.what;
    EXPECT_EQ(map, c.map) << c.what;
  }
  // Requests pile up over the rows. The front one is from the first row, because SetUp emptied the
  // lists after the scan.
  EXPECT_EQ(bridge.dataRequestBodies.front(), bytes("pw\0"sv));
  EXPECT_EQ(bridge.dataRequestCodes.front(), 55);
}

// With one bridge scanned, 1 is the first index past the end and -1 lies below the range; both
// sides of the bounds check are covered.
TEST_F(DeviceMethods, InvalidIndexSendsNothingForAnyMethod) {
  const std::size_t before = sent();
  com::Bstr value = com::Bstr::adopt(com::bstrFromAnsi("x"));
  for (const ValueMethod& m : kValueMethods) {
    EXPECT_EQ((talk->*m.read)(&out, password(), 1), WBU_E_FAILURE) << m.name;
    if (m.write != nullptr) {
      EXPECT_EQ((talk->*m.write)(value.get(), password(), -1), WBU_E_FAILURE) << m.name;
    }
  }
  EXPECT_EQ(talk->ResetWbu(password(), 1), WBU_E_FAILURE);
  EXPECT_EQ(talk->ReadEventLog(&out, 1), WBU_E_FAILURE);
  EXPECT_EQ(talk->ClearEventLog(1), WBU_E_FAILURE);
  INT map = 5, retval = 5;
  EXPECT_EQ(talk->GetSupportedChannelMap(1, password(), &map, &retval), WBU_E_FAILURE);
  // Both were 5, so a sum of 10 stands for neither having been written.
  EXPECT_EQ(map + retval, 10);
  // One check after all the calls is enough, since a string handed out by any of them would have
  // replaced the null.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sent(), before);
}

}  // namespace
}  // namespace wbu::testing
