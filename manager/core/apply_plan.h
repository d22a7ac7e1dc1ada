#pragma once

// Apply: the two pages' controls and the key store checked in a fixed order, then every value
// that differs from what the bridge last reported written in a fixed order, and the unit reset
// so that it takes them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/address_rules.h"
#include "core/device_access.h"
#include "core/info_page.h"
#include "core/input_refusal.h"
#include "core/key_text.h"
#include "core/option_rules.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// What the Network / Security and Options pages hold.
struct ConfigControls {
  std::string essid;
  SecurityEntry security = SecurityEntry::Open;
  std::string stationName;
  AddressBoxes ipAddress;
  AddressBoxes subnetMask;
  AddressBoxes gateway;
  TxRateBoxes rates{};
  ReservationControls reservation;
  std::optional<std::string> channel;  // the selected channel entry; nothing when none is selected
};

// The device values Apply writes where they differ.
struct ApplyValues {
  std::string stationName;
  std::string essid;
  std::optional<std::string> channel;  // nothing: no channel is written
  std::string ipAddress;
  std::string netmask;
  std::string gateway;  // dotted, or "none"
  std::string encryptionStatus;  // "yes" or "no"
  std::optional<KeySize> keySize;  // the key set written; nothing when security is off
  WepKeySlots keys;
  std::string transmitKey;
  std::string transmitRate;
  std::string mediumReservation;
};

// The checks in their order (IP address, subnet mask, gateway, transmit rate, keys, then the
// station name and the service area where they differ from the record, which a bridge may hold
// with characters that could not be typed); the first that fails is the answer.
std::variant<InputRefusal, ApplyValues> checkApply(const ConfigControls& controls,
                                                   const DeviceSettings& record,
                                                   const ManagerState& keyStore);

enum class ApplyCall : uint8_t {
  SetStationName,
  SetESSID,
  SetChannel,
  SetIpAddressStr,
  SetNetmaskStr,
  SetGatewayValue,
  SetEnableEncryptionStatus,
  SetCurrentTransmitKey,
  SetEncryptionKeyValue,
  SetTransmitRate,
  SetMediaReservation,
  ResetWbu,
};

std::string_view applyCallName(ApplyCall call);

struct PlannedCall {
  ApplyCall call;
  std::string value;   // empty for ResetWbu
  INT keyNumber = 0;   // 1-4 for SetEncryptionKeyValue

  bool operator==(const PlannedCall&) const = default;
};

// The calls for the values that differ from the record (exact text, the channel by number), in
// the order above, ending with ResetWbu, which is always made.
std::vector<PlannedCall> planApply(const DeviceSettings& record, const ApplyValues& values);

// The writing: OpenSession (its failure ends the program), the planned calls up to the first
// that fails, then "Unabled to apply the current changes." for a failure, CloseSession, and the
// record re-read. True when every call succeeded.
bool writeApplyPlan(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                    std::span<const PlannedCall> plan);

}  // namespace wbu::manager
