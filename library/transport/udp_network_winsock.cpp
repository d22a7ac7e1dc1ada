// The socket layer for Windows, the Winsock twin of udp_network_posix.cpp: the same steps, reports
// and results. What differs is Winsock's: the socket services start at every open, a socket closes
// with closesocket, errors come from WSAGetLastError and read as FormatMessage words them, and the
// socket's receive time-out is a DWORD of milliseconds.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "transport/error_text.h"
#include "transport/udp_network.h"

namespace wbu::transport {
namespace {

using Millis = std::chrono::milliseconds;

class UdpTransport final : public Transport {
 public:
  UdpTransport(SOCKET socket, const sockaddr_in& destination) : socket_(socket), destination_(destination) {}
  ~UdpTransport() override { ::closesocket(socket_); }
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  int send(std::span<const std::uint8_t> datagram) override {
    const int sent =
        ::sendto(socket_, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()),
                 0, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
    return sent == SOCKET_ERROR ? ::WSAGetLastError() : 0;
  }

  ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) override {
    // As on POSIX the wait happens in the receive itself, one system call per datagram, and the
    // socket's patience is never longer than what is left of the time-out. Winsock counts that
    // patience in whole milliseconds and takes 0 for no end at all, so the last fraction of a
    // millisecond is waited for in select instead.
    const Micros deadline = now() + timeout;
    for (;;) {
      const Micros remaining = deadline - now();
      if (remaining <= Micros::zero()) return {ReceiveResult::Outcome::TimedOut, 0, 0};
      const Millis whole = std::chrono::floor<Millis>(remaining);
      if (whole == Millis::zero()) {
        const int ready = waitReadable(remaining);
        if (ready == SOCKET_ERROR) return {ReceiveResult::Outcome::WaitFailed, 0, ::WSAGetLastError()};
        if (ready == 0) continue;
      } else {
        // Never past the deadline; back to the full patience once a short wait is over.
        const Millis wanted = std::min(whole, kPatience);
        if ((patience_ > whole || patience_ < wanted) && !setPatience(wanted)) {
          return {ReceiveResult::Outcome::WaitFailed, 0, ::WSAGetLastError()};
        }
      }
      sockaddr_in sender{};
      int senderLength = sizeof sender;
      const int length =
          ::recvfrom(socket_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
      const SocketAddress from{ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
      if (length != SOCKET_ERROR) {
        return {ReceiveResult::Outcome::Datagram, static_cast<std::size_t>(length), 0, from};
      }
      const int error = ::WSAGetLastError();
      // A datagram longer than the buffer fills it and fails; the rest is gone, as on POSIX,
      // where the same datagram reads as the buffer's worth.
      if (error == WSAEMSGSIZE) return {ReceiveResult::Outcome::Datagram, buffer.size(), 0, from};
      if (error == WSAETIMEDOUT || error == WSAEWOULDBLOCK) continue;  // patience ran out
      // An interrupted wait is the wait's failure, as on POSIX; the rest are read errors.
      if (error == WSAEINTR) return {ReceiveResult::Outcome::WaitFailed, 0, error};
      return {ReceiveResult::Outcome::ReadFailed, 0, error};
    }
  }

  Micros now() const override {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
  }

 private:
  // As on POSIX: just under the control phase's 0.1 s, the shortest time-out in use.
  static constexpr Millis kPatience{90};

  bool setPatience(Millis patience) {
    const DWORD value = static_cast<DWORD>(patience.count());
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value) !=
        0) {
      return false;
    }
    patience_ = patience;
    return true;
  }

  // 1 when a datagram is waiting, 0 when none came within `wait` (under a millisecond), or
  // SOCKET_ERROR.
  int waitReadable(Micros wait) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval value{0, static_cast<long>(wait.count())};
    return ::select(0, &readable, nullptr, nullptr, &value);
  }

  SOCKET socket_;
  sockaddr_in destination_;
  Millis patience_ = Millis::max();  // a new socket waits without end
};

}  // namespace

// Winsock's error numbers start at WSABASEERR, above every errno value, and have the system's
// texts; errno values (the session's own, the virtual segment's) keep the C library's.
std::string errorText(int error) {
  if (error < WSABASEERR) return std::strerror(error);
  char text[512] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  // The system's texts end with a line break, which the report adds itself.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
    --length;
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

OpenResult UdpNetwork::open(Diagnostics& diagnostics) {
  OpenResult result;
  // Started at every open and never stopped: Winsock counts the starts, and a transport of an
  // earlier open may still be in use.
  WSADATA started{};
  if (::WSAStartup(0x0101, &started) != 0) {
    diagnostics.toStandardError("no valid winsock version found\n");
    return result;
  }
  const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket == INVALID_SOCKET) {
    reportError(diagnostics, "socket", ::WSAGetLastError());
    return result;
  }
  const BOOL enable = TRUE;
  if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enable), sizeof enable) !=
      0) {
    reportError(diagnostics, "setsockopt(SO_BROADCAST)", ::WSAGetLastError());
    ::closesocket(socket);
    return result;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(endpoint_.hostPort);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    reportError(diagnostics, "bind", ::WSAGetLastError());
    ::closesocket(socket);
    return result;
  }
  const std::uint32_t hostAddress = takeHostAddress(diagnostics);
  if (hostAddress == 0) {
    ::closesocket(socket);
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
