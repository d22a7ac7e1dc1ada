#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

namespace wbu::sim::test {

// A client of a control socket that never waits unless told to: what the server has sent so far
// is a state to inspect.
class ControlClient {
 public:
  explicit ControlClient(const std::string& path)
      : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~ControlClient() { ::close(socket_); }
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view text) {
    return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  void finishSending() { ::shutdown(socket_, SHUT_WR); }

  // Appends what has arrived to received(); notes whether the server has closed its end.
  void take() {
    char buffer[65536];
    for (;;) {
      const ssize_t length = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (length > 0) {
        received_.append(buffer, static_cast<std::size_t>(length));
        continue;
      }
      if (length == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
      return;
    }
  }
  // Takes what arrives until a whole line is in, the server closes or the deadline passes.
  void takeLine(std::chrono::steady_clock::time_point deadline) {
    while (received_.find('\n') == std::string::npos && !closed_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd descriptor{socket_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&descriptor, 1, static_cast<int>(left.count())) != 1) return;
      take();
    }
  }
  const std::string& received() const { return received_; }
  bool closed() const { return closed_; }

 private:
  int socket_;
  bool connected_ = false;
  std::string received_;
  bool closed_ = false;
};

}  // namespace wbu::sim::test
