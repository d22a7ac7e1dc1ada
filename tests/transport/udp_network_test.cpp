// The real socket on the loopback segment: the workstation end binds the host port and sends
// to the loopback broadcast address on the bridge port, as it does on a real segment.
#include "transport/udp_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace wbu::transport {
namespace {

class Captured final : public Diagnostics {
 public:
  void toStandardError(std::string_view text) override { standardError += text; }
  void toStandardOutput(std::string_view) override {}
  std::string standardError;
};

// Ports of this test process, away from the protocol's own.
std::uint16_t portFor(int offset) {
  return static_cast<std::uint16_t>(30000 + (::getpid() % 5000) * 4 + offset);
}

// A bridge-side socket bound to a port on every local address.
class PlainSocket {
 public:
  explicit PlainSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    const int enable = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    timeval wait{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~PlainSocket() { ::close(fd_); }
  bool bound() const { return bound_; }
  ssize_t receive(std::span<std::uint8_t> buffer) { return ::recv(fd_, buffer.data(), buffer.size(), 0); }
  void sendTo(std::uint16_t port, std::span<const std::uint8_t> data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7FFFFFFF);
    ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(UdpNetwork, CarriesDatagramsBothWaysOnTheLoopbackSegment) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(0), portFor(1)};
  PlainSocket bridge(endpoint.bridgePort);
  ASSERT_TRUE(bridge.bound());
  UdpNetwork network(endpoint);
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened) << diagnostics.standardError;
  EXPECT_NE(opened.hostAddress, 0u);

  const std::array<std::uint8_t, 3> request{1, 2, 3};
  ASSERT_EQ(opened.transport->send(request), 0);
  std::array<std::uint8_t, 1500> buffer{};
  ASSERT_EQ(bridge.receive(buffer), 3);

  const std::array<std::uint8_t, 4> answer{9, 8, 7, 6};
  bridge.sendTo(endpoint.hostPort, answer);
  const ReceiveResult received = opened.transport->receive(Micros{2000000}, buffer);
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  EXPECT_EQ(received.length, 4u);
  EXPECT_EQ(buffer[0], 9);
}

TEST(UdpNetwork, ShortWaitWithNothingArrivingTimesOut) {
  UdpNetwork network({0x7FFFFFFF, portFor(2), portFor(3)});
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  std::array<std::uint8_t, 1500> buffer{};
  EXPECT_EQ(opened.transport->receive(Micros{1000}, buffer).outcome, ReceiveResult::Outcome::TimedOut);
}

// A long wait is made of shorter ones inside the transport; a datagram that arrives after the
// first of them has run out is still received, and one short wait after a long one still ends.
TEST(UdpNetwork, LongWaitOutlastsTheSocketsPatienceAndShortWaitsFollow) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(2), portFor(3)};
  PlainSocket bridge(endpoint.bridgePort);
  ASSERT_TRUE(bridge.bound());
  UdpNetwork network(endpoint);
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  std::array<std::uint8_t, 1500> buffer{};
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    bridge.sendTo(endpoint.hostPort, std::array<std::uint8_t, 2>{4, 2});
  });
  const ReceiveResult received = opened.transport->receive(Micros{5000000}, buffer);
  late.join();
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  EXPECT_EQ(received.length, 2u);
  EXPECT_EQ(opened.transport->receive(Micros{3000}, buffer).outcome, ReceiveResult::Outcome::TimedOut);
  EXPECT_EQ(opened.transport->receive(Micros{20000}, buffer).outcome, ReceiveResult::Outcome::TimedOut);
}

TEST(UdpNetwork, BusyHostPortFailsToBindAndSaysSo) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(2), portFor(3)};
  UdpNetwork network(endpoint);
  Captured diagnostics;
  OpenResult first = network.open(diagnostics);
  ASSERT_EQ(first.outcome, OpenResult::Outcome::Opened);
  OpenResult second = network.open(diagnostics);
  EXPECT_EQ(second.outcome, OpenResult::Outcome::SocketFailed);
  EXPECT_EQ(second.transport, nullptr);
  EXPECT_EQ(diagnostics.standardError.rfind("bind: ", 0), 0u) << diagnostics.standardError;
  // Closing the first end frees the port for the next open.
  first.transport.reset();
  EXPECT_EQ(network.open(diagnostics).outcome, OpenResult::Outcome::Opened);
}

TEST(UnusableNetwork, NeverOpensAndExplains) {
  UnusableNetwork network("WBU_ENDPOINT: malformed");
  Captured diagnostics;
  EXPECT_EQ(network.open(diagnostics).outcome, OpenResult::Outcome::SocketFailed);
  EXPECT_EQ(diagnostics.standardError, "WBU_ENDPOINT: malformed\n");
}

}  // namespace
}  // namespace wbu::transport
