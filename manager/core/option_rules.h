#pragma once

// The Options page: transmit rates, medium reservation (the RTS threshold) and the channel list,
// filled from a bridge's values and turned back into the values Apply writes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbu::manager {

// chkTxRate(0) to chkTxRate(3): 11, 5.5, 2 and 1 Mbps, in this order.
using TxRateBoxes = std::array<bool, 4>;

// The rate codes of the boxes, in the boxes' order.
inline constexpr std::array<std::string_view, 4> kTxRateCodes{"11", "5", "2", "1"};

inline constexpr int32_t kHighestRtsThreshold = 1528;
inline constexpr std::size_t kRtsThresholdLength = 4;

// The boxes a TransmitRate text ticks: each space-separated token's number ticks the box of that
// rate code; any other number ticks nothing.
TxRateBoxes ticksFromTransmitRate(std::string_view transmitRate);

// The rate codes of the ticked boxes in ascending order, separated by single spaces ("1 2 5 11");
// empty when none is ticked.
std::string transmitRateText(const TxRateBoxes& ticks);

struct ReservationControls {
  bool on = false;        // chkRTS
  std::string threshold;  // txtRTS
};
ReservationControls reservationFromRecord(std::string_view mediumReservation);

// What Apply writes: "none" when off, else the decimal form of the threshold's number.
std::string mediumReservationValue(const ReservationControls& controls);

// txtRTS keeps Backspace and digits only.
bool rtsKeyAccepted(int32_t key);

// What txtRTS holds once the focus leaves it: its number, held to 0-1528.
std::string normalisedThreshold(std::string_view text);

struct ChannelList {
  std::vector<std::string> entries;     // the supported channels, ascending
  std::optional<std::size_t> selected;  // the entry the list shows selected
};

// The channels a ChannelMap offers (bit n: channel n + 1, channels 1-14). The bridge's channel
// selects the last entry added up to it: its own entry when the map offers it, else the highest
// one below; nothing for a channel above 14 or an empty map.
ChannelList channelListFromMap(int32_t channelMap, std::string_view channel);

}  // namespace wbu::manager
