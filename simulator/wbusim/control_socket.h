#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbu::sim {

// The control channel of a running wbusim: a UNIX stream socket that only its owner may use
// (mode 0600). Each connection carries one command line and gets one answer line. It is served
// on the thread that answers the bridges' datagrams, so nothing here ever waits on a client:
// a client that sends its command a byte at a time holds up no one, and one that has not sent
// the whole command and taken the whole answer within kPatience is cut off.
class ControlSocket {
 public:
  using Handler = std::function<std::string(std::string_view command)>;
  using Time = std::chrono::microseconds;  // on the clock the caller serves by

  static constexpr Time kPatience = std::chrono::seconds(5);
  static constexpr std::size_t kMaxCommand = 64 * 1024;
  static constexpr std::size_t kMaxConnections = 16;  // more are refused at once

  // Throws std::runtime_error naming the step that failed. An existing socket at the path
  // (one left by a wbusim that was killed) is replaced; any other file there is an error.
  explicit ControlSocket(std::string path);
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

  // What to poll for: new connections, commands still arriving, answers still to go out.
  void addPollDescriptors(std::vector<pollfd>& descriptors) const;
  // When the oldest open connection runs out of patience; nothing when none is open.
  std::optional<Time> nextDeadline() const;
  // Takes waiting connections, reads what has arrived, answers each command whose line is
  // complete (or whose client has finished sending), writes what the clients can take, and
  // closes connections that are done or past their deadline. Never waits.
  void serve(const Handler& handler, Time now);

  std::size_t openConnections() const { return connections_.size(); }

 private:
  struct Connection {
    int descriptor = -1;
    Time deadline{};
    std::string command;    // received so far, until the line is complete
    bool answered = false;  // the handler has run (or the command was refused)
    std::string answer;     // what is still to be written
  };

  // False when the connection is finished with and should be closed.
  static bool advance(Connection& connection, const Handler& handler);
  void acceptWaiting(Time now);

  std::string path_;
  int listener_ = -1;
  std::vector<Connection> connections_;
};

// The client's end: sends one command line to the socket at path and returns the answer line.
// Throws std::runtime_error naming the step that failed.
std::string sendControlCommand(const std::string& path, std::string_view command);

}  // namespace wbu::sim
