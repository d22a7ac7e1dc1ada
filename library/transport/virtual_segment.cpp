#include "transport/virtual_segment.h"

#include <algorithm>
#include <cerrno>

namespace wbu::transport {

class VirtualSegment::Port final : public Transport {
 public:
  // The flag stays set for the port's whole life, so a second open fails until this port is
  // destroyed.
  explicit Port(VirtualSegment& segment) : segment_(segment) { segment_.portOpen_ = true; }
  ~Port() override { segment_.portOpen_ = false; }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  int send(std::span<const std::uint8_t> datagram) override { return segment_.send(datagram); }
  ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) override {
    return segment_.receive(timeout, buffer);
  }
  Micros now() const override { return segment_.now(); }

 private:
  VirtualSegment& segment_;
};

class VirtualSegment::VirtualNetwork final : public Network {
 public:
  explicit VirtualNetwork(VirtualSegment& segment) : segment_(segment) {}

  OpenResult open(Diagnostics& diagnostics) override {
    OpenResult result;
    result.outcome = segment_.openOutcome_;
    if (result.outcome == OpenResult::Outcome::SocketFailed) {
      reportError(diagnostics, "socket", EMFILE);
      return result;
    }
    // One workstation end at a time, as one port can be bound only once.
    if (segment_.portOpen_) {
      reportError(diagnostics, "bind", EADDRINUSE);
      result.outcome = OpenResult::Outcome::SocketFailed;
      return result;
    }
    // HostAddressUnavailable leaves here without a report, after the port check, just as the
    // socket files bind before they look up the host's address.
    if (result.outcome != OpenResult::Outcome::Opened) return result;
    result.transport = std::make_unique<Port>(segment_);
    result.hostAddress = segment_.options_.hostAddress;
    return result;
  }

 private:
  VirtualSegment& segment_;
};

VirtualSegment::ResponderId VirtualSegment::attach(Responder responder) {
  const ResponderId id = nextResponderId_++;
  responders_.emplace(id, std::move(responder));
  return id;
}

void VirtualSegment::detach(ResponderId id) { responders_.erase(id); }

void VirtualSegment::deliverAt(Micros when, std::vector<std::uint8_t> datagram,
                               std::optional<SocketAddress> sender) {
  enqueue(when, std::move(datagram), sender);
}

void VirtualSegment::failNextReceives(int count, ReceiveResult::Outcome outcome, int error) {
  for (int i = 0; i < count; ++i) injectedFailures_.push_back({outcome, 0, error});
}

std::unique_ptr<Network> VirtualSegment::network() { return std::make_unique<VirtualNetwork>(*this); }

void VirtualSegment::enqueue(Micros when, std::vector<std::uint8_t> datagram,
                             std::optional<SocketAddress> sender) {
  // After any equal keys: order of sending is kept.
  pending_.emplace(when, Pending{std::move(datagram), sender.value_or(options_.bridgeSide)});
}

int VirtualSegment::send(std::span<const std::uint8_t> datagram) {
  if (sendError_ != 0) return sendError_;
  sent_.emplace_back(datagram.begin(), datagram.end());
  const Micros now = clock_.now();
  // Only the protocol's own endpoint loops back, where the host port is the bridge port.
  if (options_.loopsBackOwnDatagrams)
    enqueue(now, sent_.back(), SocketAddress{options_.hostAddress, options_.bridgeSide.port});
  for (auto& [id, responder] : responders_) {
    for (TimedDatagram& reply : responder(datagram, now))
      enqueue(now + reply.delay, std::move(reply.bytes), reply.sender);
  }
  return 0;
}

ReceiveResult VirtualSegment::receive(Micros timeout, std::span<std::uint8_t> buffer) {
  if (!injectedFailures_.empty()) {
    const ReceiveResult failure = injectedFailures_.front();
    injectedFailures_.pop_front();
    return failure;
  }
  const Micros deadline = clock_.now() + timeout;
  if (pending_.empty() || pending_.begin()->first > deadline) {
    clock_.advanceTo(deadline);
    return {ReceiveResult::Outcome::TimedOut, 0, 0};
  }
  auto next = pending_.begin();
  clock_.advanceTo(next->first);
  const Pending& arrived = next->second;
  const std::size_t length = std::min(buffer.size(), arrived.bytes.size());
  std::copy_n(arrived.bytes.begin(), length, buffer.begin());
  const SocketAddress sender = arrived.sender;
  pending_.erase(next);
  return {ReceiveResult::Outcome::Datagram, length, 0, sender};
}

}  // namespace wbu::transport
