#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "protocol/codes.h"
#include "protocol/device_table.h"
#include "session/session.h"

namespace wbu::session {

inline constexpr int kDiscoveryPasses = 3;
inline constexpr Micros kDiscoverySilence{2000000};
// However busy the segment, a pass ends this long after its request: one device that sends more
// often than the silence lasts would keep it open for ever.
inline constexpr Micros kDiscoveryPassBound{10000000};

// One datagram a discovery pass heard and what the pass made of it: the reading's verdict, or the
// table's once the reading is an answer. Lives only for the call of the observer.
struct HeardDatagram {
  std::span<const std::uint8_t> datagram;
  const protocol::AnswerReading& reading;
  protocol::DiscoveryVerdict verdict;
};
using DiscoveryObserver = std::function<void(const HeardDatagram&)>;

// A pass that reached its bound before the segment fell silent, and who kept it busy: the sender
// heard most often (of those heard equally often, the one heard last).
struct CutShort {
  transport::SocketAddress busiest;
  std::size_t fromBusiest = 0;
  std::size_t heard = 0;  // every datagram of the pass
};

// "discovery pass cut short after 10 s: the segment was never silent for 2 s; most datagrams came
// from 10.0.0.7:20035 (9 of 10)"
std::string cutShortText(const CutShort& cutShort);

struct PassResult {
  protocol::Status status = protocol::Status::Success;
  std::optional<CutShort> cutShort;  // set when the bound ended a pass that succeeded
};

// Empties the table and fills it from three discovery passes, each lasting until the segment
// has been silent for two seconds or its bound is reached. Success, or the status of the pass that
// failed; the devices found before a failure stay in the table.
protocol::Status scan(Session& session, protocol::DeviceTable& table);

// One pass: adds the bridges that answer and are not yet in the table. `observe`, when given,
// hears every datagram with its verdict before an accepted record joins the table. A pass cut
// short says so once on standard error.
PassResult discoveryPass(Session& session, protocol::DeviceTable& table,
                         const DiscoveryObserver& observe = {});

// Whether an answer's record may join the table: Accepted for a genuine serial number and a new
// id, else the reason it may not.
protocol::DiscoveryVerdict admission(const protocol::DeviceTable& table,
                                     const protocol::DeviceRecord& record);

}  // namespace wbu::session
