#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transport/udp_network.h"

namespace wbu::sim {

// The bridges' end of a UDP segment: bound to the bridge port on every address, sending to the
// broadcast address and the host port. It also turns SIGINT and SIGTERM into a wake-up of the
// same wait, so that a stop request never races with the poll.
class PosixSegment {
 public:
  // Throws std::runtime_error naming the step that failed ("bind: Address already in use").
  explicit PosixSegment(const transport::Endpoint& endpoint);
  ~PosixSegment();
  PosixSegment(const PosixSegment&) = delete;
  PosixSegment& operator=(const PosixSegment&) = delete;

  enum class Event { Datagram, TimedOut, StopRequested };
  // Waits for a datagram or a stop request, at most `timeout` when one is given.
  Event wait(std::optional<std::chrono::microseconds> timeout);

  // One datagram; nothing when the read failed (the error is reported on standard error).
  std::optional<std::vector<std::uint8_t>> receive();
  // A datagram that is already waiting; nothing, without a wait, when there is none.
  std::optional<std::vector<std::uint8_t>> receiveWaiting();
  // Reports a failed send on standard error; a lost reply is no reason to stop serving.
  void send(std::span<const std::uint8_t> datagram);

 private:
  std::optional<std::vector<std::uint8_t>> read(int flags);

  int socket_ = -1;
  int stopSignals_ = -1;
  transport::Endpoint endpoint_;
};

}  // namespace wbu::sim
