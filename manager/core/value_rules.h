#pragma once

// The configuration dialog's input rules for a value given whole, as wbu set takes it: the text
// is accepted when the dialog's controls could hold it and Apply would write it, and becomes the
// text Apply would write; otherwise the refusal carries the dialog's own message.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/input_refusal.h"

namespace wbu::manager {

enum class ConfigValue : uint8_t {
  StationName,
  Essid,
  Channel,
  IpAddress,
  Netmask,
  Gateway,
  EncryptionStatus,
  TransmitKey,
  WepKey,
  TransmitRate,
  MediumReservation,
};

inline constexpr std::size_t kNameLength = 32;  // station name and WLAN service area, in characters

std::variant<std::string, InputRefusal> checkConfigValue(ConfigValue value, std::string_view text);

}  // namespace wbu::manager
