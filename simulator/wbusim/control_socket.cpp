/*
 * Serves a control channel on a Unix stream socket, where a client sends one command line and gets
 * one answer line before the connection is closed. The server side does not block on its sockets:
 * the caller polls the descriptors from addPollDescriptors, waits no longer than nextDeadline,
 * then calls serve, which accepts clients, moves each connection on and closes those that are done
 * or out of time. Partly read commands and partly sent answers stay in the connection between
 * calls. sendControlCommand is the client's side and does block, with a timeout.
 */
#include "wbusim/control_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine/control.h"

namespace wbu::sim {
namespace {

// The error is passed in because cleanup before the call, such as close, may overwrite errno.
[[noreturn]] void failStep(const std::string& step, int error) {
  throw std::runtime_error(step + ": " + std::strerror(error));
}

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, since the terminating zero copied below
  // needs a byte.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    throw std::runtime_error("control socket path \"" + path + "\" is empty or longer than " +
                             std::to_string(sizeof address.sun_path - 1) + " bytes");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

const std::string kPatienceText =
    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ControlSocket::kPatience).count()) + " s";

bool tryAgainLater(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Writes as much of text as the socket takes now; the count written, or nothing on an error.
std::optional<std::size_t> writeSome(int socket, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    const ssize_t written = ::send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      // A full socket buffer is no error: the count so far, possibly 0, is returned and the caller
      // keeps the rest.
      if (tryAgainLater(errno)) break;
      return std::nullopt;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

// A refusal to a client about to be closed: short enough for an empty socket buffer, and
// lost without harm when the client is gone.
void refuse(int socket, std::string_view reason) { writeSome(socket, controlRefusal(reason) + "\n"); }

}  // namespace

ControlSocket::ControlSocket(std::string path) : path_(std::move(path)) {
  const sockaddr_un address = socketAddress(path_);
  struct stat existing {};
  // bind fails on a name that exists, so a socket already there is removed first. lstat looks at a
  // symbolic link itself, so a link is refused like any other non-socket.
  if (::lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      throw std::runtime_error("control socket: " + path_ + " exists and is no socket");
    ::unlink(path_.c_str());
  }
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) failStep("control socket", errno);
  // Only the owner may change the segment: read and write for the owner, nothing for anyone
  // else (connecting takes write permission; execute means nothing on a socket).
  const mode_t previous = ::umask(0177);
  // bind creates the socket file with the mode the umask leaves. The umask belongs to the whole
  // process, so it is put back straight afterwards.
  const int bound = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(previous);
  if (bound != 0 || ::listen(listener_, 8) != 0) {
    // The destructor does not run when a constructor throws, so the listener is closed here, after
    // the error has been saved.
    const int error = bound != 0 ? bindError : errno;
    ::close(listener_);
    failStep("control socket " + path_, error);
  }
}

ControlSocket::~ControlSocket() {
  for (const Connection& connection : connections_) ::close(connection.descriptor);
  ::close(listener_);
  ::unlink(path_.c_str());
}

// A connection with an answer pending waits only for room to write; polling it for input would
// wake the loop again and again over bytes nobody reads.
void ControlSocket::addPollDescriptors(std::vector<pollfd>& descriptors) const {
  descriptors.push_back({listener_, POLLIN, 0});
  for (const Connection& connection : connections_)
    descriptors.push_back(
        {connection.descriptor, static_cast<short>(connection.answered ? POLLOUT : POLLIN), 0});
}

std::optional<ControlSocket::Time> ControlSocket::nextDeadline() const {
  // The front deadline is the earliest only while new connections go to the back and the times
  // passed to serve do not run backwards.
  if (connections_.empty()) return std::nullopt;
  // Connections are kept in the order they came, each with the same patience.
  return connections_.front().deadline;
}

void ControlSocket::serve(const Handler& handler, Time now) {
  acceptWaiting(now);
  // Each connection is tried whatever poll reported, which costs little as the sockets do not
  // block. The handler runs inside this loop, so it must not call serve on the same object.
  std::erase_if(connections_, [&](Connection& connection) {
    bool open = advance(connection, handler);
    if (open && now >= connection.deadline) {
      // Once an answer has been started, a refusal would land in the middle of it, so a late
      // connection is then just closed.
      if (!connection.answered)
        refuse(connection.descriptor, "no whole command line within " + kPatienceText);
      open = false;
    }
    if (!open) ::close(connection.descriptor);
    return !open;
  });
}

void ControlSocket::acceptWaiting(Time now) {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      // ECONNABORTED concerns one client that left early; others may still be waiting.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (!tryAgainLater(errno)) std::perror("wbusim: control accept");
      return;
    }
    // The surplus client is accepted and told why, instead of being left waiting in the listen
    // queue.
    if (connections_.size() >= kMaxConnections) {
      refuse(connection, "busy: " + std::to_string(kMaxConnections) + " control connections are open");
      ::close(connection);
      continue;
    }
    // The deadline is fixed here and covers both command and answer; sending byte by byte does not
    // extend it.
    connections_.push_back({connection, now + kPatience, {}, false, {}});
  }
}

// Returns true while the connection must stay open, false when it is to be closed.
bool ControlSocket::advance(Connection& connection, const Handler& handler) {
  while (!connection.answered) {
    char buffer[4096];
    const ssize_t length = ::recv(connection.descriptor, buffer, sizeof buffer, 0);
    if (length < 0) {
      if (errno == EINTR) continue;
      return tryAgainLater(errno);
    }
    // Earlier bytes held no newline, so only the new ones are searched.
    const std::size_t searchFrom = connection.command.size();
    connection.command.append(buffer, static_cast<std::size_t>(length));
    const auto lineEnd = connection.command.find('\n', searchFrom);
    // Anything after the first newline is dropped: a connection carries one command.
    if (lineEnd != std::string::npos) connection.command.resize(lineEnd);
    // Checked after each read, so an endless line is stopped at most one buffer past the limit.
    // The newline does not count.
    if (connection.command.size() > kMaxCommand) {
      connection.answered = true;
      connection.answer =
          controlRefusal("the command is longer than " + std::to_string(kMaxCommand / 1024) + " KiB") + "\n";
      break;
    }
    // A length of 0 means the client has finished sending; what came before then counts as the
    // command even without a newline.
    if (lineEnd == std::string::npos && length > 0) continue;
    // The line is complete, or the client has sent all it will.
    if (connection.command.empty()) return false;
    connection.answered = true;
    // The answer must not contain a newline, because sendControlCommand stops at the first one.
    connection.answer = handler(connection.command) + "\n";
  }
  const auto written = writeSome(connection.descriptor, connection.answer);
  if (!written) return false;
  // If 4096 of 10000 bytes were taken, 5904 stay for the next call.
  connection.answer.erase(0, *written);
  return !connection.answer.empty();
}

std::string sendControlCommand(const std::string& path, std::string_view command) {
  const sockaddr_un address = socketAddress(path);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) failStep("socket", errno);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(socket);
    failStep("connect to " + path, error);
  }
  // The ten seconds limit each single send or receive, not the whole exchange.
  const timeval patience{10, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  const std::string line = std::string(command) + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t written = ::send(socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (written <= 0) {
      const int error = errno;
      ::close(socket);
      failStep("send", error);
    }
    sent += static_cast<std::size_t>(written);
  }
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t length = ::recv(socket, buffer, sizeof buffer, 0);
    // End of stream, an error and a timeout all end the reading; if nothing had arrived, the check
    // below throws.
    if (length <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(length));
    if (const auto end = answer.find('\n'); end != std::string::npos) {
      answer.resize(end);
      break;
    }
  }
  ::close(socket);
  if (answer.empty()) throw std::runtime_error("no answer from " + path);
  return answer;
}

}  // namespace wbu::sim
