/*
 * Opens one UDP socket for the bridges and one descriptor that becomes readable on SIGINT or
 * SIGTERM, and polls both together with any descriptors the caller adds. The caller loops over
 * wait, which says what happened without reading anything, then receive and send, which work on
 * the socket. receive may also be called without a wait, since the socket has its own time limit.
 * Setup failures throw; once running, errors are printed and serving goes on.
 */
#include "wbusim/posix_segment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "protocol/packet.h"

namespace wbu::sim {
namespace {

// The error number is passed in because cleaning up before the call may change errno.
[[noreturn]] void failStep(const char* step, int error) {
  throw std::runtime_error(std::string(step) + ": " + std::strerror(error));
}

// Takes address and port in host order and swaps both here, so callers must not use htonl or htons
// themselves.
sockaddr_in socketAddress(std::uint32_t hostOrderAddress, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrderAddress);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

PosixSegment::PosixSegment(const transport::Endpoint& endpoint) : endpoint_(endpoint) {
  // Blocked, the stop signals queue up for the descriptor instead of ending the process.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) failStep("sigprocmask", errno);
  stopSignals_ = signalfd(-1, &stops, SFD_CLOEXEC);
  if (stopSignals_ < 0) failStep("signalfd", errno);

  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    const int error = errno;
    ::close(stopSignals_);
    failStep("socket", error);
  }
  // The destructor does not run when a constructor throws, so both descriptors are closed by hand,
  // after errno is saved.
  const auto closeAndFail = [this](const char* step) {
    const int error = errno;
    ::close(socket_);
    ::close(stopSignals_);
    failStep(step, error);
  };
  const int enable = 1;
  if (::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0) {
    closeAndFail("setsockopt(SO_BROADCAST)");
  }
  // A blocking receive gives up after this, so that a stop request waits no longer.
  const timeval patience{0, 100000};
  if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0) {
    closeAndFail("setsockopt(SO_RCVTIMEO)");
  }
  const sockaddr_in local = socketAddress(INADDR_ANY, endpoint.bridgePort);
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) closeAndFail("bind");
}

PosixSegment::~PosixSegment() {
  ::close(socket_);
  ::close(stopSignals_);
}

PosixSegment::Event PosixSegment::wait(std::optional<std::chrono::microseconds> timeout,
                                       std::span<const pollfd> watched) {
  // Slots 0 and 1 are fixed and the caller's descriptors start at 2; the checks below rely on
  // this. Results land in these copies, not in the caller's list.
  descriptors_.assign({pollfd{stopSignals_, POLLIN, 0}, pollfd{socket_, POLLIN, 0}});
  descriptors_.insert(descriptors_.end(), watched.begin(), watched.end());
  // Rounded up: waking before a reply is due would only spin. A time already past is no wait.
  const int milliseconds =
      timeout ? static_cast<int>((std::max(*timeout, std::chrono::microseconds::zero()).count() + 999) / 1000)
              : -1;
  // 2,500 microseconds give (2500 + 999) / 1000 = 3 ms; -1 makes poll wait without limit.
  const int ready = ::poll(descriptors_.data(), descriptors_.size(), milliseconds);
  if (ready < 0) {
    if (errno != EINTR) std::perror("wbusim: poll");
    return Event::TimedOut;
  }
  // The signal is not read from its descriptor, so later waits report the stop too. A datagram
  // passed over for a watched descriptor stays queued in the socket.
  if (descriptors_[0].revents != 0) return Event::StopRequested;
  if (std::any_of(descriptors_.begin() + 2, descriptors_.end(),
                  [](const pollfd& d) { return d.revents != 0; }))
    return Event::Watched;
  if (descriptors_[1].revents != 0) return Event::Datagram;
  return Event::TimedOut;
}

std::optional<std::vector<std::uint8_t>> PosixSegment::receive() {
  std::vector<std::uint8_t> buffer(protocol::kMaxDatagram);
  const ssize_t length = ::recv(socket_, buffer.data(), buffer.size(), 0);
  if (length < 0) {
    // These two codes mean that the receive time limit ran out, which is normal on a quiet
    // segment.
    if (errno != EAGAIN && errno != EWOULDBLOCK) std::perror("wbusim: recv");
    return std::nullopt;
  }
  // An empty datagram gives an empty vector, which differs from no datagram.
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

void PosixSegment::send(std::span<const std::uint8_t> datagram) {
  const sockaddr_in destination = socketAddress(endpoint_.broadcastAddress, endpoint_.hostPort);
  if (::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
               sizeof destination) < 0) {
    std::perror("wbusim: sendto");
  }
}

}  // namespace wbu::sim
