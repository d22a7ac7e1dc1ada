/*
 * Runs the COM-style talk object against scripted bridges on a segment with a virtual clock, so a
 * fifteen-second timeout needs no real waiting. A typical test describes a bridge, opens a session
 * and scans it into the device table, then calls getters by row index and compares the text they
 * hand back. The plain getters answer from that table, while GetFirmwareVersionEx sends a request
 * and therefore needs an open session and a password. Counting sent datagrams before and after a
 * call shows whether it produced traffic.
 */
#include <gtest/gtest.h>

#include "com/ansi.h"
#include "protocol/byte_reader.h"
#include "talk_fixture.h"

namespace wbu::testing {
namespace {

using transport::Micros;

class WbuTalkFrame : public TalkFixture {};

TEST_F(WbuTalkFrame, CountIsZeroAndGettersFailBeforeAnyScan) {
  INT count = -1;
  EXPECT_EQ(talk->GetDeviceCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  BSTR out = nullptr;
  EXPECT_EQ(talk->GetIpAddressStr(&out, 0), WBU_E_FAILURE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(WbuTalkFrame, IdentityGettersReadTheScanAndOutliveTheSession) {
  ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "HNM0123456", 0x0401E240);
  // The bytes are given in decimal and expected as two hex digits each: 160 is A0, 248 is F8 and 1
  // is padded to 01.
  bridge.discovery.device.mac = {0, 160, 248, 1, 2, 255};
  bridge.discovery.device.stationName = "roof-east";
  bridge.discovery.device.essid = "campus";
  bridge.discovery.device.identityWords[6] = 3;
  bridge.discovery.device.identityWords[7] = 0;
  scanWith({&bridge});
  ASSERT_EQ(talk->CloseSession(), S_OK);

  BSTR out = nullptr;
  ASSERT_EQ(talk->GetIpAddressStr(&out, 0), S_OK);
  EXPECT_EQ(text(out), "10.0.0.3");
  ASSERT_EQ(talk->GetMacAddressStr(&out, 0), S_OK);
  EXPECT_EQ(text(out), "00:A0:F8:01:02:FF");
  ASSERT_EQ(talk->GetStationName(&out, 0), S_OK);
  EXPECT_EQ(text(out), "roof-east");
  ASSERT_EQ(talk->GetDeviceSerialNumber(&out, 0), S_OK);
  EXPECT_EQ(text(out), "HNM0123456");
  ASSERT_EQ(talk->GetFirmwareVersion(&out, 0), S_OK);
  EXPECT_EQ(text(out), "3.00");
  ASSERT_EQ(talk->GetESSIDEx(&out, 0), S_OK);
  EXPECT_EQ(text(out), "campus");
}

TEST_F(WbuTalkFrame, FirmwareVersionFormatsTheMinorWithTwoDigits) {
  struct Case {
    std::uint16_t major, minor;
    const char* text;
  };
  // Two digits are a minimum, not a limit: 5 becomes "05", while 345 keeps all three digits.
  for (const Case c :
       {Case{1, 5, "1.05"}, Case{2, 10, "2.10"}, Case{3, 0, "3.00"}, Case{12, 345, "12.345"}}) {
    ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
    bridge.discovery.device.identityWords[6] = c.major;
    bridge.discovery.device.identityWords[7] = c.minor;
    const auto id = segment.attach(bridge.responder());
    ASSERT_EQ(talk->OpenSession(), S_OK);
    ASSERT_EQ(talk->Scan(), S_OK);
    // The next pass attaches a new bridge at the same address, so this one must leave the segment
    // first.
    segment.detach(id);
    BSTR out = nullptr;
    ASSERT_EQ(talk->GetFirmwareVersion(&out, 0), S_OK);
    EXPECT_EQ(text(out), c.text);
  }
}

TEST_F(WbuTalkFrame, InvalidIndexFailsWithoutOutputOrTraffic) {
  ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
  scanWith({&bridge});
  const std::size_t sentBefore = segment.sent().size();
  // The table has one row, so 1 is the first index past the end. The smallest INT is written as a
  // subtraction because 2147483648 does not fit an int literal.
  for (const INT index : {1, -1, INT{-2147483647 - 1}, INT{2147483647}}) {
    BSTR out = reinterpret_cast<BSTR>(0x1);  // a caller's variable that must stay untouched
    EXPECT_EQ(talk->GetIpAddressStr(&out, index), WBU_E_FAILURE);
    EXPECT_EQ(talk->GetFirmwareVersionEx(&out, nullptr, index), WBU_E_FAILURE);
    EXPECT_EQ(talk->GetESSIDEx(&out, index), WBU_E_FAILURE);
    EXPECT_EQ(out, reinterpret_cast<BSTR>(0x1));
  }
  EXPECT_EQ(segment.sent().size(), sentBefore);
}

class FirmwareVersionEx : public TalkFixture {
 protected:
  void SetUp() override {
    bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
    scanWith({&bridge});
  }
  HRESULT ask(const char* password = "public") {
    com::Bstr pw = com::Bstr::adopt(com::bstrFromAnsi(password));
    return talk->GetFirmwareVersionEx(&out, pw.get(), 0);
  }
  ScriptedBridge bridge;
  BSTR out = nullptr;
};

TEST_F(FirmwareVersionEx, AsksForTheFirmwareRecordWithThePassword) {
  // The version stands in bytes 8 to 11, here high byte first: 00 02 is 2 and 00 0A is 10, giving
  // "2.10".
  bridge.data = {0x01, 0x02, 0, 0, 0x88, 0x05, 0x98, 0x00, 0x00, 0x02, 0x00, 0x0A, 0, 0, 0, 0};
  ASSERT_EQ(ask("s3cret"), S_OK);
  EXPECT_EQ(text(out), "2.10");
  ASSERT_EQ(bridge.dataRequestBodies.size(), 1u);
  EXPECT_EQ(bridge.dataRequestBodies[0], (std::vector<std::uint8_t>{'s', '3', 'c', 'r', 'e', 't', 0, 108}));
  EXPECT_EQ(segment.sent().back()[20], 80);  // REQ_GET_COMPONENT
}

TEST_F(FirmwareVersionEx, RecordOfAnUnknownKindIsReadLowByteFirst) {
  // The first two bytes differ from the record above, and bytes 8 to 11 now read 02 00 as 2 and 05
  // 00 as 5.
  bridge.data = {0x00, 0x07, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x05, 0x00, 0, 0, 0, 0};
  ASSERT_EQ(ask(), S_OK);
  EXPECT_EQ(text(out), "2.05");
}

TEST_F(FirmwareVersionEx, RefusalsAndBrokenAnswersFail) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
  };
  for (const Case& c : {Case{"password refused", {1}}, Case{"device status", {7}},
                        Case{"one zero byte, no record", {0}}, Case{"short record", {1, 2, 0, 0, 0x88}}}) {
    bridge.data = c.data;
    EXPECT_EQ(ask(), WBU_E_FAILURE) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
}

TEST_F(FirmwareVersionEx, SilentBridgeFailsAfterFifteenSecondsOfVirtualTime) {
  bridge.answersControl = false;
  // SetUp has already scanned on this clock, so only the difference counts: 15000000 microseconds
  // are 15 seconds.
  const Micros start = segment.now();
  EXPECT_EQ(ask(), WBU_E_FAILURE);
  EXPECT_EQ(segment.now() - start, Micros{15000000});
}

TEST_F(FirmwareVersionEx, NeedsAnOpenSession) {
  // The table survives closing, so the failure comes from the missing session and not from an
  // invalid index.
  talk->CloseSession();
  const std::size_t sentBefore = segment.sent().size();
  EXPECT_EQ(ask(), WBU_E_FAILURE);
  EXPECT_EQ(segment.sent().size(), sentBefore);
}

TEST_F(FirmwareVersionEx, OverlongPasswordIsRefusedWithoutTraffic) {
  const std::size_t sentBefore = segment.sent().size();
  EXPECT_EQ(ask(std::string(2000, 'p').c_str()), WBU_E_FAILURE);
  EXPECT_EQ(segment.sent().size(), sentBefore);
}

TEST_F(WbuTalkFrame, SessionOpensOnceAndClosesAlways) {
  EXPECT_EQ(talk->CloseSession(), S_OK);  // nothing open
  ASSERT_EQ(talk->OpenSession(), S_OK);
  EXPECT_EQ(talk->OpenSession(), S_OK);  // keeps the open session
  EXPECT_TRUE(standardError.empty());
  EXPECT_EQ(talk->CloseSession(), S_OK);
  EXPECT_FALSE(state.session.isOpen());
}

TEST_F(WbuTalkFrame, OpenFailureIsTheFailureResult) {
  segment.failOpen(transport::OpenResult::Outcome::HostAddressUnavailable);
  EXPECT_EQ(talk->OpenSession(), WBU_E_FAILURE);
  segment.failOpen(transport::OpenResult::Outcome::SocketFailed);
  EXPECT_EQ(talk->OpenSession(), WBU_E_FAILURE);
  EXPECT_NE(standardError.find("socket: "), std::string::npos);
}

TEST_F(WbuTalkFrame, ScanWithoutSessionFailsAndEmptiesTheTable) {
  ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
  scanWith({&bridge});
  talk->CloseSession();
  // Unlike CloseSession, a failed Scan drops the rows found earlier, so the count goes from 1 to
  // 0.
  EXPECT_EQ(talk->Scan(), WBU_E_FAILURE);
  INT count = -1;
  talk->GetDeviceCount(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(WbuTalkFrame, ObjectsShareTheLibraryState) {
  ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
  scanWith({&bridge});
  IWbuTalk* second = new component::WbuTalk(state, lifetime);
  INT count = 0;
  EXPECT_EQ(second->GetDeviceCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(lifetime.objects.load(), 2);
  // The new object starts with one reference. Release returns 0 and the object count falls back to
  // 1, so no delete may follow.
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(lifetime.objects.load(), 1);
}

}  // namespace
}  // namespace wbu::testing
