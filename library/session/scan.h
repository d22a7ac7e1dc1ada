#pragma once

#include <functional>
#include <span>

#include "protocol/codes.h"
#include "protocol/device_table.h"
#include "session/session.h"

namespace wbu::session {

inline constexpr int kDiscoveryPasses = 3;
inline constexpr Micros kDiscoverySilence{2000000};

// One datagram a discovery pass heard and what the pass made of it: the reading's verdict, or the
// table's once the reading is an answer. Lives only for the call of the observer.
struct HeardDatagram {
  std::span<const std::uint8_t> datagram;
  const protocol::AnswerReading& reading;
  protocol::DiscoveryVerdict verdict;
};
using DiscoveryObserver = std::function<void(const HeardDatagram&)>;

// Empties the table and fills it from three discovery passes, each lasting until the segment
// has been silent for two seconds. Success, or the status of the pass that failed; the devices
// found before a failure stay in the table.
protocol::Status scan(Session& session, protocol::DeviceTable& table);

// One pass: adds the bridges that answer and are not yet in the table. `observe`, when given,
// hears every datagram with its verdict before an accepted record joins the table.
protocol::Status discoveryPass(Session& session, protocol::DeviceTable& table,
                               const DiscoveryObserver& observe = {});

// Whether an answer's record may join the table: Accepted for a genuine serial number and a new
// id, else the reason it may not.
protocol::DiscoveryVerdict admission(const protocol::DeviceTable& table,
                                     const protocol::DeviceRecord& record);

}  // namespace wbu::session
