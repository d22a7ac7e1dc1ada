#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "protocol/codes.h"
#include "protocol/packet.h"
#include "transport/virtual_segment.h"

namespace wbu::testing {

// What a faulty link does to the datagrams that cross it. Every share is drawn from one seeded
// generator, so a run repeats exactly.
struct LinkFaults {
  double dropRequests = 0.0;  // share of the workstation's datagrams the bridges never hear
  double dropReplies = 0.0;   // share of the bridges' datagrams the workstation never hears
  transport::Micros delay{0};
  bool duplicate = false;  // every reply arrives twice
  double holdBack = 0.0;   // share of replies that arrive after the replies to the next request
  // Applied to replies of `kind` only (all kinds when unset).
  std::optional<std::uint8_t> kind{};
  std::optional<std::size_t> truncateTo{};
  std::optional<std::size_t> flipByte{};  // offset of a byte inverted
  // Datagrams that reach the workstation ahead of each reply.
  bool foreignDevice = false;  // the same reply from another device id
  bool otherKinds = false;     // the same reply as every other packet kind
  bool runts = false;          // an empty datagram and one too short for a header
  bool staleData = false;      // the previous data reply of the same bridge, again
};

// A request the workstation sent, as the link saw it.
struct SentRequest {
  transport::Micros at{0};
  std::uint8_t kind = 0;
  std::uint8_t code = 0;  // the request code, of control and data requests
};

// Sits between the workstation and the responders it wraps, breaking the traffic in both
// directions as `faults` says. Faults can be changed between calls.
class FaultyLink {
 public:
  explicit FaultyLink(transport::Responder inner, std::uint32_t seed = 1)
      : inner_(std::move(inner)), random_(seed) {}

  LinkFaults faults;
  static constexpr std::uint32_t kForeignId = 0x7ABCDEF1;

  transport::Responder responder() {
    return [this](std::span<const std::uint8_t> datagram, transport::Micros now) {
      return carry(datagram, now);
    };
  }

  const std::vector<SentRequest>& requests() const { return requests_; }
  // Bridge ids whose discovery answers reached the workstation, the link's own copies aside.
  const std::set<std::uint32_t>& discoveryAnswersDelivered() const { return discoveryAnswers_; }
  // Datagrams the link put ahead of the bridges' replies, and datagrams it lost either way.
  int injected() const { return injected_; }
  int lost() const { return lost_; }
  void forget() {
    requests_.clear();
    discoveryAnswers_.clear();
    injected_ = lost_ = 0;
  }

 private:
  static constexpr std::size_t kSrcIdOffset = 8;
  static constexpr std::size_t kKindOffset = 20;

  std::vector<transport::TimedDatagram> carry(std::span<const std::uint8_t> datagram, transport::Micros now) {
    record(datagram, now);
    std::vector<transport::TimedDatagram> out;
    for (transport::TimedDatagram& held : held_) out.push_back({std::move(held.bytes), transport::Micros{0}});
    held_.clear();
    if (lose(faults.dropRequests)) return out;
    for (transport::TimedDatagram& reply : inner_(datagram, now)) {
      if (lose(faults.dropReplies)) continue;
      reply.delay += faults.delay;
      if (applies(reply.bytes)) breakReply(reply, out);
      const bool hold = chance(faults.holdBack);
      const int copies = faults.duplicate ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) (hold ? held_ : out).push_back(reply);
    }
    for (const transport::TimedDatagram& delivered : out) noteDelivery(delivered.bytes);
    return out;
  }

  void record(std::span<const std::uint8_t> datagram, transport::Micros now) {
    const auto packet = protocol::PacketView::read(datagram);
    if (!packet) return;
    const bool control = packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL);
    requests_.push_back({now, packet->kind, control ? packet->detail : packet->kind});
  }

  bool applies(const std::vector<std::uint8_t>& bytes) const {
    return !faults.kind || (bytes.size() > kKindOffset && bytes[kKindOffset] == *faults.kind);
  }

  // Cuts or flips the reply, and puts the foreign datagrams it draws ahead of it.
  void breakReply(transport::TimedDatagram& reply, std::vector<transport::TimedDatagram>& out) {
    const auto packet = protocol::PacketView::read(reply.bytes);
    const bool dataReply =
        packet && packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_DATA_REPLY);
    const auto inject = [&](std::vector<std::uint8_t> bytes) {
      out.push_back({std::move(bytes), reply.delay});
      ++injected_;
    };
    if (faults.foreignDevice && packet) {
      std::vector<std::uint8_t> foreign = reply.bytes;
      protocol::putBe32(foreign, kSrcIdOffset, kForeignId);
      inject(std::move(foreign));
    }
    if (faults.otherKinds && packet) {
      for (const auto kind : {protocol::PacketKind::KIND_CONTROL, protocol::PacketKind::KIND_CONTROL_REPLY,
                              protocol::PacketKind::KIND_DATA_REPLY, protocol::PacketKind::KIND_DISCOVERY}) {
        if (static_cast<std::uint8_t>(kind) == packet->kind) continue;
        std::vector<std::uint8_t> other = reply.bytes;
        other[kKindOffset] = static_cast<std::uint8_t>(kind);
        inject(std::move(other));
      }
    }
    if (faults.runts) {
      inject({});
      inject(std::vector<std::uint8_t>(reply.bytes.begin(),
                                       reply.bytes.begin() + std::min<std::size_t>(23, reply.bytes.size())));
    }
    if (faults.staleData && dataReply) {
      if (const auto stale = lastDataReply_.find(packet->srcId); stale != lastDataReply_.end())
        inject(stale->second);
    }
    if (dataReply) lastDataReply_[packet->srcId] = reply.bytes;
    if (faults.truncateTo && reply.bytes.size() > *faults.truncateTo) reply.bytes.resize(*faults.truncateTo);
    if (faults.flipByte && *faults.flipByte < reply.bytes.size()) reply.bytes[*faults.flipByte] ^= 0xFF;
  }

  void noteDelivery(const std::vector<std::uint8_t>& bytes) {
    const auto packet = protocol::PacketView::read(bytes);
    if (packet && packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_DISCOVERY) &&
        packet->srcId != kForeignId) {
      discoveryAnswers_.insert(packet->srcId);
    }
  }

  bool lose(double share) {
    const bool lost = chance(share);
    lost_ += lost ? 1 : 0;
    return lost;
  }
  bool chance(double share) {
    return share > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < share;
  }

  transport::Responder inner_;
  std::mt19937 random_;
  std::vector<transport::TimedDatagram> held_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> lastDataReply_;
  std::vector<SentRequest> requests_;
  std::set<std::uint32_t> discoveryAnswers_;
  int injected_ = 0;
  int lost_ = 0;
};

}  // namespace wbu::testing
