/*
 * Both ends of a command exchange over a UNIX stream socket: the constructor makes the listening
 * socket, serveOne answers one client on it, and sendControlCommand is that client. The two sides
 * share readLine and writeAll, so a line feed ends the command as well as the answer. A connection
 * carries one exchange and is then closed. Setup failures and the client's failures throw, while
 * serveOne drops a connection that goes wrong and lets its caller carry on.
 */
#include "wbusim/control_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace wbu::sim {
namespace {

// Also limits the answer, which the client reads with the same readLine. The size is checked
// before each read, so a line without a line feed can end up to 4095 bytes beyond it.
constexpr std::size_t kMaxCommand = 64 * 1024;

// The error comes as a parameter because callers close descriptors first, and close may overwrite
// errno.
[[noreturn]] void failStep(const std::string& step, int error) {
  throw std::runtime_error(step + ": " + std::strerror(error));
}

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: where sun_path has 108 bytes, as on Linux, a path of 107 is
  // the longest.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    throw std::runtime_error("control socket path \"" + path + "\" is empty or longer than " +
                             std::to_string(sizeof address.sun_path - 1) + " bytes");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Reads up to the first line feed (not kept), the end of the stream or the size limit.
std::string readLine(int socket) {
  std::string line;
  char buffer[4096];
  while (line.size() < kMaxCommand) {
    const ssize_t length = ::recv(socket, buffer, sizeof buffer, 0);
    // A timeout or a read error ends the line like the end of the stream does; what has arrived so
    // far is returned.
    if (length <= 0) break;
    line.append(buffer, static_cast<std::size_t>(length));
    if (const auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      break;
    }
  }
  return line;
}

bool writeAll(int socket, std::string_view text) {
  while (!text.empty()) {
    // send may take only part of the text, so the loop goes on with the rest. MSG_NOSIGNAL turns a
    // vanished peer into an error return; without it SIGPIPE would end the process.
    const ssize_t written = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Without these limits a client that connects and stays silent would hold up the caller's whole
// serving loop.
void setPatience(int socket) {
  const timeval patience{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
}

}  // namespace

ControlSocket::ControlSocket(std::string path) : path_(std::move(path)) {
  const sockaddr_un address = socketAddress(path_);
  struct stat existing {};
  // lstat does not follow links, so a symbolic link to a socket counts as another file and is left
  // alone.
  if (::lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      throw std::runtime_error("control socket: " + path_ + " exists and is no socket");
    ::unlink(path_.c_str());
  }
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) failStep("control socket", errno);
  // Only the owner may change the segment: the socket is made without group or other rights.
  const mode_t previous = ::umask(0077);
  const int bound = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(previous);
  if (bound != 0 || ::listen(listener_, 8) != 0) {
    // listen runs only after a successful bind, so errno belongs to it only then.
    const int error = bound != 0 ? bindError : errno;
    ::close(listener_);
    failStep("control socket " + path_, error);
  }
}

ControlSocket::~ControlSocket() {
  ::close(listener_);
  ::unlink(path_.c_str());
}

void ControlSocket::serveOne(const Handler& handler) {
  const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) {
    std::perror("wbusim: control accept");
    return;
  }
  setPatience(connection);
  const std::string command = readLine(connection);
  // An empty line, or none at all, gets no answer, which sendControlCommand reports as an error. A
  // failed write is ignored: the client has gone. The answer must hold no line feed of its own, as
  // the client stops reading at the first.
  if (!command.empty()) writeAll(connection, handler(command) + "\n");
  ::close(connection);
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
  // Longer than the one second for which a silent client ahead of this one can keep the server
  // waiting.
  const timeval patience{10, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (!writeAll(socket, std::string(command) + "\n")) {
    const int error = errno;
    ::close(socket);
    failStep("send", error);
  }
  const std::string answer = readLine(socket);
  ::close(socket);
  if (answer.empty()) throw std::runtime_error("no answer from " + path);
  return answer;
}

}  // namespace wbu::sim
