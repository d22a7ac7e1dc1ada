/*
 * Gives configuration values their addresses and declares the calls that read or write one value
 * at such an address. A ValuePath is only a set of views; pathItem copies it into the owning item
 * that the protocol encoders take. Both forms of readValue and writeValue end in a single session
 * request, and the outcome comes back as a Status.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/codes.h"
#include "protocol/values.h"
#include "session/session.h"

namespace wbu::device {

// Where a value lives in a bridge's configuration tree.
struct ValuePath {
  // These views own nothing. The constants below point at literals and last for the whole program,
  // but a path whose name views the string returned by encryptionKeyName is valid only while that
  // string is kept alive.
  std::string_view section;
  std::string_view group;
  std::string_view name;
};

namespace paths {
// The texts go into the request exactly as written here, with their spaces and their mix of cases,
// so changing one changes which value is asked for.
inline constexpr ValuePath kEssid{"lan0", "hardware", "ESSID"};
inline constexpr ValuePath kOperatingMode{"lan0", "hardware", "operating mode"};
inline constexpr ValuePath kMediumReservation{"lan0", "hardware", "medium reservation"};
inline constexpr ValuePath kTransmitRate{"lan0", "hardware", "transmit rate"};
inline constexpr ValuePath kAntennaDiversity{"lan0", "hardware", "antenna diversity"};
inline constexpr ValuePath kChannel{"lan0", "hardware", "channel"};
inline constexpr ValuePath kMacAddress{"lan0", "hardware", "mac address"};
inline constexpr ValuePath kEnableEncryption{"lan0", "hardware", "enable encryption"};
inline constexpr ValuePath kStationName{"lan0", "hardware", "station name"};
inline constexpr ValuePath kIpAddress{"lan0", "ip", "ip address"};
inline constexpr ValuePath kNetmask{"lan0", "ip", "netmask"};
inline constexpr ValuePath kGateway{"lan0", "ip", "gateway"};
inline constexpr ValuePath kBroadcast{"lan0", "ip", "broadcast"};
inline constexpr ValuePath kRoute{"lan0", "ip", "route"};
inline constexpr ValuePath kTransmitKey{"lan0", "encryption", "transmit key"};
inline constexpr ValuePath kPassword{"system", "configure", "password"};
}  // namespace paths

// The name of WEP key number n ("encryption key 3"); any number passes through.
std::string encryptionKeyName(int keyNumber);

struct ValueRead {
  // Starts as a failure, so a result that was never filled in cannot pass for an empty value.
  protocol::Status status = protocol::Status::NoAnswer;
  std::string value;  // meaningful on success
};

// One value, read or written by its path with the bridge's password.
ValueRead readValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                    protocol::PathItem item);
ValueRead readValue(session::Session& session, std::uint32_t deviceId, std::string_view password, ValuePath path);
protocol::Status writeValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                            protocol::PathItem item);
protocol::Status writeValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                            ValuePath path, std::string_view value);

// A read leaves `value` empty, since the answer supplies it; a write passes the text to store.
protocol::PathItem pathItem(ValuePath path, std::string_view value = {});

}  // namespace wbu::device
