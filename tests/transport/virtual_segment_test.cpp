/*
 * Checks the simulated network that other tests run on: when its datagrams arrive, how its clock
 * moves and whom it names as sender. Replies come from an attached function called on a send, or
 * are scheduled straight on the segment, and both are read through the transport of an opened
 * network. Time is virtual, so a receive moves the clock to the arrival or to its deadline without
 * really waiting, and exact microseconds can be expected.
 */
#include "transport/virtual_segment.h"

#include <gtest/gtest.h>

#include <array>

namespace wbu::transport {
namespace {

class Quiet final : public Diagnostics {
 public:
  void toStandardError(std::string_view) override {}
  void toStandardOutput(std::string_view) override {}
};

TEST(VirtualSegment, DeliversRepliesInTimeOrderAndMovesTheClockOnlyWhenWaiting) {
  VirtualSegment segment;
  segment.attach([](std::span<const std::uint8_t>, Micros) {
    // Listed out of order, with two at 300, to test both the sorting by time and the order among
    // equals.
    return std::vector<TimedDatagram>{{{2}, Micros{300}}, {{1}, Micros{100}}, {{3}, Micros{300}}};
  });
  auto network = segment.network();
  Quiet quiet;
  auto opened = network->open(quiet);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  const std::array<std::uint8_t, 1> ping{0};
  opened.transport->send(ping);
  EXPECT_EQ(segment.now(), Micros{0});

  std::array<std::uint8_t, 8> buffer{};
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    const auto received = opened.transport->receive(Micros{1000}, buffer);
    ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
    order.push_back(buffer[0]);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));  // equal times keep their order of sending
  EXPECT_EQ(segment.now(), Micros{300});
  EXPECT_EQ(opened.transport->receive(Micros{1000}, buffer).outcome, ReceiveResult::Outcome::TimedOut);
  // The third datagram was read at 300, and the fruitless wait of 1000 ran in full: 300 + 1000 =
  // 1300.
  EXPECT_EQ(segment.now(), Micros{1300});
}

TEST(VirtualSegment, DatagramBeyondTheWaitStaysPending) {
  VirtualSegment segment;
  // Scheduled before the network is opened, and still delivered afterwards.
  segment.deliverAt(Micros{5000}, {7, 7, 7, 7});
  auto network = segment.network();
  Quiet quiet;
  auto opened = network->open(quiet);
  std::array<std::uint8_t, 2> small{};
  // This wait ends at 4999, one microsecond short of the arrival; the next one reaches to 5009 and
  // finds the datagram at 5000.
  EXPECT_EQ(opened.transport->receive(Micros{4999}, small).outcome, ReceiveResult::Outcome::TimedOut);
  const auto received = opened.transport->receive(Micros{10}, small);
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  EXPECT_EQ(received.length, 2u);  // cut to the buffer, like a datagram socket
}

// Every datagram has a sender: its own, the segment's bridge side, or the workstation itself for
// its own broadcasts looped back.
TEST(VirtualSegment, NamesTheSenderOfEachDatagram) {
  const SocketAddress junk{0x0A000007, 4711};
  const SocketAddress bridge{0x0A000003, 20035};
  VirtualSegment segment({.hostAddress = 0x0A000001, .loopsBackOwnDatagrams = true, .bridgeSide = bridge});
  segment.attach([](std::span<const std::uint8_t>, Micros) {
    return std::vector<TimedDatagram>{{{1}, Micros{100}, std::nullopt},
                                      {{2}, Micros{200}, SocketAddress{0x0A000004, 20035}}};
  });
  segment.deliverAt(Micros{300}, {3}, junk);
  segment.deliverAt(Micros{400}, {4});
  auto network = segment.network();
  Quiet quiet;
  auto opened = network->open(quiet);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  opened.transport->send(std::array<std::uint8_t, 1>{0});
  std::array<std::uint8_t, 8> buffer{};
  std::vector<std::string> senders;
  // Five datagrams: the looped-back request, two replies and two scheduled ones. The first byte of
  // each tells them apart.
  for (int i = 0; i < 5; ++i) {
    const auto received = opened.transport->receive(Micros{1000}, buffer);
    ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
    senders.push_back(std::to_string(buffer[0]) + " " + socketAddressText(received.sender));
  }
  EXPECT_EQ(senders, (std::vector<std::string>{"0 10.0.0.1:20035", "1 10.0.0.3:20035", "2 10.0.0.4:20035",
                                               "3 10.0.0.7:4711", "4 10.0.0.3:20035"}));
}

}  // namespace
}  // namespace wbu::transport
