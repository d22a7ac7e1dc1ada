#include "session/session.h"

#include <algorithm>
#include <cerrno>

namespace wbu::session {
namespace {

using protocol::PacketView;
using transport::ReceiveResult;

constexpr int kReceivePasses = 10;
// 150 attempts of 100 ms make at most about 15 seconds of waiting, the same as the data budget.
constexpr int kControlAttempts = 150;
constexpr Micros kControlTimeout{100000};
constexpr Micros kDataBudget{15000000};

}  // namespace

Session::OpenOutcome Session::open() {
  transport::OpenResult opened = network_.open(diagnostics_);
  switch (opened.outcome) {
    case transport::OpenResult::Outcome::Opened:
      transport_ = std::move(opened.transport);
      // Clearing the top bit turns 0xC0A80105 into 0x40A80105 and means that the host id can never
      // equal kAllDevices.
      hostId_ = opened.hostAddress & 0x7FFFFFFFu;
      return OpenOutcome::Opened;
    case transport::OpenResult::Outcome::HostAddressUnavailable:
      return OpenOutcome::HostAddressUnavailable;
    case transport::OpenResult::Outcome::SocketFailed:
      break;
  }
  return OpenOutcome::SocketFailed;
}

Session::Received Session::receive(Micros timeout, std::span<std::uint8_t, protocol::kMaxDatagram> buffer) {
  if (!transport_) return {Received::Outcome::Failed, 0};
  return receiveBy(transport_->now() + timeout, buffer);
}

Session::Received Session::receiveBy(Micros deadline,
                                     std::span<std::uint8_t, protocol::kMaxDatagram> buffer) {
  // After ten passes without a usable datagram the last pass decides: a zero-length datagram
  // counts as nothing received, a read error as a failure. The passes share one deadline; a bad
  // pass goes back to waiting, and a wait with no time left is a time-out, whatever came before.
  Received last{Received::Outcome::TimedOut, 0};
  for (int pass = 0; pass < kReceivePasses; ++pass) {
    const Micros remaining = deadline - transport_->now();
    if (remaining <= Micros::zero()) return {Received::Outcome::TimedOut, 0};
    const ReceiveResult result = transport_->receive(remaining, buffer);
    switch (result.outcome) {
      case ReceiveResult::Outcome::TimedOut:
        return {Received::Outcome::TimedOut, 0};
      case ReceiveResult::Outcome::WaitFailed:
        transport::reportError(diagnostics_, "select", result.error);
        return {Received::Outcome::Failed, 0};
      case ReceiveResult::Outcome::ReadFailed:
        transport::reportError(diagnostics_, "recvfrom", result.error);
        last = {Received::Outcome::Failed, 0};
        break;
      case ReceiveResult::Outcome::Datagram:
        if (result.length > 0) return {Received::Outcome::Datagram, result.length, result.sender};
        diagnostics_.toStandardError("recvfrom: zero length read\n");
        last = {Received::Outcome::TimedOut, 0};
        break;
    }
  }
  return last;
}

bool Session::sendPacket(std::span<const std::uint8_t> packet) {
  // Without a session there is no socket: the send fails as on a closed one, and says so.
  if (const int error = transport_ ? transport_->send(packet) : EBADF; error != 0) {
    transport::reportError(diagnostics_, "sendto", error);
    return false;
  }
  return true;
}

// Asks the device to accept a request code before any data is sent. The first matching reply
// settles it, whether accepted or refused; only silence leads to another attempt.
Session::ControlOutcome Session::controlPhase(std::uint32_t deviceId, protocol::RequestCode code) {
  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  for (int attempt = 0; attempt < kControlAttempts; ++attempt) {
    if (!sendPacket(protocol::buildControlRequest(deviceId, hostId_, takeSequence(), code))) {
      return ControlOutcome::SendFailed;
    }
    // Ignored datagrams do not end the attempt, nor do they stretch it past its time-out.
    const Micros deadline = transport_->now() + kControlTimeout;
    for (;;) {
      const Received received = receiveBy(deadline, buffer);
      // A receive failure also just ends the attempt here, while in the data phase of exchange it
      // ends the whole exchange.
      if (received.outcome != Received::Outcome::Datagram) break;  // this attempt is over
      const auto datagram = std::span<const std::uint8_t>(buffer).first(received.length);
      const auto packet = PacketView::read(datagram);
      if (!packet || !protocol::isControlReplyFrom(*packet, deviceId)) continue;
      return protocol::isControlReplyAccepted(*packet) ? ControlOutcome::Accepted : ControlOutcome::Refused;
    }
  }
  return ControlOutcome::Silent;
}

// Copies the answer into reply and returns how many bytes were kept. The body is sent again on
// each attempt, so a device whose reply was lost can receive the same request more than once.
Session::Exchanged Session::exchange(std::uint32_t deviceId, protocol::RequestCode code,
                                     std::span<const std::uint8_t> body, Micros timeout,
                                     std::span<std::uint8_t> reply) {
  // Checked before anything is sent. The limit of 1468 plus the 32 bytes before the data fills a
  // datagram of 1500.
  if (body.size() > protocol::kMaxBody) return {Exchanged::Outcome::BodyTooLong, 0};

  // Without a session the first send is what fails.
  switch (controlPhase(deviceId, code)) {
    case ControlOutcome::Accepted:
      break;
    case ControlOutcome::Refused:
      return {Exchanged::Outcome::ControlRefused, 0};
    case ControlOutcome::Silent:
      return {Exchanged::Outcome::NoAnswer, 0};
    case ControlOutcome::SendFailed:
      // sendPacket fails in the same way with and without a transport, so isOpen tells the two
      // cases apart.
      return {isOpen() ? Exchanged::Outcome::SendFailed : Exchanged::Outcome::NotOpen, 0};
  }

  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  // The budget is shared out by time-out: 500 ms gives 30 attempts. A time-out above 15 seconds
  // gives none, and the result is NoAnswer with no data request sent. The lower bound of 1
  // prevents a division by zero.
  const auto attempts = kDataBudget.count() / std::max<Micros::rep>(timeout.count(), 1);
  for (Micros::rep attempt = 0; attempt < attempts; ++attempt) {
    if (!sendPacket(protocol::buildDataRequest(deviceId, hostId_, takeSequence(), code, body))) {
      return {Exchanged::Outcome::SendFailed, 0};
    }
    const Micros deadline = transport_->now() + timeout;
    for (;;) {
      const Received received = receiveBy(deadline, buffer);
      if (received.outcome == Received::Outcome::Failed) return {Exchanged::Outcome::ReceiveFailed, 0};
      if (received.outcome == Received::Outcome::TimedOut) break;
      const auto datagram = std::span<const std::uint8_t>(buffer).first(received.length);
      const auto packet = PacketView::read(datagram);
      // Late control replies and packets from other devices are skipped, and the wait goes on
      // towards the same deadline.
      if (!packet || !protocol::isDataReplyFrom(*packet, deviceId)) continue;
      const auto data = protocol::dataReplyData(datagram);
      // Data beyond the caller's buffer is dropped, and the returned length shows only what was
      // kept.
      const std::size_t kept = std::min(data.size(), reply.size());
      std::copy_n(data.begin(), kept, reply.begin());
      return {Exchanged::Outcome::Answered, kept};
    }
  }
  return {Exchanged::Outcome::NoAnswer, 0};
}

bool Session::sendDiscovery() { return sendPacket(protocol::buildDiscoveryRequest(hostId_, takeSequence())); }

// Wraps exchange with the capacity, time-out and status rule that requestSpec holds for the code.
Reply request(Session& session, std::uint32_t deviceId, protocol::RequestCode code,
              std::span<const std::uint8_t> body) {
  const protocol::RequestSpec& spec = protocol::requestSpec(code);
  Reply reply;
  // The buffer has to be at full capacity before the exchange, because its size limits what is
  // copied; afterwards it shrinks to the bytes received.
  reply.data.resize(spec.capacity);
  const Session::Exchanged exchanged = session.exchange(deviceId, code, body, spec.timeout, reply.data);
  // Every failure of the exchange, including a refused control request or a body that is too long,
  // becomes NoAnswer with empty data.
  if (!exchanged.answered()) {
    reply.data.clear();
    reply.status = protocol::Status::NoAnswer;
    return reply;
  }
  reply.data.resize(exchanged.length);
  // An empty answer has no first byte, so 0 is passed in its place; calling front on an empty
  // vector would be undefined.
  reply.status =
      protocol::statusOf(spec.rule, reply.data.size(), reply.data.empty() ? 0 : reply.data.front());
  return reply;
}

// The zero byte is written even for an empty password, so the rest always starts after a
// terminator.
std::vector<std::uint8_t> passwordBody(std::string_view password, std::span<const std::uint8_t> rest) {
  std::vector<std::uint8_t> body(password.begin(), password.end());
  body.push_back(0);
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

}  // namespace wbu::session
