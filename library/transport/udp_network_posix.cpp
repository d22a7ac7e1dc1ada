// The socket layer for POSIX systems. udp_network_winsock.cpp is its twin for Windows, and what
// the two share is in udp_endpoint.cpp (the endpoint setting) and host_address.cpp; nothing above
// the Transport interface changes between them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "transport/error_text.h"
#include "transport/udp_network.h"

namespace wbu::transport {
namespace {

class UdpTransport final : public Transport {
 public:
  UdpTransport(int socket, const sockaddr_in& destination) : socket_(socket), destination_(destination) {}
  ~UdpTransport() override { ::close(socket_); }
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  int send(std::span<const std::uint8_t> datagram) override {
    const ssize_t sent = ::sendto(socket_, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
    return sent < 0 ? errno : 0;
  }

  ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) override {
    // The wait happens in the receive itself: one system call per datagram, as in the tightest
    // request-and-reply loop. The socket gives up after its patience, never longer than what
    // is left of the time-out, so a long wait is a few shorter ones.
    const Micros deadline = now() + timeout;
    for (;;) {
      const Micros remaining = deadline - now();
      if (remaining <= Micros::zero()) return {ReceiveResult::Outcome::TimedOut, 0, 0};
      // Never past the deadline; back to the full patience once a short wait is over.
      const Micros wanted = std::min(remaining, kPatience);
      if ((patience_ > remaining || patience_ < wanted) && !setPatience(wanted)) {
        return {ReceiveResult::Outcome::WaitFailed, 0, errno};
      }
      sockaddr_in sender{};
      socklen_t senderLength = sizeof sender;
      const ssize_t length = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
      if (length >= 0) {
        return {ReceiveResult::Outcome::Datagram,
                static_cast<std::size_t>(length),
                0,
                {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)}};
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;  // patience ran out
      // An interrupted wait is the wait's failure, as it always was; the rest are read errors.
      if (errno == EINTR) return {ReceiveResult::Outcome::WaitFailed, 0, errno};
      return {ReceiveResult::Outcome::ReadFailed, 0, errno};
    }
  }

  Micros now() const override {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
  }

 private:
  // Just under the control phase's 0.1 s, the shortest time-out in use, so that the waits of a
  // usual exchange never need the socket changed, and a long wait wakes ten times a second.
  static constexpr Micros kPatience{90000};

  bool setPatience(Micros patience) {
    const timeval value{static_cast<time_t>(patience.count() / 1000000),
                        static_cast<suseconds_t>(patience.count() % 1000000)};
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0) return false;
    patience_ = patience;
    return true;
  }

  int socket_;
  sockaddr_in destination_;
  Micros patience_ = Micros::max();  // a new socket waits without end
};

}  // namespace

std::string errorText(int error) { return std::strerror(error); }

OpenResult UdpNetwork::open(Diagnostics& diagnostics) {
  OpenResult result;
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket < 0) {
    reportError(diagnostics, "socket", errno);
    return result;
  }
  const int enable = 1;
  if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0) {
    reportError(diagnostics, "setsockopt(SO_BROADCAST)", errno);
    ::close(socket);
    return result;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(endpoint_.hostPort);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    reportError(diagnostics, "bind", errno);
    ::close(socket);
    return result;
  }
  const std::uint32_t hostAddress = takeHostAddress(diagnostics);
  if (hostAddress == 0) {
    ::close(socket);
    result.outcome = OpenResult::Outcome::HostAddressUnavailable;
    return result;
  }
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_addr.s_addr = htonl(endpoint_.broadcastAddress);
  destination.sin_port = htons(endpoint_.bridgePort);
  result.outcome = OpenResult::Outcome::Opened;
  result.transport = std::make_unique<UdpTransport>(socket, destination);
  result.hostAddress = hostAddress;
  return result;
}

}  // namespace wbu::transport
