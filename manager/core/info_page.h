#pragma once

// The Info page: the bridge's identity and settings as a two-column list, and the signal
// indicator's picture and percentage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component/iwbutalk.h"
#include "core/device_settings.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// The entries of the security list; also what the Info page says of a bridge.
enum class SecurityEntry : int32_t { Open = 0, Wep40 = 1, Wep128 = 2 };

// "no" is open; otherwise key 1's length tells 40-bit (12 characters) from 128-bit.
SecurityEntry securityEntryOf(const DeviceSettings& record);
int32_t securityTextId(SecurityEntry entry);

struct ProgramVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t revision = 0;
};

struct InfoRow {
  std::string property;
  std::string value;
  bool heading = false;
};

// The fifteen rows, from the record. Like the page, it trims the spaces around the record's
// TransmitRate, which Apply then compares with.
std::vector<InfoRow> infoRows(DeviceSettings& record, const TextLookup& GetText, const ProgramVersion& version);

// "1 2 5 11" as "1 Mbps / 2 Mbps / 5.5 Mbps / 11 Mbps".
std::string transmitRateDisplay(std::string_view transmitRate);
// "Disabled", or "Enabled. (Threshold = 1528 bytes)".
std::string mediumReservationDisplay(std::string_view mediumReservation, const TextLookup& GetText);

inline constexpr int32_t kNoSignalPicture = 6;

struct SignalIndicator {
  int32_t picture = kNoSignalPicture;  // 1 strongest to 5 weakest, 6 no signal or no reading
  std::optional<std::string> label;     // nothing: the percentage label keeps its text
};

// One reading of GetRSSI_GetStats: its result and its last-packet RSSI (a percentage).
SignalIndicator signalIndicator(INT result, INT lastPacketRssi);

std::string trimmedSpaces(std::string_view text);

}  // namespace wbu::manager
