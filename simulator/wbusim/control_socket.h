#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace wbu::sim {

// The control channel of a running wbusim: a UNIX stream socket that only its owner may use.
// Each connection carries one command line and gets one answer line.
class ControlSocket {
 public:
  using Handler = std::function<std::string(std::string_view command)>;

  // Throws std::runtime_error naming the step that failed. An existing socket at the path
  // (one left by a wbusim that was killed) is replaced; any other file there is an error.
  explicit ControlSocket(std::string path);
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

  int descriptor() const { return listener_; }
  // Takes one waiting connection, reads its line (a client gets one second to send it) and
  // writes the handler's answer and a line feed.
  void serveOne(const Handler& handler);

 private:
  std::string path_;
  int listener_ = -1;
};

// The client's end: sends one command line to the socket at path and returns the answer line.
// Throws std::runtime_error naming the step that failed.
std::string sendControlCommand(const std::string& path, std::string_view command);

}  // namespace wbu::sim
