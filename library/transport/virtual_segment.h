#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "transport/transport.h"

namespace wbu::transport {

// Time on a virtual segment. It moves only when the workstation waits, so a fifteen-second
// silence costs no wall time.
class VirtualClock {
 public:
  Micros now() const { return now_; }
  void advanceTo(Micros when) {
    if (when > now_) now_ = when;
  }

 private:
  Micros now_{0};
};

struct TimedDatagram {
  std::vector<std::uint8_t> bytes;
  Micros delay{0};                        // after the datagram that caused it
  std::optional<SocketAddress> sender{};  // the segment's bridge side when not given
};

// A party on the bridge side: it hears every datagram the workstation sends and answers with
// datagrams that reach the workstation after their delays.
using Responder =
    std::function<std::vector<TimedDatagram>(std::span<const std::uint8_t> datagram, Micros now)>;

// An in-process segment between one workstation end and any number of responders.
class VirtualSegment {
 public:
  struct Options {
    std::uint32_t hostAddress = 0xC0A8010A;  // 192.168.1.10
    // On the protocol's own endpoint the workstation hears its own broadcasts.
    bool loopsBackOwnDatagrams = false;
    // Where a datagram comes from when it names no sender of its own.
    SocketAddress bridgeSide{0xC0A80114, 20035};  // 192.168.1.20
  };

  VirtualSegment() : VirtualSegment(Options{}) {}
  explicit VirtualSegment(Options options) : options_(options) {}

  VirtualClock& clock() { return clock_; }
  Micros now() const { return clock_.now(); }

  using ResponderId = int;
  ResponderId attach(Responder responder);
  void detach(ResponderId id);

  // Foreign traffic: a datagram that reaches the workstation at the given time.
  void deliverAt(Micros when, std::vector<std::uint8_t> datagram,
                 std::optional<SocketAddress> sender = std::nullopt);

  // Faults of the workstation's own socket.
  void failNextReceives(int count, ReceiveResult::Outcome outcome, int error);
  void failSends(int error) { sendError_ = error; }
  void failOpen(OpenResult::Outcome outcome) { openOutcome_ = outcome; }

  // Every datagram the workstation has sent, in order.
  const std::vector<std::vector<std::uint8_t>>& sent() const { return sent_; }

  // The workstation's view of the segment. The segment must outlive it and what it opens.
  std::unique_ptr<Network> network();

 private:
  class Port;
  class VirtualNetwork;
  friend class Port;
  friend class VirtualNetwork;

  int send(std::span<const std::uint8_t> datagram);
  ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer);
  struct Pending {
    std::vector<std::uint8_t> bytes;
    SocketAddress sender;
  };
  void enqueue(Micros when, std::vector<std::uint8_t> datagram, std::optional<SocketAddress> sender);

  Options options_;
  VirtualClock clock_;
  std::map<ResponderId, Responder> responders_;
  ResponderId nextResponderId_ = 0;
  // Pending datagrams by arrival time; equal times keep their order of sending.
  std::multimap<Micros, Pending> pending_;
  std::deque<ReceiveResult> injectedFailures_;
  int sendError_ = 0;
  OpenResult::Outcome openOutcome_ = OpenResult::Outcome::Opened;
  bool portOpen_ = false;
  std::vector<std::vector<std::uint8_t>> sent_;
};

}  // namespace wbu::transport
