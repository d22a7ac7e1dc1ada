#include "session/scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "protocol/serial_id.h"
#include "scripted_bridge.h"
#include "segment_fixture.h"

namespace wbu::session {
namespace {

using protocol::AnswerForm;
using protocol::DeviceRecord;
using protocol::DeviceTable;
using protocol::Status;
using transport::Micros;
using transport::ReceiveResult;
using transport::TimedDatagram;
using namespace std::string_literals;

// The id is derived from the stored serial, so the record is consistent by default; a test that
// wants a mismatch overwrites the id afterwards. An address ending in 20 gives "station-20".
DeviceRecord bridge(std::array<std::uint8_t, 4> ip, std::string serial) {
  DeviceRecord device;
  device.serialNumber = std::move(serial);
  device.id = protocol::deriveIdFromSerial(device.serialNumber);
  device.ip = ip;
  device.stationName = "station-" + std::to_string(ip[3]);
  device.essid = "campus";
  return device;
}

// Answers every discovery request after a delay; the bridge lives as long as the segment's use of it.
transport::Responder answering(protocol::DiscoveryAnswer answer, Micros delay = Micros{5000}) {
  auto bridge = std::make_shared<wbu::testing::ScriptedBridge>();
  bridge->discovery = std::move(answer);
  bridge->delay = delay;
  return [bridge](std::span<const std::uint8_t> datagram, Micros now) {
    return bridge->responder()(datagram, now);
  };
}

std::vector<std::string> serials(const DeviceTable& table) {
  std::vector<std::string> result;
  for (const DeviceRecord& record : table) result.push_back(record.serialNumber);
  return result;
}

class Scan : public SegmentFixture {
 protected:
  DeviceTable table;
};

TEST_F(Scan, EmptySegmentTakesThreeSilentPasses) {
  EXPECT_EQ(scan(session, table), Status::Success);
  EXPECT_EQ(table.size(), 0u);
  // Three passes of 2,000,000 µs of silence each make 6,000,000, with one request per pass.
  EXPECT_EQ(segment.now(), Micros{6000000});
  EXPECT_EQ(sentOfKind(0x30), 3u);
}

TEST_F(Scan, ListsEachBridgeOnceInNumericAddressOrder) {
  segment.attach(answering({bridge({10, 0, 0, 20}, "0012345")}));
  segment.attach(answering({bridge({10, 0, 0, 3}, "HNM0123456")}));
  EXPECT_EQ(scan(session, table), Status::Success);
  EXPECT_THAT(serials(table), ::testing::ElementsAre("HNM0123456", "0012345"));
}

TEST_F(Scan, AdmitsOnlyGenuineAnswersOfTheProduct) {
  protocol::ComponentRecord otherVendor = protocol::kExpectedProduct;
  otherVendor.variant = 0x9002;
  DeviceRecord forged = bridge({10, 0, 0, 9}, "0012345");
  forged.id = 12346;  // its serial derives 12345
  segment.attach(
      answering({bridge({10, 0, 0, 5}, "0000005"), protocol::kExpectedProduct, AnswerForm::Short}));
  segment.attach(answering({bridge({10, 0, 0, 6}, "0000006"), otherVendor, AnswerForm::WithProduct}));
  segment.attach(
      answering({bridge({10, 0, 0, 7}, "0000007"), protocol::kExpectedProduct, AnswerForm::WithProduct}));
  segment.attach(answering({forged}));
  EXPECT_EQ(scan(session, table), Status::Success);
  // This must be an ASSERT, since the lines below index two entries.
  ASSERT_THAT(serials(table), ::testing::ElementsAre("0000005", "0000007"));
  EXPECT_EQ(table.at(0).essid, "");  // only the 140-byte form carries the ESSID
  EXPECT_EQ(table.at(1).essid, "");
}

TEST_F(Scan, EssidComesWithTheLongestForm) {
  segment.attach(answering({bridge({10, 0, 0, 5}, "0000005")}));
  scan(session, table);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(0).essid, "campus");
}

TEST_F(Scan, EachAnswerRestartsTheTwoSecondWait) {
  // An answer 1.5 s after each request keeps every pass open for 3.5 s.
  segment.attach(answering({bridge({10, 0, 0, 5}, "0000005")}, Micros{1500000}));
  EXPECT_EQ(scan(session, table), Status::Success);
  // If the wait ran from the request alone, the clock would stop at 6,000,000 instead of
  // 10,500,000.
  EXPECT_EQ(segment.now(), Micros{3 * 3500000});
}

TEST_F(Scan, RescanDropsBridgesThatNoLongerAnswer) {
  const auto gone = segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  segment.attach(answering({bridge({10, 0, 0, 4}, "0000004")}));
  scan(session, table);
  ASSERT_EQ(table.size(), 2u);
  segment.detach(gone);
  // The same table is passed again, so the scan has to replace its content rather than merge into
  // it.
  scan(session, table);
  EXPECT_THAT(serials(table), ::testing::ElementsAre("0000004"));
}

TEST_F(Scan, ReceiveErrorFailsThePassAndKeepsWhatWasFound) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  EXPECT_EQ(discoveryPass(session, table).status, Status::Success);
  segment.failNextReceives(1, ReceiveResult::Outcome::WaitFailed, EBADF);
  EXPECT_EQ(discoveryPass(session, table).status, Status::ReceiveFailed);
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(Scan, NoSessionFailsWithAnEmptyTable) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  // Fills the table first, so that the zero size below shows the failed scan cleared it.
  scan(session, table);
  session.close();
  EXPECT_EQ(scan(session, table), Status::ReceiveFailed);
  EXPECT_EQ(table.size(), 0u);
}

// Only receive errors fail a pass: one whose request cannot be sent reports it and still waits
// out its silence, and the scan lists whatever answered.
TEST_F(Scan, UnsentDiscoveryRequestIsReportedAndThePassGoesOn) {
  segment.failSends(ENETUNREACH);
  // An answer that reaches the workstation anyway, 1 s in.
  segment.deliverAt(Micros{1000000},
                    protocol::buildDiscoveryAnswer({bridge({10, 0, 0, 3}, "0000003")}, session.hostId(), 1));
  EXPECT_EQ(scan(session, table), Status::Success);
  EXPECT_THAT(serials(table), ::testing::ElementsAre("0000003"));
  // The first pass lasts 1 s until the answer plus 2 s of silence, the other two 2 s each: 7 s in
  // all.
  EXPECT_EQ(segment.now(), Micros{1000000 + 3 * 2000000});
  const std::string report = std::string("sendto: ") + std::strerror(ENETUNREACH) + "\n";
  EXPECT_EQ(diagnostics.standardError, report + report + report);
}

// A sender of junk to the host port: `count` datagrams, `period` apart from `first` on.
struct Chatter {
  transport::SocketAddress sender;
  Micros first;
  Micros period;
  int count;
};

void chatter(transport::VirtualSegment& segment, const Chatter& chatter) {
  for (int i = 0; i < chatter.count; ++i)
    segment.deliverAt(chatter.first + i * chatter.period, {0x4A, 0x55, 0x4E, 0x4B}, chatter.sender);
}

constexpr transport::SocketAddress kNoisyHost{0x0A000007, 20035};  // 10.0.0.7
constexpr transport::SocketAddress kOtherHost{0x0A000008, 40000};  // 10.0.0.8

// Datagrams that never leave two seconds of silence end each pass at its bound all the same, and
// the bridges that answered in it are listed.
TEST_F(Scan, JunkEverySecondCannotKeepAPassOpen) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  chatter(segment, {kNoisyHost, Micros{500000}, Micros{1000000}, 60});
  EXPECT_EQ(scan(session, table), Status::Success);
  EXPECT_THAT(serials(table), ::testing::ElementsAre("0000003"));
  EXPECT_EQ(segment.now(), 3 * kDiscoveryPassBound);
  // Ten junk datagrams and the bridge's answer in each pass.
  const std::string report =
      "discovery pass cut short after 10 s: the segment was never silent for 2 s; most datagrams came from "
      "10.0.0.7:20035 (10 of 11)\n";
  EXPECT_EQ(diagnostics.standardError, report + report + report);
}

TEST(CutShortScan, NamesTheBusiestSenderOrOfEqualsTheOneHeardLast) {
  struct Case {
    const char* what;
    std::vector<Chatter> chatter;  // all within the pass's bound
    const char* busiest;
  };
  const Case cases[] = {
      {"one sender", {{kNoisyHost, Micros{500000}, Micros{1000000}, 10}}, "10.0.0.7:20035 (10 of 10)"},
      {"the one that sends twice as often",
       {{kNoisyHost, Micros{300000}, Micros{1000000}, 10}, {kOtherHost, Micros{700000}, Micros{500000}, 19}},
       "10.0.0.8:40000 (19 of 29)"},
      {"of two as busy, the one heard last",
       {{kOtherHost, Micros{300000}, Micros{1000000}, 10}, {kNoisyHost, Micros{600000}, Micros{1000000}, 10}},
       "10.0.0.7:20035 (10 of 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    transport::VirtualSegment segment;
    const auto network = segment.network();
    CapturedDiagnostics diagnostics;
    Session session(*network, diagnostics);
    ASSERT_EQ(session.open(), Session::OpenOutcome::Opened);
    for (const Chatter& each : c.chatter) chatter(segment, each);
    DeviceTable table;
    const PassResult result = discoveryPass(session, table);
    EXPECT_EQ(result.status, Status::Success);
    ASSERT_TRUE(result.cutShort.has_value());
    EXPECT_EQ(segment.now(), kDiscoveryPassBound);
    EXPECT_EQ(
        diagnostics.standardError,
        "discovery pass cut short after 10 s: the segment was never silent for 2 s; most datagrams came "
        "from " +
            std::string(c.busiest) + "\n");
  }
}

// Two seconds of silence just before the bound still end the pass as silence.
TEST_F(Scan, SilenceThatEndsAtTheBoundIsNotCutShort) {
  chatter(segment, {kNoisyHost, Micros{1000000}, Micros{1000000}, 7});  // the last at 7 s
  const PassResult result = discoveryPass(session, table);
  EXPECT_EQ(result.status, Status::Success);
  EXPECT_FALSE(result.cutShort.has_value());
  EXPECT_EQ(segment.now(), Micros{9000000});
  EXPECT_EQ(diagnostics.standardError, "");
}

class ScanOnTheProtocolEndpoint : public SegmentFixture {
 protected:
  ScanOnTheProtocolEndpoint() : SegmentFixture({.loopsBackOwnDatagrams = true}) {}
  DeviceTable table;
};

// The session receives its own request here, which must neither add an entry nor fail the pass.
TEST_F(ScanOnTheProtocolEndpoint, OwnLoopedBackRequestIsNotAnAnswer) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  EXPECT_EQ(scan(session, table), Status::Success);
  EXPECT_EQ(table.size(), 1u);
}

// The observer hears each datagram with the verdict that decided it: the reading's, or the
// table's for an answer the reading took.
TEST_F(ScanOnTheProtocolEndpoint, ObserverHearsEveryDatagramWithItsVerdict) {
  protocol::ComponentRecord otherVendor = protocol::kExpectedProduct;
  otherVendor.variant = 0x9002;
  DeviceRecord forged = bridge({10, 0, 0, 9}, "0012345");
  forged.id = 12346;  // its serial derives 12345
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  segment.attach(answering({bridge({10, 0, 0, 4}, "0000003")}));  // the same id a second time
  segment.attach(answering({bridge({10, 0, 0, 6}, "0000006"), otherVendor}));
  segment.attach(answering({forged}));
  std::vector<std::pair<protocol::DiscoveryVerdict, std::string>> heard;
  EXPECT_EQ(discoveryPass(session, table,
                          [&heard](const HeardDatagram& datagram) {
                            heard.emplace_back(datagram.verdict, datagram.reading.record
                                                                     ? datagram.reading.record->serialNumber
                                                                     : std::string("-"));
                          })
                .status,
            Status::Success);
  using protocol::DiscoveryVerdict;
  EXPECT_THAT(heard,
              ::testing::UnorderedElementsAre(std::pair{DiscoveryVerdict::Request, "-"s},
                                              std::pair{DiscoveryVerdict::Accepted, "0000003"s},
                                              std::pair{DiscoveryVerdict::IdAlreadySeen, "0000003"s},
                                              std::pair{DiscoveryVerdict::OtherProduct, "0000006"s},
                                              std::pair{DiscoveryVerdict::SerialMismatch, "0012345"s}));
  EXPECT_THAT(serials(table), ::testing::ElementsAre("0000003"));
}

}  // namespace
}  // namespace wbu::session
