#include "session/scan.h"

#include <array>
#include <new>

#include "protocol/serial_id.h"

namespace wbu::session {

protocol::DiscoveryVerdict admission(const protocol::DeviceTable& table,
                                     const protocol::DeviceRecord& record) {
  if (protocol::deriveIdFromSerial(record.serialNumber) != record.id)
    return protocol::DiscoveryVerdict::SerialMismatch;
  if (table.containsId(record.id)) return protocol::DiscoveryVerdict::IdAlreadySeen;
  return protocol::DiscoveryVerdict::Accepted;
}

protocol::Status discoveryPass(Session& session, protocol::DeviceTable& table,
                               const DiscoveryObserver& observe) {
  // A request that cannot be sent is reported there and no more: only the receive decides the
  // pass, so a pass still waits out its silence and lists whatever answers.
  session.sendDiscovery();
  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  for (;;) {
    const Session::Received received = session.receive(kDiscoverySilence, buffer);
    if (received.outcome == Session::Received::Outcome::TimedOut) return protocol::Status::Success;
    if (received.outcome == Session::Received::Outcome::Failed) return protocol::Status::ReceiveFailed;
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
      return protocol::Status::OutOfMemory;
    }
  }
}

protocol::Status scan(Session& session, protocol::DeviceTable& table) {
  table.clear();
  for (int pass = 0; pass < kDiscoveryPasses; ++pass) {
    if (const protocol::Status status = discoveryPass(session, table); status != protocol::Status::Success) {
      return status;
    }
  }
  return protocol::Status::Success;
}

}  // namespace wbu::session
