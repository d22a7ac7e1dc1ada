#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "transport/socket_address.h"

namespace wbu::transport {

using Micros = std::chrono::microseconds;

// One wait for one datagram.
struct ReceiveResult {
  enum class Outcome {
    Datagram,    // `length` bytes arrived (possibly 0)
    TimedOut,    // nothing arrived within the time-out
    WaitFailed,  // waiting for the socket failed; `error` says why
    ReadFailed,  // reading the datagram failed; `error` says why
  };
  Outcome outcome = Outcome::TimedOut;
  std::size_t length = 0;
  int error = 0;  // an errno value; on Winsock, Winsock's error number (WSABASEERR and up)
  SocketAddress sender{};  // of the datagram
};

// The workstation's end of the segment: every datagram goes to the segment's broadcast address
// and bridge port; whatever reaches the host port is received.
class Transport {
 public:
  virtual ~Transport() = default;
  // 0, or the error number of a failed send, as ReceiveResult::error has it.
  virtual int send(std::span<const std::uint8_t> datagram) = 0;
  // Waits up to `timeout` and reads at most buffer.size() bytes of one datagram.
  virtual ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) = 0;
  // A monotonic clock, on the time base that receive() waits in, for deadlines spanning
  // several receives.
  virtual Micros now() const = 0;
};

// Where error reports and notices go. The standard form writes to the process's streams.
class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  virtual void toStandardError(std::string_view text) = 0;
  virtual void toStandardOutput(std::string_view text) = 0;
};

// An error report: the failing step's name, then the system's description of the error.
void reportError(Diagnostics& diagnostics, std::string_view step, int error);

class StandardStreams final : public Diagnostics {
 public:
  void toStandardError(std::string_view text) override;
  void toStandardOutput(std::string_view text) override;
};

// Opens the workstation's end of a segment.
struct OpenResult {
  enum class Outcome { Opened, HostAddressUnavailable, SocketFailed };
  Outcome outcome = Outcome::SocketFailed;
  std::unique_ptr<Transport> transport;  // set when opened
  std::uint32_t hostAddress = 0;         // the host's first IPv4 address, host order
};

class Network {
 public:
  virtual ~Network() = default;
  virtual OpenResult open(Diagnostics& diagnostics) = 0;
};

}  // namespace wbu::transport
