/*
 * Measures how fast UDP datagrams can go back and forth over the segment, with an echo loop at one
 * end and a timed client at the other. Both ends send to the broadcast address and swap the
 * endpoint's two ports, so each sends to the port the other is bound to. The client puts the reply
 * length it wants, high byte first, into the first two bytes of a request, and the echo loop sends
 * back that many bytes of its buffer.
 */
#include "pingpong.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <vector>

#include "rate.h"

namespace wbu::bench {
namespace {

// A UDP socket bound to `port` that sends to the segment's broadcast address.
class Socket {
 public:
  Socket(std::uint16_t port, std::uint32_t broadcast, std::uint16_t peerPort)
      : descriptor_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    // A failed socket() leaves descriptor_ negative. The constructor does not throw, so callers
    // have to ask usable() before anything else.
    if (descriptor_ < 0) return;
    const int enable = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    peer_.sin_family = AF_INET;
    peer_.sin_port = htons(peerPort);
    peer_.sin_addr.s_addr = htonl(broadcast);
    // SO_BROADCAST has to be on before the first sendto(), which otherwise fails for a broadcast
    // destination.
    if (::setsockopt(descriptor_, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0 ||
        ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      std::perror("wbubench: socket");
      ::close(descriptor_);
      // Marks the socket unusable and keeps the destructor from closing the same number twice.
      descriptor_ = -1;
    }
  }
  ~Socket() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // A copy would hold the same descriptor, and the second destructor would close it again.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool usable() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  bool send(const std::uint8_t* bytes, std::size_t length) const {
    return ::sendto(descriptor_, bytes, length, 0, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_) ==
           static_cast<ssize_t>(length);
  }
  // Blocks for one datagram; its length, or -1 (a time-out when one is set).
  ssize_t receive(std::uint8_t* buffer, std::size_t capacity) const {
    return ::recv(descriptor_, buffer, capacity, 0);
  }

 private:
  int descriptor_;
  sockaddr_in peer_{};
};

// volatile sig_atomic_t is a type the standard lets a signal handler write while the loop in
// serveEcho() reads it.
volatile sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

}  // namespace

int serveEcho(const transport::Endpoint& endpoint) {
  struct sigaction action {};
  action.sa_handler = requestStop;  // no SA_RESTART: the blocked recv returns
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  const Socket socket(endpoint.bridgePort, endpoint.broadcastAddress, endpoint.hostPort);
  if (!socket.usable()) return 1;
  std::array<std::uint8_t, 2048> buffer{};
  while (stopRequested == 0) {
    const ssize_t length = socket.receive(buffer.data(), buffer.size());
    // Covers a datagram too short to hold a length, and the -1 of a recv() broken off by a signal;
    // `continue` then goes to the loop's test, which sees stopRequested.
    if (length < 2) continue;
    // Bytes 0x01 0x2C ask for 1 * 256 + 44 = 300 bytes. A request for more than the buffer holds
    // is cut to 2048.
    const std::size_t replyLength = std::min<std::size_t>((std::size_t{buffer[0]} << 8) | buffer[1], buffer.size());
    socket.send(buffer.data(), replyLength);
  }
  return 0;
}

std::optional<double> pingPongRate(const transport::Endpoint& endpoint, const ExchangeSizes& sizes,
                                   double seconds, int windows) {
  const Socket socket(endpoint.hostPort, endpoint.broadcastAddress, endpoint.bridgePort);
  if (!socket.usable()) return std::nullopt;
  // After one second without a reply recv() gives -1, so a lost datagram ends the measurement
  // instead of blocking it for good.
  const timeval patience{1, 0};
  ::setsockopt(socket.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  // A request is at least two bytes long, whatever `length` says, since the reply length must fit
  // in: 40 is written as 0x00 0x28.
  const auto request = [](std::size_t length, std::size_t replyLength) {
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(length, 2), 0x5A);
    bytes[0] = static_cast<std::uint8_t>(replyLength >> 8);
    bytes[1] = static_cast<std::uint8_t>(replyLength);
    return bytes;
  };
  const auto control = request(sizes.controlRequest, sizes.controlReply);
  const auto data = request(sizes.dataRequest, sizes.dataReply);
  std::array<std::uint8_t, 2048> buffer{};
  // A reply size of 0 would come back as an empty datagram and count as a failure here, so reply
  // sizes have to be at least 1.
  const auto roundTrip = [&](const std::vector<std::uint8_t>& out) {
    return socket.send(out.data(), out.size()) && socket.receive(buffer.data(), buffer.size()) > 0;
  };
  // The data request goes out only after the control reply is in. bestRate() runs exchanges in
  // blocks of 64, so even a tiny `seconds` costs 128 round trips per window.
  return bestRate(seconds, windows, [&] { return roundTrip(control) && roundTrip(data); });
}

}  // namespace wbu::bench
