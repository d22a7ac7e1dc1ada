// The real socket on the loopback segment: the workstation end binds the host port and sends
// to the loopback broadcast address on the bridge port, as it does on a real segment.
#include "transport/udp_network.h"

#include <gtest/gtest.h>
#include <unistd.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "scripted_host_addresses.h"

namespace wbu::transport {
namespace {

// What the test's own sockets need of each system.
#ifdef _WIN32
using NativeSocket = SOCKET;
void closeSocket(SOCKET socket) { ::closesocket(socket); }
void setReceiveWait(SOCKET socket, int seconds) {
  const DWORD milliseconds = static_cast<DWORD>(seconds) * 1000;
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
               sizeof milliseconds);
}
// The bridge-side sockets come before the library's first open starts Winsock.
[[maybe_unused]] const bool winsockStarted = [] {
  WSADATA started{};
  return ::WSAStartup(MAKEWORD(2, 2), &started) == 0;
}();
#else
using NativeSocket = int;
void closeSocket(int socket) { ::close(socket); }
void setReceiveWait(int socket, int seconds) {
  const timeval wait{seconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}
#endif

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
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enable), sizeof enable);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    setReceiveWait(fd_, 2);
  }
  ~PlainSocket() { closeSocket(fd_); }
  bool bound() const { return bound_; }
  ssize_t receive(std::span<std::uint8_t> buffer) {
    return ::recv(fd_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
  }
  void sendTo(std::uint16_t port, std::span<const std::uint8_t> data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7FFFFFFF);
    ::sendto(fd_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
             reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // Answers one datagram with the same bytes, to where it came from; the sender's port, or 0
  // when nothing came.
  std::uint16_t echoOne() {
    std::array<char, 1500> datagram{};
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const auto length = ::recvfrom(fd_, datagram.data(), static_cast<int>(datagram.size()), 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length < 0) return 0;
    ::sendto(fd_, datagram.data(), static_cast<int>(length), 0, reinterpret_cast<sockaddr*>(&sender),
             senderLength);
    return ntohs(sender.sin_port);
  }

 private:
  NativeSocket fd_;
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
  EXPECT_EQ(socketAddressText(received.sender), "127.0.0.1:" + std::to_string(endpoint.bridgePort));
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

// A host whose name has no address opens all the same, with the address of its route towards the
// broadcast, and says so at the first such open only; with no route either, the open fails after
// the bind, says why, and frees the port.
TEST(UdpNetwork, HostWithoutAnAddressForItsNameTakesTheRoutesOrSaysWhy) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(2), portFor(3)};
  const NameLookup unknown{"mast", 0, "Name or service not known"};
  auto fallback = std::make_unique<testing::ScriptedHostAddresses>(unknown, RouteLookup{0x7F000001, ""});
  testing::ScriptedHostAddresses& asked = *fallback;
  UdpNetwork network(endpoint, std::move(fallback));
  Captured diagnostics;
  for (int open = 0; open < 2; ++open) {
    const OpenResult opened = network.open(diagnostics);
    ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened) << diagnostics.standardError;
    EXPECT_EQ(opened.hostAddress, 0x7F000001u);
  }
  EXPECT_EQ(asked.asked, (std::vector<SocketAddress>(2, {0x7FFFFFFF, endpoint.bridgePort})));
  EXPECT_EQ(
      diagnostics.standardError,
      "host address: the host name \"mast\" has no IPv4 address (Name or service not known); the library "
      "takes 127.0.0.1, this host's address towards 127.255.255.255: put \"mast\" in " +
          std::string(kHostsFile) +
          " with this host's address on the bridges' segment, so that the choice is yours\n");

  UdpNetwork stranded(endpoint, std::make_unique<testing::ScriptedHostAddresses>(
                                    unknown, RouteLookup{0, "Network is unreachable"}));
  Captured said;
  const OpenResult failed = stranded.open(said);
  EXPECT_EQ(failed.outcome, OpenResult::Outcome::HostAddressUnavailable);
  EXPECT_EQ(failed.transport, nullptr);
  EXPECT_EQ(said.standardError.rfind("host address: the host name \"mast\" has no IPv4 address (Name or "
                                     "service not known), and no route leads to 127.255.255.255 (Network is "
                                     "unreachable): put \"mast\" in ",
                                     0),
            0u)
      << said.standardError;
  PlainSocket after(endpoint.hostPort);
  EXPECT_TRUE(after.bound());
}

// A datagram longer than the buffer reads as the buffer's worth of its first bytes; the rest is
// gone rather than read as another datagram.
TEST(UdpNetwork, OverlongDatagramGivesTheBuffersWorth) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(2), portFor(3)};
  PlainSocket bridge(endpoint.bridgePort);
  ASSERT_TRUE(bridge.bound());
  UdpNetwork network(endpoint);
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  bridge.sendTo(endpoint.hostPort, std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6});
  std::array<std::uint8_t, 4> small{};
  const ReceiveResult received = opened.transport->receive(Micros{2000000}, small);
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  EXPECT_EQ(received.length, 4u);
  EXPECT_EQ(small, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(opened.transport->receive(Micros{20000}, small).outcome, ReceiveResult::Outcome::TimedOut);
  EXPECT_EQ(diagnostics.standardError, "");
}

// Less than a millisecond left is still a wait of its own, short of the deadline: it ends when
// nothing is there, and reads a datagram that is.
TEST(UdpNetwork, WaitsUnderAMillisecondEndOrReadWhatIsThere) {
  const Endpoint endpoint{0x7FFFFFFF, portFor(2), portFor(3)};
  PlainSocket bridge(endpoint.bridgePort);
  ASSERT_TRUE(bridge.bound());
  UdpNetwork network(endpoint);
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  std::array<std::uint8_t, 1500> buffer{};
  for (const Micros wait : {Micros{0}, Micros{1}, Micros{500}, Micros{999}, Micros{1500}}) {
    EXPECT_EQ(opened.transport->receive(wait, buffer).outcome, ReceiveResult::Outcome::TimedOut)
        << wait.count();
  }
  // The bridge's send has queued the datagram by the time it returns, on the loopback.
  bridge.sendTo(endpoint.hostPort, std::array<std::uint8_t, 2>{7, 7});
  const ReceiveResult received = opened.transport->receive(Micros{500}, buffer);
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  EXPECT_EQ(received.length, 2u);
}

// The endpoint from the environment, as programs take it, against a peer that answers a datagram
// to where it came from: the host port is bound and the broadcast reaches the bridge port. It runs
// when WBU_ENDPOINT is set, for example to 127.255.255.255:23100:23101 (in the Windows build, under
// Wine: Winsock against this machine's loopback).
TEST(UdpNetwork, ExchangesADatagramWithAnEchoPeerOnTheEndpointFromTheEnvironment) {
  if (std::getenv(kEndpointVariable) == nullptr) GTEST_SKIP() << "WBU_ENDPOINT is not set";
  const std::optional<Endpoint> endpoint = endpointFromEnvironment();
  ASSERT_TRUE(endpoint) << "WBU_ENDPOINT is malformed: " << std::getenv(kEndpointVariable);
  PlainSocket peer(endpoint->bridgePort);
  ASSERT_TRUE(peer.bound()) << "the bridge port " << endpoint->bridgePort << " is in use";
  UdpNetwork network(*endpoint);
  Captured diagnostics;
  OpenResult opened = network.open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened) << diagnostics.standardError;
  EXPECT_NE(opened.hostAddress, 0u);

  std::uint16_t senderPort = 0;
  std::thread echo([&] { senderPort = peer.echoOne(); });
  const std::array<std::uint8_t, 5> request{0x57, 0x42, 0x55, 0x00, 0xFF};
  const int sent = opened.transport->send(request);
  std::array<std::uint8_t, 1500> buffer{};
  const ReceiveResult received = opened.transport->receive(Micros{5000000}, buffer);
  echo.join();

  EXPECT_EQ(sent, 0);
  EXPECT_EQ(senderPort, endpoint->hostPort);
  ASSERT_EQ(received.outcome, ReceiveResult::Outcome::Datagram);
  ASSERT_EQ(received.length, request.size());
  EXPECT_TRUE(std::equal(request.begin(), request.end(), buffer.begin()));
  EXPECT_EQ(diagnostics.standardError, "");
}

// An error report is one line: the step, then the system's text for the error number.
TEST(ErrorReport, NamesTheStepAndTheSystemsText) {
  struct Case {
    int error;
    bool systemText;  // the system has a text of its own for it
  };
  const Case cases[] = {
      {EBADF, true},  // errno values, as the session and the virtual segment report them
      {EMFILE, true},
#ifdef _WIN32
      {WSAECONNRESET, true},  // Winsock's own numbers, read as the system words them
      {WSABASEERR + 999, false},
#endif
  };
  for (const Case& c : cases) {
    Captured diagnostics;
    reportError(diagnostics, "bind", c.error);
    const std::string& report = diagnostics.standardError;
    SCOPED_TRACE(report);
    ASSERT_GT(report.size(), std::string("bind: \n").size());
    EXPECT_EQ(report.rfind("bind: ", 0), 0u);
    EXPECT_EQ(report.find_first_of("\r\n"), report.size() - 1);
    const std::string text = report.substr(6, report.size() - 7);
    if (c.error < 10000) {
      EXPECT_EQ(text, std::strerror(c.error));
    }
    if (c.systemText) {
      EXPECT_EQ(text.find("Unknown error"), std::string::npos);
      EXPECT_NE(text, "error " + std::to_string(c.error));
    } else {
      EXPECT_EQ(text, "error " + std::to_string(c.error));
    }
  }
}

TEST(UnusableNetwork, NeverOpensAndExplains) {
  UnusableNetwork network("WBU_ENDPOINT: malformed");
  Captured diagnostics;
  EXPECT_EQ(network.open(diagnostics).outcome, OpenResult::Outcome::SocketFailed);
  EXPECT_EQ(diagnostics.standardError, "WBU_ENDPOINT: malformed\n");
}

}  // namespace
}  // namespace wbu::transport
