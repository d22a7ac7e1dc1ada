#pragma once

#include "protocol/codes.h"
#include "protocol/device_table.h"
#include "session/session.h"

namespace wbu::session {

inline constexpr int kDiscoveryPasses = 3;
inline constexpr Micros kDiscoverySilence{2000000};

// Empties the table and fills it from three discovery passes, each lasting until the segment
// has been silent for two seconds. Success, or the status of the pass that failed; the devices
// found before a failure stay in the table.
protocol::Status scan(Session& session, protocol::DeviceTable& table);

// One pass: adds the bridges that answer and are not yet in the table.
protocol::Status discoveryPass(Session& session, protocol::DeviceTable& table);

// Whether an answer's record may join the table: a genuine serial number and a new id.
bool admits(const protocol::DeviceTable& table, const protocol::DeviceRecord& record);

}  // namespace wbu::session
