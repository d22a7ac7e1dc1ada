#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/codes.h"
#include "session/session.h"

// Unit-wide requests: the password test, restart, factory defaults, logs, signal statistics
// and the channel map.
namespace wbu::device {

// Whether the bridge refuses the password: only its explicit refusal counts, so a bridge that
// cannot be reached passes and the next real request fails on its own.
bool refusesPassword(session::Session& session, std::uint32_t deviceId, std::string_view password);

protocol::Status restart(session::Session& session, std::uint32_t deviceId, std::string_view password);
protocol::Status restoreFactoryDefaults(session::Session& session, std::uint32_t deviceId,
                                        std::string_view password);

struct TextRead {
  protocol::Status status = protocol::Status::NoAnswer;
  std::string text;
};
// The event log, roaming log or forward table, as the bridge wrote it.
TextRead readText(session::Session& session, std::uint32_t deviceId, protocol::RequestCode code);
protocol::Status clearEventLog(session::Session& session, std::uint32_t deviceId);

enum class RssiOperation : std::uint8_t { Statistics = 0, Enable = 1, Disable = 2, Clear = 3 };
// The outcome codes of the signal statistics, as the interface reports them.
enum class RssiOutcome : std::int32_t { Accepted = 0, Refused = 1, NoAnswer = 2 };

struct RssiStatistics {
  std::int32_t lastPacket = 0;
  std::int32_t totalCount = 0, totalMin = 0, totalAverage = 0, totalMax = 0;
  std::int32_t windowCount = 0, windowMin = 0, windowAverage = 0, windowMax = 0;
};
struct RssiAnswer {
  RssiOutcome outcome = RssiOutcome::NoAnswer;
  RssiStatistics statistics;  // all zero unless accepted
};
RssiAnswer rssi(session::Session& session, std::uint32_t deviceId, RssiOperation operation);

// The channels a bridge supports: bit 0 is channel 1, bit 13 channel 14. `status` is 0, the
// bridge's refusal, or 130 when no usable answer came.
struct ChannelMap {
  std::uint8_t status = static_cast<std::uint8_t>(protocol::Status::NoAnswer);
  std::uint16_t map = 0;
};
ChannelMap supportedChannels(session::Session& session, std::uint32_t deviceId, std::string_view password);

}  // namespace wbu::device
