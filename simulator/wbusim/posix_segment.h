#pragma once

#include <poll.h>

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

  enum class Event { Datagram, TimedOut, StopRequested, Watched };
  // Waits for a datagram or a stop request, at most `timeout` when one is given, and for any
  // of the watched descriptors to have an event they ask for.
  Event wait(std::optional<std::chrono::microseconds> timeout, std::span<const pollfd> watched = {});

  // One datagram within 0.1 s, waiting in the receive itself (one system call where a wait and
  // a receive take two), but blind to stop requests; nothing when none came or the read failed
  // (that error is reported on standard error).
  std::optional<std::vector<std::uint8_t>> receive();
  // Reports a failed send on standard error; a lost reply is no reason to stop serving.
  void send(std::span<const std::uint8_t> datagram);

 private:
  int socket_ = -1;
  int stopSignals_ = -1;
  std::vector<pollfd> descriptors_;  // kept between waits for its capacity
  transport::Endpoint endpoint_;
};

}  // namespace wbu::sim
