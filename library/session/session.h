#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "protocol/codes.h"
#include "protocol/packet.h"
#include "transport/transport.h"

namespace wbu::session {

using transport::Micros;

// The library's endpoint: the open transport, the host's id and the sequence numbers, which
// run on for the life of the session object, across closes and opens.
class Session {
 public:
  enum class OpenOutcome { Opened = 0, HostAddressUnavailable = -1, SocketFailed = -2 };

  // One receive: a datagram, a time-out, or the failure of the wait.
  struct Received {
    enum class Outcome { Datagram, TimedOut, Failed };
    Outcome outcome;
    std::size_t length;
    transport::SocketAddress sender{};  // of a datagram
  };

  // The answer to one exchange.
  struct Exchanged {
    enum class Outcome {
      Answered,
      SendFailed,
      ControlRefused,
      NoAnswer,
      ReceiveFailed,
      NotOpen,
      BodyTooLong
    };
    Outcome outcome;
    std::size_t length;  // reply data kept, when answered
    bool answered() const { return outcome == Outcome::Answered; }
  };

  Session(transport::Network& network, transport::Diagnostics& diagnostics)
      : network_(network), diagnostics_(diagnostics) {}

  OpenOutcome open();
  void close() { transport_.reset(); }
  bool isOpen() const { return transport_ != nullptr; }
  std::uint32_t hostId() const { return hostId_; }
  std::uint32_t nextSequence() const { return nextSequence_; }
  transport::Diagnostics& diagnostics() { return diagnostics_; }
  // The open transport's clock, which receive() waits on; zero while no session is open.
  Micros now() const { return transport_ ? transport_->now() : Micros::zero(); }

  // Waits for one datagram of at least one byte; zero-length datagrams and read errors are
  // skipped, at most ten passes in all, all within the one time-out.
  Received receive(Micros timeout, std::span<std::uint8_t, protocol::kMaxDatagram> buffer);

  // A control handshake, then the data request, then its reply copied into `reply` (its size
  // is the capacity).
  Exchanged exchange(std::uint32_t deviceId, protocol::RequestCode code, std::span<const std::uint8_t> body,
                     Micros timeout, std::span<std::uint8_t> reply);

  // Broadcasts one discovery request; false when it cannot be sent.
  bool sendDiscovery();

 private:
  Received receiveBy(Micros deadline, std::span<std::uint8_t, protocol::kMaxDatagram> buffer);
  bool sendPacket(std::span<const std::uint8_t> packet);
  std::uint32_t takeSequence() { return nextSequence_++; }
  enum class ControlOutcome { Accepted, Refused, Silent, SendFailed };
  ControlOutcome controlPhase(std::uint32_t deviceId, protocol::RequestCode code);

  transport::Network& network_;
  transport::Diagnostics& diagnostics_;
  std::unique_ptr<transport::Transport> transport_;
  std::uint32_t hostId_ = 0;
  std::uint32_t nextSequence_ = 0;
};

// A request of the catalogue: its exchange with the catalogue's time-out and capacity, and
// the status that its rule gives. For requests with their own rule the status is that of the
// exchange alone and the caller judges the data.
struct Reply {
  protocol::Status status = protocol::Status::NoAnswer;
  std::vector<std::uint8_t> data;
};
Reply request(Session& session, std::uint32_t deviceId, protocol::RequestCode code,
              std::span<const std::uint8_t> body);

// A body that begins with the password as single-byte text and its terminating zero.
std::vector<std::uint8_t> passwordBody(std::string_view password, std::span<const std::uint8_t> rest = {});

}  // namespace wbu::session
