#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A bridge's configuration: text values by path, and what the bridge accepts for each.
namespace wbu::sim {

// Values by "section/group/name".
using Settings = std::map<std::string, std::string, std::less<>>;

namespace paths {
inline constexpr std::string_view kEssid = "lan0/hardware/ESSID";
inline constexpr std::string_view kOperatingMode = "lan0/hardware/operating mode";
inline constexpr std::string_view kMediumReservation = "lan0/hardware/medium reservation";
inline constexpr std::string_view kTransmitRate = "lan0/hardware/transmit rate";
inline constexpr std::string_view kAntennaDiversity = "lan0/hardware/antenna diversity";
inline constexpr std::string_view kChannel = "lan0/hardware/channel";
inline constexpr std::string_view kMacAddress = "lan0/hardware/mac address";
inline constexpr std::string_view kEnableEncryption = "lan0/hardware/enable encryption";
inline constexpr std::string_view kStationName = "lan0/hardware/station name";
inline constexpr std::string_view kIpAddress = "lan0/ip/ip address";
inline constexpr std::string_view kNetmask = "lan0/ip/netmask";
inline constexpr std::string_view kGateway = "lan0/ip/gateway";
inline constexpr std::string_view kBroadcast = "lan0/ip/broadcast";
inline constexpr std::string_view kRoute = "lan0/ip/route";
inline constexpr std::string_view kTransmitKey = "lan0/encryption/transmit key";
inline constexpr std::string_view kPassword = "system/configure/password";
// Key 1 to 4.
std::string encryptionKey(int number);
}  // namespace paths

inline constexpr int kChannelCount = 14;
inline constexpr std::size_t kMaxNameLength = 32;      // ESSID and station name
inline constexpr std::size_t kMaxPasswordLength = 15;  // what a written password may hold
inline constexpr int kMaxMediumReservation = 1528;

// The radio channels a bridge may use: bit 0 is channel 1, bit 13 channel 14.
struct ChannelMap {
  std::uint16_t bits = 0;

  static constexpr std::uint16_t kAllChannels = (1u << kChannelCount) - 1;
  static ChannelMap firstChannels(int count) { return {static_cast<std::uint16_t>((1u << count) - 1)}; }

  bool valid() const { return bits != 0 && (bits & ~kAllChannels) == 0; }
  bool has(int channel) const {
    return channel >= 1 && channel <= kChannelCount && (bits >> (channel - 1)) & 1u;
  }
  int lowest() const;
  int count() const;
  // "1 to 13", or the channels one by one where they are not a run: "1 6 11".
  std::string describe() const;
};

bool isKnownPath(std::string_view path);

// Why a bridge with this channel map refuses the value at this known path; nothing when it
// takes it.
std::optional<std::string> valueProblem(std::string_view path, std::string_view value, ChannelMap channels);

}  // namespace wbu::sim
