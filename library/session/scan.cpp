#include "session/scan.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>

#include "protocol/serial_id.h"

namespace wbu::session {
namespace {

// Who sent the datagrams of one pass, for naming the busiest when the pass is cut short.
class Senders {
 public:
  void heard(const transport::SocketAddress& sender) {
    Count& count = counts_[sender];
    ++count.datagrams;
    count.lastHeard = ++heard_;
  }

  // Only after a datagram: a pass that heard none ended in silence.
  CutShort cutShort() const {
    const auto busiest =
        std::max_element(counts_.begin(), counts_.end(), [](const auto& left, const auto& right) {
          return std::pair(left.second.datagrams, left.second.lastHeard) <
                 std::pair(right.second.datagrams, right.second.lastHeard);
        });
    return {busiest->first, busiest->second.datagrams, heard_};
  }

 private:
  struct Count {
    std::size_t datagrams = 0;
    std::size_t lastHeard = 0;
  };
  std::map<transport::SocketAddress, Count> counts_;
  std::size_t heard_ = 0;
};

std::string seconds(Micros duration) { return std::to_string(duration.count() / 1000000) + " s"; }

}  // namespace

std::string cutShortText(const CutShort& cutShort) {
  return "discovery pass cut short after " + seconds(kDiscoveryPassBound) +
         ": the segment was never silent for " + seconds(kDiscoverySilence) + "; most datagrams came from " +
         transport::socketAddressText(cutShort.busiest) + " (" + std::to_string(cutShort.fromBusiest) +
         " of " + std::to_string(cutShort.heard) + ")";
}

protocol::DiscoveryVerdict admission(const protocol::DeviceTable& table,
                                     const protocol::DeviceRecord& record) {
  if (protocol::deriveIdFromSerial(record.serialNumber) != record.id)
    return protocol::DiscoveryVerdict::SerialMismatch;
  if (table.containsId(record.id)) return protocol::DiscoveryVerdict::IdAlreadySeen;
  return protocol::DiscoveryVerdict::Accepted;
}

PassResult discoveryPass(Session& session, protocol::DeviceTable& table, const DiscoveryObserver& observe) {
  // A request that cannot be sent is reported there and no more: only the receive decides the
  // pass, so a pass still waits out its silence and lists whatever answers.
  session.sendDiscovery();
  const Micros bound = session.now() + kDiscoveryPassBound;
  Senders senders;
  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  for (;;) {
    // The last wait is cut to the bound; only a full one is the silence that ends a pass.
    const Micros wait = std::min(kDiscoverySilence, bound - session.now());
    const Session::Received received = wait > Micros::zero()
                                           ? session.receive(wait, buffer)
                                           : Session::Received{Session::Received::Outcome::TimedOut, 0, {}};
    if (received.outcome == Session::Received::Outcome::Failed) return {protocol::Status::ReceiveFailed, {}};
    if (received.outcome == Session::Received::Outcome::TimedOut) {
      if (wait == kDiscoverySilence) return {};
      const CutShort cutShort = senders.cutShort();
      session.diagnostics().toStandardError(cutShortText(cutShort) + "\n");
      return {protocol::Status::Success, cutShort};
    }
    senders.heard(received.sender);
    const auto datagram = std::span<const std::uint8_t>(buffer).first(received.length);
    protocol::AnswerReading reading = protocol::readDiscoveryAnswer(datagram);
    const protocol::DiscoveryVerdict verdict = reading.verdict == protocol::DiscoveryVerdict::Accepted
                                                   ? admission(table, *reading.record)
                                                   : reading.verdict;
    if (observe) observe({datagram, reading, verdict});
    if (verdict != protocol::DiscoveryVerdict::Accepted) continue;
    try {
      table.insert(std::move(*reading.record));
    } catch (const std::bad_alloc&) {
      return {protocol::Status::OutOfMemory, {}};
    }
  }
}

protocol::Status scan(Session& session, protocol::DeviceTable& table) {
  table.clear();
  for (int pass = 0; pass < kDiscoveryPasses; ++pass) {
    if (const PassResult result = discoveryPass(session, table); result.status != protocol::Status::Success) {
      return result.status;
    }
  }
  return protocol::Status::Success;
}

}  // namespace wbu::session
