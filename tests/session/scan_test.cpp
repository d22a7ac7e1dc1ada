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
  EXPECT_EQ(segment.now(), Micros{3 * 3500000});
}

TEST_F(Scan, RescanDropsBridgesThatNoLongerAnswer) {
  const auto gone = segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  segment.attach(answering({bridge({10, 0, 0, 4}, "0000004")}));
  scan(session, table);
  ASSERT_EQ(table.size(), 2u);
  segment.detach(gone);
  scan(session, table);
  EXPECT_THAT(serials(table), ::testing::ElementsAre("0000004"));
}

TEST_F(Scan, ReceiveErrorFailsThePassAndKeepsWhatWasFound) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
  EXPECT_EQ(discoveryPass(session, table), Status::Success);
  segment.failNextReceives(1, ReceiveResult::Outcome::WaitFailed, EBADF);
  EXPECT_EQ(discoveryPass(session, table), Status::ReceiveFailed);
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(Scan, NoSessionFailsWithAnEmptyTable) {
  segment.attach(answering({bridge({10, 0, 0, 3}, "0000003")}));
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
  EXPECT_EQ(segment.now(), Micros{1000000 + 3 * 2000000});
  const std::string report = std::string("sendto: ") + std::strerror(ENETUNREACH) + "\n";
  EXPECT_EQ(diagnostics.standardError, report + report + report);
}

class ScanOnTheProtocolEndpoint : public SegmentFixture {
 protected:
  ScanOnTheProtocolEndpoint() : SegmentFixture({.loopsBackOwnDatagrams = true}) {}
  DeviceTable table;
};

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
                          }),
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
